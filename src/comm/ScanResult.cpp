/*
 * Joins the list's rows with the device table's slots into one CheckerRecord per pair: address,
 * server, type and state come from the row, MAC, router and mode flags from the slot.
 */
#include "ScanResult.h"

CheckerRecord::State StateOf(DeviceRow::Icon icon)
{
    switch (icon) {
    case DeviceRow::Icon::NotReachable:
        return CheckerRecord::State::NotReachable;
    case DeviceRow::Icon::SettingsError:
        return CheckerRecord::State::SettingsError;
    case DeviceRow::Icon::PasswordProtected:
        return CheckerRecord::State::PasswordProtected;
    case DeviceRow::Icon::None:
        break;
    }
    return CheckerRecord::State::Reachable;
}

QList<CheckerRecord> CheckerRecords(const DeviceTable& devices, const QList<DeviceRow>& rows)
{
    QList<CheckerRecord> records;
    // Rows count from 0 and slots from 1, so row 0 pairs with slot 1; this holds only while the
    // rows stand in slot order. Rows past kSlotCount have no slot and are left out.
    for (qsizetype i = 0; i < rows.size() && i + 1 <= kSlotCount; ++i) {
        const NumerIP& slot = devices[static_cast<std::size_t>(i + 1)];
        const DeviceRow& row = rows[i];
        CheckerRecord record;
        record.ip = row.ip;
        record.server = row.server;
        record.router = slot.RouterIP;
        record.mac = slot.MAC;
        // The blank filler only makes room for a type the type phase did not get to.
        record.type = row.hasTypeText ? row.typeText.trimmed() : QString();
        record.state = StateOf(row.icon);
        record.modeCapable = slot.ModeCapable != 0;
        record.threeLineMode = slot.ThreeLineMode != 0;
        record.sharedAddress = row.sharedAddress;
        records << record;
    }
    return records;
}
