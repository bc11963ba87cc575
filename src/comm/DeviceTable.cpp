#include "DeviceTable.h"

#include "platform/InetAddress.h"

#include <utility>

namespace {
std::int32_t signedAddressValue(const QString& ip)
{
    return static_cast<std::int32_t>(platform::inetAddr(ip));
}
} // namespace

int ListedSlots(const DeviceTable& devices)
{
    int count = 0;
    while (count < kSlotCount && devices[static_cast<std::size_t>(count) + 1].inUse())
        ++count;
    return count;
}

QSet<QString> SharedAddresses(const DeviceTable& devices)
{
    QSet<QString> seen;
    QSet<QString> shared;
    const int listed = ListedSlots(devices);
    for (int slot = 1; slot <= listed; ++slot) {
        const QString& ip = devices[slot].IP;
        if (seen.contains(ip))
            shared.insert(ip);
        seen.insert(ip);
    }
    return shared;
}

std::optional<QString> MacHoldingAddress(const DeviceTable& devices, const QString& ip,
                                         const QSet<QString>& exceptMacs)
{
    const std::uint32_t value = platform::inetAddr(ip);
    if (value == platform::kAddressNone)
        return std::nullopt;
    const int listed = ListedSlots(devices);
    for (int slot = 1; slot <= listed; ++slot) {
        if (!exceptMacs.contains(devices[slot].MAC) && platform::inetAddr(devices[slot].IP) == value)
            return devices[slot].MAC;
    }
    return std::nullopt;
}

void SortDevices(DeviceTable& devices)
{
    for (int pass = 1; pass <= kSlotCount; ++pass) {
        for (int k = kSlotCount - 1; k >= pass; --k) {
            NumerIP& upper = devices[k];
            NumerIP& lower = devices[k + 1];
            if (!upper.inUse() || !lower.inUse())
                continue;
            if (signedAddressValue(upper.IP) > signedAddressValue(lower.IP))
                continue;
            // Equal values swap too: that is what marks every copy of a shared address.
            std::swap(upper, lower);
            if (upper.IP == lower.IP)
                upper.Reachable = 0;
        }
    }
}

DeviceRow RowFor(const NumerIP& slot)
{
    DeviceRow row;
    row.ip = slot.IP;
    row.server = slot.ServerIP;
    row.mac = slot.MAC;
    row.router = slot.RouterIP;
    if (slot.SettingsError) {
        row.hasTypeText = true;
        row.typeText = QStringLiteral("    ");
        row.icon = DeviceRow::Icon::SettingsError;
    } else if (slot.Reachable) {
        row.hasTypeText = true;
        row.typeText = QStringLiteral("    ");
    } else {
        row.icon = slot.PasswordDenied ? DeviceRow::Icon::PasswordProtected : DeviceRow::Icon::NotReachable;
    }
    return row;
}
