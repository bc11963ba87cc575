/*
 * Puts what the engine and the device codes say of a checker into the records, outcomes and
 * columns that the commands share. For a searched checker the path runs from valueReadsOf(), which
 * finds a code for each value, through searchCode(), which picks the first failure, to
 * searchOutcome(), which puts it into a key and Polish words. setOutcome() then writes both into a
 * record begun by checkerRecord(). The functions keep no state of their own, and the keys set in
 * records are the same strings as in the columns here, so the two have to change together.
 */
#include "Records.h"

#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/Backup.h"
#include "config/MacForms.h"

#include <algorithm>

namespace report {

namespace {

const QString kSharedAddress = QStringLiteral("Ten sam adres IP ma więcej niż jedna sprawdzarka.");

} // namespace

// Success is the one case with an empty message, and setOutcome() relies on that to show "OK". A
// code without a case of its own still gets a record, under the key "error" with the protocol's
// text for it.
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
    // This code comes from the backup, not from a device, but travels in the same int. Its value
    // must differ from the tibbo codes, or the switch does not compile.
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

// The keys are spelled out by hand, so one added or renamed in an outcome function has to be
// changed here as well.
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

// The message itself stays empty on success, as scripts expect; only the text beside it becomes
// "OK".
Record& setOutcome(Record& record, const Outcome& outcome)
{
    return record.set(QStringLiteral("outcome"), outcome.key)
        .set(QStringLiteral("message"), outcome.message,
             outcome.message.isEmpty() ? QStringLiteral("OK") : outcome.message);
}

Record checkerRecord(const QString& ip, const QString& mac)
{
    Record record;
    record.setIfAny(QStringLiteral("ip"), ip).setIfAny(QStringLiteral("mac"), mac);
    // mac_hex is set either way, to nothing when the MAC is not six numbers, so the key is in each
    // record. For 0.36.119.10.10.20 the parts 36, 119 and 20 become 24, 77 and 14, giving
    // 00:24:77:0A:0A:14.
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

// The order matters: ScanColumns() takes these apart by position, "mac" first and "mac_hex" after
// it. `whenMissing` is added to the first description only.
QList<Column> macColumns(const QString& whenMissing)
{
    return {
        {QStringLiteral("mac"), QStringLiteral("MAC"),
         QStringLiteral("MAC tak, jak podaje go moduł (np. 0.36.119.10.10.20)") + whenMissing},
        {QStringLiteral("mac_hex"), QString(),
         QStringLiteral("ten sam MAC szesnastkowo z dwukropkami (00:24:77:0A:0A:14); null, gdy MAC modułu "
                        "nie jest sześcioma liczbami")}};
}

QList<Column> outcomeColumns(const QString& keys, bool inTable)
{
    return {{QStringLiteral("outcome"), QString(), QStringLiteral("wynik: ") + keys},
            {QStringLiteral("message"), inTable ? QStringLiteral("Wynik") : QString(),
             QStringLiteral("komunikat po polsku; pusty przy ok") +
                 (inTable ? QStringLiteral(" (w tabeli \"OK\")") : QString())}};
}

// Codes kept by a search that read the values itself are returned as they are. Otherwise they are
// worked out from the values: one that is filled counts as read, and the empty ones all share a
// single failure code chosen from the checker's state. A reached checker with a server and a
// router but no type gets success, success and kNotAsked for those three.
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
    const auto shown = [failure](const QString& value) {
        return value.isEmpty() ? failure : tibbo::kSuccess;
    };
    ValueReads reads;
    reads.server = shown(checker.server);
    reads.router = shown(checker.router);
    // Set outright, not judged by an empty value, so that a refresh which reads no mask does not
    // make the checker look failed in searchCode().
    reads.mask = kNotAsked;
    reads.type = shown(checker.type);
    return reads;
}

// Goes through the values in the order server, router, mask, type and returns the first real
// failure. kNotAsked is passed over, as it only follows from an earlier failure or a mask not
// read: success, kNoAnswer, kNotAsked, kNotAsked gives kNoAnswer.
int searchCode(const Engine& engine, const CheckerRecord& checker)
{
    const ValueReads reads = valueReadsOf(engine, checker);
    for (int code : {reads.server, reads.router, reads.mask, reads.type}) {
        if (code != tibbo::kSuccess && code != kNotAsked)
            return code;
    }
    return tibbo::kSuccess;
}

Outcome searchOutcome(const Engine& engine, const CheckerRecord& checker)
{
    // Tested before the codes, since a checker at a shared address can have all its reads succeed.
    // searchCode() does not look at this, so it may return success where the outcome here is not
    // ok.
    if (checker.sharedAddress)
        return {QStringLiteral("shared-address"), kSharedAddress};
    return deviceOutcome(searchCode(engine, checker));
}

// `first` must not be negative; at or past the end of the list it adds nothing. With 5 checkers
// listed and `first` 2, those at 2, 3 and 4 get records, in the list's order.
void addUntried(QList<Record>& records, const Engine& engine, qsizetype first, const QString& message,
                bool needsReach)
{
    const QList<CheckerRecord> listed = engine.ScanResult();
    for (qsizetype i = first; i < listed.size(); ++i) {
        Record record = checkerRecord(listed[i].ip, listed[i].mac);
        const Outcome found = searchOutcome(engine, listed[i]);
        // Without `needsReach` an unreachable checker is "skipped" like the others, and the reason
        // the search found is not used.
        const bool unreachable = needsReach && !listed[i].reached();
        records << setOutcome(record, unreachable ? found : Outcome{QStringLiteral("skipped"), message});
    }
}

} // namespace report
