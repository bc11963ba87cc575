/*
 * Gathers what the engine and the device table already know of the checkers into the states a
 * write job starts from. The Listed functions pick rows out of the table, and ReadCheckerState
 * turns one row into a state, leaving empty what was not read. ReadUnknownMasks is the one step
 * here that asks a module for a value, so it has to run before the states are taken. StateText
 * then puts a state on one line.
 */
#include "CheckerStates.h"

#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

namespace config {

namespace {
QString fieldText(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}
} // namespace

CheckerState ReadCheckerState(Engine& engine, const NumerIP& checker)
{
    CheckerState state;
    state.mac = checker.MAC;
    state.ip = checker.IP;
    if (!checker.Reachable)
        return state;
    QString typeText;
    for (const CheckerRecord& record : engine.ScanResult()) {
        if (record.mac == checker.MAC)
            typeText = record.type;
    }
    // The search's type text counts as read only when it is there and has no question mark in it.
    // This answer stands only for a checker with no value reads of its own; otherwise the code of
    // its type read replaces it.
    bool typeRead = !typeText.isEmpty() && !typeText.contains(QLatin1Char('?'));
    const auto reads = engine.ValueReadsByMac().constFind(checker.MAC);
    if (reads != engine.ValueReadsByMac().constEnd()) {
        // The table may still hold a value whose latest read failed, so each one is taken only
        // with a success code. A failed router read leaves the router empty, and StateText shows
        // "?" for it.
        state.server = reads->server == tibbo::kSuccess ? checker.ServerIP : QString();
        state.router = reads->router == tibbo::kSuccess ? checker.RouterIP : QString();
        state.mask = reads->mask == tibbo::kSuccess ? reads->netmask : QString();
        typeRead = reads->type == tibbo::kSuccess;
    } else {
        state.server = checker.ServerIP;
        state.router = checker.RouterIP;
    }
    // Last resort for the mask, looked up by address and not by MAC; it stays empty when there is
    // none.
    if (state.mask.isEmpty())
        state.mask = engine.MaskReadAt(checker.IP).value_or(QString());
    // With the type unread, kind and mode both stay unset. A two-line checker gets its kind but no
    // mode, so StateText leaves the mode out.
    if (typeRead) {
        state.kind = checker.ModeCapable ? CheckerKind::ModeCapable : CheckerKind::TwoLine;
        if (checker.ModeCapable)
            state.threeLineMode = checker.ThreeLineMode != 0;
    }
    return state;
}

namespace {
template <typename Keep> QList<NumerIP> listedWhere(const DeviceTable& devices, Keep keep)
{
    QList<NumerIP> found;
    const int listed = ListedSlots(devices);
    // Slots count from 1 and the last listed one is included.
    for (int slot = 1; slot <= listed; ++slot) {
        if (keep(devices[slot]))
            found << devices[slot];
    }
    return found;
}
} // namespace

QList<NumerIP> ListedWithMac(const DeviceTable& devices, const QString& mac)
{
    QList<NumerIP> found = listedWhere(devices, [&](const NumerIP& checker) { return checker.MAC == mac; });
    // The result is never empty: a MAC without a row gives one checker that has only that MAC.
    if (found.isEmpty()) {
        found << NumerIP{};
        found.back().MAC = mac;
    }
    return found;
}

QList<NumerIP> ListedAt(const DeviceTable& devices, const QString& ip)
{
    // An unreachable row does not count here, even with the same address; the caller then gets a
    // checker known by its address alone.
    QList<NumerIP> found =
        listedWhere(devices, [&](const NumerIP& checker) { return checker.IP == ip && checker.Reachable; });
    if (found.isEmpty()) {
        found << NumerIP{};
        found.back().IP = ip;
    }
    return found;
}

QList<NumerIP> Listed(const DeviceTable& devices)
{
    return listedWhere(devices, [](const NumerIP&) { return true; });
}

void ReadUnknownMasks(Engine& engine, const QList<NumerIP>& checkers)
{
    for (const NumerIP& checker : checkers) {
        if (checker.Reachable && !engine.MaskReadAt(checker.IP) &&
            !engine.ValueReadsByMac().contains(checker.MAC)) {
            // This text is dropped; a state can take the mask only from what the engine keeps of
            // the read.
            QString mask;
            engine.ReadNetmask(mask, checker.IP, kMaskReadTries);
        }
    }
}

QString StateText(const CheckerState& state)
{
    QString text = QStringLiteral("IP %1; serwer %2; router %3; maska %4")
                       .arg(fieldText(state.ip), fieldText(state.server), fieldText(state.router),
                            fieldText(state.mask));
    if (state.threeLineMode)
        text +=
            *state.threeLineMode ? QStringLiteral("; tryb 3-liniowy") : QStringLiteral("; tryb 2-liniowy");
    return text;
}

} // namespace config
