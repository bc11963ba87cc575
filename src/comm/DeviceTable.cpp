#include "DeviceTable.h"

#include "platform/InetAddress.h"

#include <array>
#include <utility>
#include <vector>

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
    // The sort runs on slot numbers, each address parsed once and each record
    // moved once, to its place: parsing at every comparison and moving whole
    // records at every swap cost more than a refresh's exchanges. A slot not
    // in use is never compared, so it never moves: past the last two records
    // side by side there is nothing to do.
    std::array<int, kSlotCount + 1> order{};
    std::array<std::int32_t, kSlotCount + 1> values{};
    std::array<bool, kSlotCount + 1> used{};
    int last = 0;
    for (int i = 0; i <= kSlotCount; ++i) {
        order[i] = i;
        used[i] = i > 0 && devices[i].inUse();
        if (used[i])
            values[i] = signedAddressValue(devices[i].IP);
        if (i > 1 && used[i - 1] && used[i])
            last = i - 1;
    }
    for (int pass = 1; pass <= last; ++pass) {
        for (int k = last; k >= pass; --k) {
            if (!used[k] || !used[k + 1])
                continue;
            const int upper = order[k];
            const int lower = order[k + 1];
            if (values[upper] > values[lower])
                continue;
            // Equal values swap too: that is what marks every copy of a shared address.
            std::swap(order[k], order[k + 1]);
            if (values[upper] == values[lower] && devices[upper].IP == devices[lower].IP)
                devices[lower].Reachable = 0;
        }
    }
    std::vector<NumerIP> moved;
    moved.reserve(last + 1);
    for (int i = 1; i <= last + 1; ++i)
        moved.push_back(std::move(devices[order[i]]));
    for (int i = 1; i <= last + 1; ++i)
        devices[i] = std::move(moved[i - 1]);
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
