#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The device table: one slot per checker found by the last discovery. Slots are
// numbered 1 to 255 and filled from slot 1 without gaps; list row n is slot n+1.
struct NumerIP {
    QString IP;       // source address of the echo answer; a slot is in use exactly when non-empty
    QString MAC;      // the module's MAC text, the key a checker is recognised by
    QString EchoInfo; // second field of the echo answer; kept, never shown
    QString ServerIP; // "DI" setting: the checkers' server
    QString RouterIP; // "GI" setting: the router
    std::uint8_t Reachable = 0;
    std::uint8_t PasswordDenied = 0; // it did not answer because its module denied every password
    std::uint8_t SettingsError = 0;
    std::uint8_t ThreeLineMode = 0;
    std::uint8_t ModeCapable = 0;

    bool inUse() const { return !IP.isEmpty(); }
};

inline constexpr int kSlotCount = 255;

// Index 0 is never used, so that slot numbers read as they do everywhere else.
using DeviceTable = std::array<NumerIP, kSlotCount + 1>;

// How many slots the last discovery filled: they run from slot 1 without gaps,
// so every loop over the listed checkers runs from 1 to this, slot 255 included.
int ListedSlots(const DeviceTable& devices);

// The addresses that more than one listed checker answered from.
QSet<QString> SharedAddresses(const DeviceTable& devices);

// The MAC of a listed checker that has address `ip`, other than those of
// `exceptMacs`; nothing when none has. Addresses compare by value.
std::optional<QString> MacHoldingAddress(const DeviceTable& devices, const QString& ip,
                                         const QSet<QString>& exceptMacs);

// Sorts in place into descending order of the signed address values (first
// octet in the lowest byte), by the bubble sort the tool has always used.
// Records that end up next to a copy of their own address lose Reachable.
void SortDevices(DeviceTable& devices);

// What one list row shows for a slot.
struct DeviceRow {
    enum class Icon { None = -1, NotReachable = 0, SettingsError = 1, PasswordProtected = 2 };
    QString ip;
    QString server;
    QString mac;
    QString router;
    bool hasTypeText = false; // the type column is only written for slots that answered
    QString typeText;
    Icon icon = Icon::None;
    bool sharedAddress = false; // another listed checker answered from the same address
};

DeviceRow RowFor(const NumerIP& slot);
