#include "DeviceTable.h"

#include "platform/InetAddress.h"

#include <utility>

namespace {
std::int32_t signedAddressValue(const QString& ip)
{
    return static_cast<std::int32_t>(platform::inetAddr(ip));
}
} // namespace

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
