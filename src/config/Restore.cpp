#include "Restore.h"

#include "AddressAssignment.h"
#include "AddressRules.h"
#include "ProfileWriter.h"
#include "SingleSave.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

namespace config {

namespace {

const NumerIP* listedWithMac(const DeviceTable& devices, const QString& mac)
{
    const NumerIP* found = nullptr;
    for (int slot = 1; slot < kSlotCount && devices[slot].inUse(); ++slot) {
        // Of two listings of one MAC, the one that answered is where it is.
        if (devices[slot].MAC == mac && (!found || devices[slot].Reachable))
            found = &devices[slot];
    }
    return found;
}

bool inBackup(const Backup& backup, const QString& mac)
{
    for (const CheckerState& state : backup.checkers) {
        if (state.mac == mac)
            return true;
    }
    return false;
}

// The checker rules of a new address, except that checkers of the backup do
// not hold their present addresses against each other: each is going back to
// its own, and two that shared one before share it again.
std::optional<QString> addressRefusal(const QString& ip, const DeviceTable& devices, const Backup& backup,
                                      const AddressesInUse& inUse)
{
    if (!IsAcceptableCheckerIp(ip))
        return kBadCheckerIp;
    if (const std::optional<QString> used = AddressInUse(ip, inUse))
        return used;
    for (int slot = 1; slot < kSlotCount && devices[slot].inUse(); ++slot) {
        if (devices[slot].IP == ip && !inBackup(backup, devices[slot].MAC))
            return QStringLiteral("Adres %1 ma inna sprawdzarka (MAC %2).").arg(ip, devices[slot].MAC);
    }
    return std::nullopt;
}

CheckerState stateOfMac(const QList<CheckerState>& states, const QString& mac)
{
    for (const CheckerState& state : states) {
        if (state.mac == mac)
            return state;
    }
    return CheckerState{};
}

bool differs(const QString& saved, const QString& now)
{
    return !saved.isEmpty() && saved != now;
}

bool modeToRestore(const CheckerState& saved)
{
    return saved.kind == CheckerKind::ModeCapable && saved.threeLineMode.has_value();
}

bool profileDiffers(const CheckerState& saved, const CheckerState& now)
{
    return differs(saved.server, now.server) || differs(saved.router, now.router) ||
           differs(saved.mask, now.mask) ||
           (modeToRestore(saved) && saved.threeLineMode != now.threeLineMode);
}

void fail(CheckerRestore& checker, RestoreResult result, int code, const QString& message)
{
    checker.result = result;
    checker.code = code;
    checker.message = message;
}

// The code of the first checker, in the backup's order, that was not put back.
int firstFailure(const QList<CheckerRestore>& checkers)
{
    for (const CheckerRestore& checker : checkers) {
        if (checker.code != tibbo::kSuccess)
            return checker.code;
    }
    return tibbo::kSuccess;
}

} // namespace

RestoreOutcome RestoreFromBackup(Engine& engine, const Backup& backup, RestoreMode mode)
{
    const bool plan = mode == RestoreMode::Plan;
    // A copy: a refresh started during the restore's waits refills the table.
    const DeviceTable devices = engine.Devices;
    RestoreOutcome outcome;
    QList<NumerIP> found;
    for (const CheckerState& saved : backup.checkers) {
        CheckerRestore checker;
        checker.mac = saved.mac;
        checker.restoredIp = saved.ip;
        if (const NumerIP* listed = saved.mac.isEmpty() ? nullptr : listedWithMac(devices, saved.mac)) {
            checker.foundIp = listed->IP;
            found << *listed;
        } else {
            fail(checker, RestoreResult::NotFound, tibbo::kNoAnswer,
                 QStringLiteral("Nie znaleziono sprawdzarki o MAC %1.").arg(saved.mac));
        }
        outcome.checkers << checker;
    }

    // The masks to compare with the backup's, which no refresh reads.
    QList<NumerIP> withMasks;
    for (const NumerIP& checker : found) {
        if (!stateOfMac(backup.checkers, checker.MAC).mask.isEmpty())
            withMasks << checker;
    }
    ReadUnknownMasks(engine, withMasks);
    WriteJob job(engine, WriteJobKind::Restore);
    QList<CheckerState> states;
    if (plan) {
        for (const NumerIP& checker : found)
            states << ReadCheckerState(engine, checker);
    } else if (!found.isEmpty() && !job.backUp(found)) {
        for (CheckerRestore& checker : outcome.checkers) {
            if (checker.result != RestoreResult::NotFound)
                fail(checker, RestoreResult::NotBackedUp, kBackupNotWritten, job.failure());
        }
        outcome.code = kBackupNotWritten;
        engine.reporter().jobEnded(RestoreSummary(outcome));
        return outcome;
    }
    outcome.backupPath = job.backupPath();
    if (!plan)
        states = job.states();

    // Every address first, then every profile: a numbering may have given one
    // checker the address another is to get back, and a profile written to an
    // address two modules share for a moment would reach the wrong one.
    const AddressesInUse inUse = AddressesInUseOf(engine.settings(), devices);
    QList<bool> moved(outcome.checkers.size(), false);
    for (qsizetype i = 0; i < outcome.checkers.size(); ++i) {
        CheckerRestore& checker = outcome.checkers[i];
        if (checker.result == RestoreResult::NotFound || checker.restoredIp.isEmpty() ||
            checker.restoredIp == checker.foundIp)
            continue;
        if (const std::optional<QString> refusal =
                addressRefusal(checker.restoredIp, devices, backup, inUse)) {
            fail(checker, RestoreResult::Refused, kBackupRefusedAddress,
                 QStringLiteral("%1: %2").arg(checker.restoredIp, *refusal));
            job.record(checker.mac, QStringLiteral("IP ") + checker.restoredIp, checker.message);
            continue;
        }
        if (plan) {
            moved[i] = true;
            continue;
        }
        const int code = engine.AssignIpByMac(checker.restoredIp, checker.mac, kAssignRepeats);
        job.record(checker.mac, QStringLiteral("IP ") + checker.restoredIp, code);
        if (code != tibbo::kSuccess)
            fail(checker, RestoreResult::Failed, code, tibbo::ErrorText(code));
        else
            moved[i] = true;
    }
    if (moved.contains(true) && !plan)
        WaitForReaddressedModule(engine);

    // A checker still "unchanged" here was found, and neither refused nor failed.
    for (qsizetype i = 0; i < outcome.checkers.size(); ++i) {
        CheckerRestore& checker = outcome.checkers[i];
        if (checker.result != RestoreResult::Unchanged)
            continue;
        const CheckerState& saved = backup.checkers[i];
        const CheckerState now = stateOfMac(states, checker.mac);
        const bool differs = profileDiffers(saved, now);
        if (plan && (differs || moved[i])) {
            checker.result = RestoreResult::Planned;
            continue;
        }
        if (!differs) {
            checker.result = moved[i] ? RestoreResult::Restored : RestoreResult::Unchanged;
            continue;
        }
        const QString ip = moved[i] ? checker.restoredIp : checker.foundIp;
        engine.reporter().checkerStarted(static_cast<int>(i) + 1, static_cast<int>(outcome.checkers.size()),
                                         ip);
        const bool withMode = modeToRestore(saved);
        const int modeIndex = withMode ? ModeIndexOf(*saved.threeLineMode) : -1;
        const int code = WriteCheckerProfile(engine, ip, checker.mac, saved.server, saved.mask, saved.router,
                                             modeIndex, withMode);
        CheckerState after = saved;
        after.ip = ip;
        job.record(checker.mac, StateText(after), code);
        if (code != tibbo::kSuccess)
            fail(checker, RestoreResult::Failed, code, tibbo::ErrorText(code));
        else
            checker.result = RestoreResult::Restored;
    }
    outcome.code = firstFailure(outcome.checkers);
    if (!plan)
        engine.reporter().jobEnded(RestoreSummary(outcome));
    return outcome;
}

QString RestoreSummary(const RestoreOutcome& outcome)
{
    int restored = 0;
    int unchanged = 0;
    for (const CheckerRestore& checker : outcome.checkers) {
        restored += checker.result == RestoreResult::Restored ? 1 : 0;
        unchanged += checker.result == RestoreResult::Unchanged ? 1 : 0;
    }
    const qsizetype others = outcome.checkers.size() - restored - unchanged;
    QString text = QStringLiteral("Przywrócono z kopii: %1, bez zmian: %2").arg(restored).arg(unchanged);
    if (others > 0)
        text += QStringLiteral(", nie przywrócono: %1").arg(others);
    return text + QLatin1Char('.');
}

} // namespace config
