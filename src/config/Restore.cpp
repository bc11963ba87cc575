#include "Restore.h"

#include "CheckerNotes.h"

#include "AddressAssignment.h"
#include "AddressRules.h"
#include "ProfileWriter.h"
#include "SaveRules.h"
#include "SingleSave.h"
#include "WriteJob.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QHash>
#include <QSet>

namespace config {

namespace {

const NumerIP* listedWithMac(const DeviceTable& devices, const QString& mac)
{
    const NumerIP* found = nullptr;
    const int listed = ListedSlots(devices);
    for (int slot = 1; slot <= listed; ++slot) {
        // Of two listings of one MAC, the one that answered is where it is.
        if (devices[slot].MAC == mac && (!found || devices[slot].Reachable))
            found = &devices[slot];
    }
    return found;
}

QSet<QString> macsOf(const Backup& backup)
{
    QSet<QString> macs;
    for (const CheckerState& state : backup.checkers)
        macs.insert(state.mac);
    return macs;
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

namespace {

// What a restore will do to one checker of the backup, decided before anything is sent.
struct Step {
    bool move = false;    // its address by its MAC
    bool profile = false; // its server, router, mask or mode, at its address
};

// The other addresses the file gives, each with how many checkers it gives it to.
QHash<QString, int> addressesGiven(const QList<CheckerRestore>& checkers)
{
    QHash<QString, int> given;
    for (const CheckerRestore& checker : checkers) {
        if (!checker.restoredIp.isEmpty())
            ++given[checker.restoredIp];
    }
    return given;
}

// The rules every new address passes, in the command line's and the dialogs'
// order; checkers of the backup do not hold their present addresses against
// each other, since each is going back to its own.
std::optional<QString> addressRefusal(const CheckerRestore& checker, const DeviceTable& devices,
                                      const QSet<QString>& backupMacs, const AddressesInUse& inUse,
                                      const QHash<QString, int>& given, const EngineSettings& settings,
                                      const AllowOutsideNetworks& allowOutside)
{
    const QString& ip = checker.restoredIp;
    if (!IsAcceptableCheckerIp(ip))
        return kBadCheckerIp;
    if (const std::optional<QString> used = AddressInUse(ip, inUse))
        return used;
    if (const std::optional<QString> holder = MacHoldingAddress(devices, ip, backupMacs))
        return HeldAddressText(ip, *holder);
    if (given.value(ip) > 1)
        return QStringLiteral("Adres %1 ma w kopii więcej niż jedna sprawdzarka.").arg(ip);
    if (const std::optional<QString> leaves = LeavesThisComputersNetworks(settings, ip)) {
        if (!allowOutside || !allowOutside(*leaves))
            return leaves;
    }
    return std::nullopt;
}

// The save rules for what would be written: a mask with its ones contiguous,
// a server and a router that name one host; or the value of one never set.
std::optional<QString> profileRefusal(const CheckerState& saved, const CheckerState& now)
{
    const auto judged = [](const QString& saved, const QString& now) {
        return differs(saved, now) && saved != kNotSetAddress ? std::optional(saved) : std::nullopt;
    };
    return TypedAddressesRefusal(std::nullopt, judged(saved.mask, now.mask), judged(saved.router, now.router),
                                 judged(saved.server, now.server));
}

// Why nothing may be written to the checker of `mac` where it is: another
// listed module is at the same address, and a datagram to it would reach both.
std::optional<QString> sharedAddress(const QHash<QString, QString>& where, const QString& mac)
{
    const QString ip = where.value(mac);
    for (auto other = where.cbegin(); other != where.cend(); ++other) {
        if (other.key() != mac && other.value() == ip)
            return QStringLiteral(
                       "Adres %1 ma także moduł o MAC %2: przez wspólny adres niczego nie zapisano.")
                .arg(ip, other.key());
    }
    return std::nullopt;
}

RestoreOutcome restoreSettings(Engine& engine, const Backup& backup, RestoreMode mode,
                               const AllowOutsideNetworks& allowOutside, WriteJobKind kind)
{
    const bool plan = mode == RestoreMode::Plan;
    // A copy: a refresh started during the restore's waits refills the table.
    const DeviceTable devices = engine.Devices;
    RestoreOutcome outcome;
    QList<NumerIP> found;
    QList<qsizetype> foundAt; // each found checker's place in the outcome
    for (const CheckerState& saved : backup.checkers) {
        CheckerRestore checker;
        checker.mac = saved.mac;
        checker.restoredIp = saved.ip;
        if (const NumerIP* listed = saved.mac.isEmpty() ? nullptr : listedWithMac(devices, saved.mac)) {
            checker.foundIp = listed->IP;
            found << *listed;
            foundAt << outcome.checkers.size();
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
    QList<CheckerState> states;
    for (const NumerIP& checker : found)
        states << ReadCheckerState(engine, checker);

    // Every rule is applied before the first datagram, as the commands apply them.
    const AddressesInUse inUse = AddressesInUseOf(engine.settings(), devices);
    const QHash<QString, int> given = addressesGiven(outcome.checkers);
    const QSet<QString> backupMacs = macsOf(backup);
    QList<Step> steps(outcome.checkers.size());
    QList<NumerIP> toBackUp;
    for (qsizetype n = 0; n < found.size(); ++n) {
        const qsizetype i = foundAt[n];
        CheckerRestore& checker = outcome.checkers[i];
        const CheckerState& saved = backup.checkers[i];
        Step step{!checker.restoredIp.isEmpty() && checker.restoredIp != checker.foundIp,
                  profileDiffers(saved, states[n])};
        if (!step.move && !step.profile)
            continue;
        std::optional<QString> refusal;
        // Its address is given by its MAC, as set-ip gives it; its profile is not written.
        if (step.profile && HowToStartSingleSave(found[n]) == SingleSaveStart::RepairFirst) {
            fail(checker, RestoreResult::NeedsRepair, tibbo::kInternalError,
                 QStringLiteral("Ustawienia modułu są oznaczone jako błędne: najpierw napraw moduł, potem "
                                "przywróć kopię."));
            continue;
        }
        if (step.move)
            refusal =
                addressRefusal(checker, devices, backupMacs, inUse, given, engine.settings(), allowOutside);
        if (!refusal && step.profile)
            refusal = profileRefusal(saved, states[n]);
        if (refusal) {
            fail(checker, RestoreResult::Refused, kBackupRefusedAddress,
                 step.move ? QStringLiteral("%1: %2").arg(checker.restoredIp, *refusal) : *refusal);
            continue;
        }
        steps[i] = step;
        toBackUp << found[n];
    }

    // Where every listed module will be once the planned moves are made: a
    // profile is written only where its module will be alone.
    QHash<QString, QString> where;
    for (const NumerIP& listed : Listed(devices))
        where.insert(listed.MAC, listed.IP);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].move)
            where.insert(outcome.checkers[i].mac, outcome.checkers[i].restoredIp);
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        CheckerRestore& checker = outcome.checkers[i];
        if (!steps[i].profile)
            continue;
        if (const std::optional<QString> text = sharedAddress(where, checker.mac)) {
            fail(checker, RestoreResult::SharedAddress, kBackupRefusedAddress, *text);
            steps[i] = Step{};
            toBackUp.removeIf([&](const NumerIP& listed) { return listed.MAC == checker.mac; });
        }
    }

    // Nothing to change sends nothing and leaves no backup: the last job stays the one to undo.
    if (toBackUp.isEmpty()) {
        outcome.code = firstFailure(outcome.checkers);
        if (!plan)
            engine.jobProgress().jobEnded(RestoreSummary(outcome));
        return outcome;
    }
    if (plan) {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps[i].move || steps[i].profile)
                outcome.checkers[i].result = RestoreResult::Planned;
        }
        outcome.code = firstFailure(outcome.checkers);
        return outcome;
    }
    WriteJob job(engine, kind);
    if (!job.backUp(toBackUp)) {
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps[i].move || steps[i].profile)
                fail(outcome.checkers[i], RestoreResult::NotBackedUp, kBackupNotWritten, job.failure());
        }
        outcome.code = kBackupNotWritten;
        engine.reporter().showMessage(job.failure());
        engine.jobProgress().jobEnded(RestoreSummary(outcome));
        return outcome;
    }
    outcome.backupPath = job.backupPath();

    // Where every listed module is, as the restore moves them.
    where.clear();
    for (const NumerIP& listed : Listed(devices))
        where.insert(listed.MAC, listed.IP);
    // Every address first, then every profile: a numbering may have given one
    // checker the address another is to get back, and a profile written to an
    // address two modules share would reach the wrong one too.
    bool anyMoved = false;
    for (qsizetype i = 0; i < outcome.checkers.size(); ++i) {
        CheckerRestore& checker = outcome.checkers[i];
        if (!steps[i].move)
            continue;
        const int code = engine.AssignIpByMac(checker.restoredIp, checker.mac, kAssignRepeats);
        if (code != tibbo::kSuccess) {
            job.record(checker.mac, QStringLiteral("IP ") + checker.restoredIp, code);
            fail(checker, RestoreResult::Failed, code, tibbo::ErrorText(code));
            continue;
        }
        where.insert(checker.mac, checker.restoredIp);
        anyMoved = true;
    }
    if (anyMoved)
        WaitForReaddressedModule(engine);

    for (qsizetype i = 0; i < outcome.checkers.size(); ++i) {
        CheckerRestore& checker = outcome.checkers[i];
        if (checker.result != RestoreResult::Unchanged || (!steps[i].move && !steps[i].profile))
            continue;
        const CheckerState& saved = backup.checkers[i];
        const QString ip = where.value(checker.mac);
        const bool moved = steps[i].move;
        // A move that failed may have left another module where this one is.
        if (const std::optional<QString> text = sharedAddress(where, checker.mac)) {
            job.record(checker.mac, moved ? QStringLiteral("IP ") + ip : StateText(saved), *text);
            fail(checker, RestoreResult::SharedAddress, kBackupRefusedAddress, *text);
            continue;
        }
        if (!steps[i].profile) {
            // Given its address, and nothing else to write: it must answer there.
            const int code = AnswersAtNewAddress(engine, ip) ? tibbo::kSuccess : tibbo::kNoAnswer;
            job.record(checker.mac, QStringLiteral("IP ") + ip,
                       code == tibbo::kSuccess ? QStringLiteral("wykonano")
                                               : UnansweredText(checker.mac, ip));
            if (code != tibbo::kSuccess)
                fail(checker, RestoreResult::Unanswered, code, UnansweredText(checker.mac, ip));
            else
                checker.result = RestoreResult::Restored;
            continue;
        }
        engine.jobProgress().checkerStarted(static_cast<int>(i) + 1,
                                            static_cast<int>(outcome.checkers.size()), ip);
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
    engine.jobProgress().jobEnded(RestoreSummary(outcome));
    return outcome;
}

// A backup's notes come back where a checker has none now: a note the
// technician wrote since the backup is newer than the backup's.
void restoreNotes(Engine& engine, const Backup& backup)
{
    CheckerNotes notes = LoadNotes(engine);
    for (const CheckerState& saved : backup.checkers) {
        QString error;
        if (!saved.note.isEmpty() && !saved.mac.isEmpty() && notes.note(saved.mac).isEmpty() &&
            !notes.set(saved.mac, saved.note, &error)) {
            engine.reporter().showError(error);
            return;
        }
    }
}

} // namespace

RestoreOutcome RestoreFromBackup(Engine& engine, const Backup& backup, RestoreMode mode,
                                 const AllowOutsideNetworks& allowOutside, WriteJobKind kind)
{
    const RestoreOutcome outcome = restoreSettings(engine, backup, mode, allowOutside, kind);
    // A declared state sets its notes itself, as it declares them.
    if (mode == RestoreMode::Restore && kind == WriteJobKind::Restore)
        restoreNotes(engine, backup);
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
