/*
 * Turns device codes, search results and address changes into the records that commands print, and
 * derives exit codes from them. An outcome is a stable English key with a Polish message, and
 * codes become outcomes in one place. For a checker that was only searched for, the code comes
 * from the reads kept by the engine or, without those, from which values its record shows. After a
 * re-addressing, the untried checkers are recorded first, then a new search tells which modules
 * answer, and the records are printed before any failure message.
 */
#include "Records.h"

#include "Command.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/Backup.h"
#include "config/MacForms.h"

#include <algorithm>

namespace cli {

namespace {

const QString kSharedAddress = QStringLiteral("Ten sam adres IP ma więcej niż jedna sprawdzarka.");
const QString kSkippedAfterFailure = QStringLiteral("Pominięta: przerwano po wcześniejszym błędzie.");

} // namespace

// Success has an empty message, which setOutcome shows as OK in the table. A code without a case
// of its own gets the key error, so an unfamiliar code still yields a record.
Outcome deviceOutcome(int code)
{
    switch (code) {
    case tibbo::kSuccess:
        return {QStringLiteral("ok"), QString()};
    case tibbo::kBadCommand:
        return {QStringLiteral("rejected"), tibbo::ErrorText(code)};
    case tibbo::kInternalError:
        return {QStringLiteral("internal-error"), tibbo::ErrorText(code)};
    case tibbo::kAccessDenied:
        return {QStringLiteral("denied"), tibbo::ErrorText(code)};
    case tibbo::kNoAnswer:
        return {QStringLiteral("unreachable"), tibbo::ErrorText(code)};
    case tibbo::kFrameNotSent:
        return {QStringLiteral("not-sent"), tibbo::ErrorText(code)};
    // Not a device code, so its text does not come from tibbo::ErrorText.
    case config::kBackupNotWritten:
        return {QStringLiteral("not-backed-up"), kNotBackedUp};
    default:
        return {QStringLiteral("error"), tibbo::ErrorText(code)};
    }
}

Outcome unchangedOutcome()
{
    return {QStringLiteral("unchanged"), QStringLiteral("Bez zmian: sprawdzarka ma już ten adres.")};
}

Outcome plannedOutcome()
{
    return {QStringLiteral("planned"), QStringLiteral("Nie wysłano: --dry-run")};
}

const QString kOutcomeKeys = QStringLiteral(
    "ok; rejected, internal-error, denied, unreachable, not-sent: kody urządzenia 1-5 (C, F, D, brak "
    "odpowiedzi, rozkaz niewysłany); refused: program odmówił, niczego nie zapisano; needs-repair: błędne "
    "ustawienia modułu; shared-address: ten sam adres ma kilka sprawdzarek; unanswered: adres nadany, ale "
    "sprawdzarka nie odpowiada pod nowym adresem (kod wyjścia 4); skipped: nie próbowano, bo "
    "przerwał wcześniejszy błąd lub odmowa; planned: --dry-run, niczego nie wysłano; not-detected: "
    "detect nie wykrył wartości; not-backed-up: nie zapisano kopii ustawień, niczego nie wysłano (kod "
    "wyjścia 73); unchanged: niczego nie wysłano, bo sprawdzarka ma już te ustawienia; restored, not-found: "
    "restore przywrócił, nie znalazł sprawdzarki; changed: apply zmienił to, co różniło się od stanu z "
    "pliku.");

Record& setOutcome(Record& record, const Outcome& outcome)
{
    // The third argument is the text for people, so the message value stays empty on success while
    // the table reads OK.
    return record.set(QStringLiteral("outcome"), outcome.key)
        .set(QStringLiteral("message"), outcome.message,
             outcome.message.isEmpty() ? QStringLiteral("OK") : outcome.message);
}

Record checkerRecord(const QString& ip, const QString& mac)
{
    Record record;
    record.setIfAny(QStringLiteral("ip"), ip).setIfAny(QStringLiteral("mac"), mac);
    // The key is set in both cases, so the record has mac_hex even when the MAC is not six
    // numbers.
    if (const std::optional<QString> hex = config::colonHexMac(mac))
        record.set(QStringLiteral("mac_hex"), *hex);
    else
        record.setNothing(QStringLiteral("mac_hex"));
    return record;
}

Column ipColumn(const QString& description)
{
    return {QStringLiteral("ip"), QStringLiteral("IP sprawdzarki"), description};
}

QList<Column> macColumns(const QString& whenMissing)
{
    return {
        {QStringLiteral("mac"), QStringLiteral("MAC"),
         QStringLiteral("MAC tak, jak podaje go moduł (np. 0.36.119.10.10.20)") + whenMissing},
        {QStringLiteral("mac_hex"), QString(),
         QStringLiteral("ten sam MAC szesnastkowo z dwukropkami (00:24:77:0A:0A:14); null, gdy MAC modułu "
                        "nie jest sześcioma liczbami")}};
}

// With inTable false the heading is empty and the remark about the table is left out of the
// description.
QList<Column> outcomeColumns(const QString& keys, bool inTable)
{
    return {{QStringLiteral("outcome"), QString(), QStringLiteral("wynik: ") + keys},
            {QStringLiteral("message"), inTable ? QStringLiteral("Wynik") : QString(),
             QStringLiteral("komunikat po polsku; pusty przy ok") +
                 (inTable ? QStringLiteral(" (w tabeli \"OK\")") : QString())}};
}

// Reads kept under the checker's MAC win. Otherwise the codes are inferred from the record: a
// value that is present counts as read, an empty one gets the single failure code worked out from
// the checker's state.
ValueReads valueReadsOf(const Engine& engine, const CheckerRecord& checker)
{
    const auto kept = engine.ValueReadsByMac().constFind(checker.mac);
    if (kept != engine.ValueReadsByMac().cend())
        return *kept;
    // A value not shown failed with the module where it was not reachable, and
    // was not asked for where an earlier failure ended the refresh's reads.
    const int failure = checker.state == CheckerRecord::State::PasswordProtected ? tibbo::kAccessDenied
                        : checker.reached()                                      ? kNotAsked
                        : engine.ModulesDenyingPassword().contains(checker.ip)   ? tibbo::kAccessDenied
                                                                                 : tibbo::kNoAnswer;
    // For a reached checker the failure is kNotAsked, which searchCode passes over, so an empty
    // value there does not make it an error.
    const auto shown = [failure](const QString& value) {
        return value.isEmpty() ? failure : tibbo::kSuccess;
    };
    ValueReads reads;
    reads.server = shown(checker.server);
    reads.router = shown(checker.router);
    // No mask is taken from the record, so nothing can be inferred about its read.
    reads.mask = kNotAsked;
    reads.type = shown(checker.type);
    return reads;
}

int searchCode(const Engine& engine, const CheckerRecord& checker)
{
    const ValueReads reads = valueReadsOf(engine, checker);
    // The first real failure in this order is the one reported: with the server read, the router
    // unanswered and the type denied, the result is kNoAnswer.
    for (int code : {reads.server, reads.router, reads.mask, reads.type}) {
        if (code != tibbo::kSuccess && code != kNotAsked)
            return code;
    }
    return tibbo::kSuccess;
}

Outcome searchOutcome(const Engine& engine, const CheckerRecord& checker)
{
    // Tested before the codes, so a shared address is reported even when the reads failed.
    if (checker.sharedAddress)
        return {QStringLiteral("shared-address"), kSharedAddress};
    return deviceOutcome(searchCode(engine, checker));
}

// Adds records for the listed checkers from index first on; an index at or past the end adds none.
// With needsReach, a checker the search did not reach keeps the outcome of that search; the others
// are marked skipped with the message.
void addUntried(QList<Record>& records, const Engine& engine, qsizetype first, const QString& message,
                bool needsReach)
{
    const QList<CheckerRecord> listed = engine.ScanResult();
    for (qsizetype i = first; i < listed.size(); ++i) {
        Record record = checkerRecord(listed[i].ip, listed[i].mac);
        const Outcome found = searchOutcome(engine, listed[i]);
        const bool unreachable = needsReach && !listed[i].reached();
        records << setOutcome(record, unreachable ? found : Outcome{QStringLiteral("skipped"), message});
    }
}

// Order matters here: refusal and termination return before any record, the untried checkers are
// noted before the list is refilled, and the search comes before the unanswered check. outcome is
// taken by value, so the caller's copy stays as it was.
int printChanges(Context& context, config::AssignmentOutcome outcome, bool listed, bool planned)
{
    context.reporter().endProgressLine();
    if (outcome.refused)
        return context.usage(outcome.message);
    if (context.reporter().terminated())
        return context.ended();
    // The checkers after the last change, not tried: listed before the search
    // below refills the list.
    QList<Record> untried;
    // The number of changes serves as an index into the list: with 5 checkers and 3 changes, those
    // at 3 and 4 are added. This holds only while the changes follow the list without gaps. If no
    // error code was set, the outcome's own message says why the rest were left.
    if (listed)
        addUntried(untried, context.engine(), outcome.changes.size(),
                   outcome.code == tibbo::kSuccess ? outcome.message : kSkippedAfterFailure, false);
    // A module that took its address is silent, and so is one that never heard
    // the assignment: only a search afterwards tells them apart.
    const bool anySent =
        std::any_of(outcome.changes.begin(), outcome.changes.end(), [](const config::AddressChange& change) {
            // Only a change that was sent and gave no error needs the second search; with none of
            // these the search is skipped.
            return !change.unchanged && change.code == tibbo::kSuccess;
        });
    if (!planned && anySent && !context.discover())
        return context.ended();
    // Compares against the device list as the search above left it, so it cannot move before that
    // search.
    const QString unanswered =
        planned ? QString() : config::UnansweredAssignments(outcome, context.engine().Devices);
    QList<Record> records;
    for (const config::AddressChange& change : outcome.changes) {
        Record record = checkerRecord(change.oldIp, change.mac);
        record.set(QStringLiteral("new_ip"), change.newIp);
        // The first match decides: a dry run hides everything else, and an unanswered address
        // replaces the ok that its code would give.
        records << setOutcome(record, planned             ? plannedOutcome()
                                      : change.unchanged  ? unchangedOutcome()
                                      : change.unanswered ? Outcome{QStringLiteral("unanswered"),
                                                                    tibbo::ErrorText(tibbo::kNoAnswer)}
                                                          : deviceOutcome(change.code));
    }
    // The untried checkers come last, which keeps the order of the original list.
    context.print(records + untried);
    int code = tibbo::kSuccess;
    // Nothing to change is a success with a message, so it must be tested before the branch that
    // treats a message as a failure.
    if (outcome.nothingToChange)
        context.reporter().showMessage(outcome.message);
    // A numbering that found no usable address goes back to its start, which is the user's to change.
    else if (!outcome.message.isEmpty())
        code = context.failure(outcome.message, outcome.code != tibbo::kSuccess ? outcome.code : kExitUsage);
    // An earlier failure keeps its code: after a denied assignment the command still ends with
    // that code, and kNoAnswer is used only if nothing failed before.
    if (!unanswered.isEmpty())
        code = context.failure(unanswered, code != tibbo::kSuccess ? code : tibbo::kNoAnswer);
    return code;
}

int printOne(Context& context, const QString& ip, int code, const QString& mac)
{
    Record record = checkerRecord(ip, mac);
    context.print({setOutcome(record, deviceOutcome(code))});
    // The record is already out at this point, so a failing command still leaves its row for
    // scripts.
    if (code != tibbo::kSuccess)
        return context.failure(ip + QStringLiteral(": ") + deviceOutcome(code).message, code);
    return code;
}

} // namespace cli
