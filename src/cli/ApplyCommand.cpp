/*
 * Reads a declared shop state from a file, has the engine bring the checkers found to it, and
 * reports each one. run() gets an ApplyOutcome from config::ApplyShopState; recordOf() turns each
 * of its checkers into a record for the table and CSV, and printJson() builds nested objects from
 * the same records and states. kFields ties these together: its keys drive the value lookup, the
 * record keys, the JSON members and the column help. The options, the mode and most outcome
 * wording are shared with the restore command.
 */
#include "ApplyCommand.h"

#include "Records.h"
#include "RestoreCommand.h"
#include "comm/TibboProtocol.h"
#include "config/ShopState.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// `key` is the name in records and JSON and the one valueOf() looks up; `heading` is the table's
// column title; `name` is the phrase put into the column help.
struct Field {
    const char* key;
    const char* heading;
    const char* name;
};

// The values a state declares, as its records and its file name them.
constexpr Field kFields[]{{"ip", "IP", "adres IP sprawdzarki"},
                          {"server", "Serwer", "IP serwera"},
                          {"router", "Router", "IP routera"},
                          {"mask", "Maska", "maska podsieci"},
                          {"mode", "Tryb", "tryb KTM: 3-line albo 2-line"},
                          {"note", "Opis", "opis sprawdzarki na tym komputerze (nie trafia do modułu)"}};

// Gives a field as text, empty when the state has no value for it. A key not matched by name falls
// through to the mode, so a new entry in kFields needs its own branch here or it would show the
// mode.
QString valueOf(const config::CheckerState& state, const QString& key)
{
    if (key == QLatin1String("ip"))
        return state.ip;
    if (key == QLatin1String("server"))
        return state.server;
    if (key == QLatin1String("router"))
        return state.router;
    if (key == QLatin1String("mask"))
        return state.mask;
    if (key == QLatin1String("note"))
        return state.note;
    // The mode has three cases: unset gives an empty text, true gives "3-line" and false gives
    // "2-line".
    if (!state.threeLineMode)
        return QString();
    return *state.threeLineMode ? QStringLiteral("3-line") : QStringLiteral("2-line");
}

// An empty text goes out as null, so scripts see one form for a value that is absent.
QJsonValue jsonOf(const QString& value)
{
    return value.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(value);
}

// Every key of kFields is present, with null where there is no value, so before, declared and
// after have the same shape.
QJsonObject fieldsJson(const config::CheckerState& state)
{
    QJsonObject object;
    for (const Field& field : kFields)
        object.insert(QLatin1String(field.key), jsonOf(valueOf(state, QLatin1String(field.key))));
    return object;
}

// Only a checker that was really brought to the state is named here, as "changed". Other results
// are repacked as a CheckerRestore so that they get restore's names and messages; the values are
// positional and must follow that struct's order.
Outcome outcomeOf(const config::CheckerApply& checker)
{
    if (checker.result == config::RestoreResult::Restored)
        return {QStringLiteral("changed"), QString()};
    return restoreOutcome(config::CheckerRestore{checker.mac, checker.foundIp, checker.declared.ip,
                                                 checker.result, checker.code, checker.message});
}

// For people: the present value, and the declared one after an arrow where they differ.
QString planText(const QString& present, const QString& declared)
{
    if (declared.isEmpty() || declared == present)
        return present;
    // Both texts go into one arg() call, so a "%2" inside a note is not taken for a placeholder.
    return QStringLiteral("%1 → %2").arg(present.isEmpty() ? QStringLiteral("?") : present, declared);
}

Record recordOf(const config::CheckerApply& checker)
{
    Record record = checkerRecord(checker.foundIp, checker.mac);
    // Each field gets two forms: the bare present value for machines and the arrow text for the
    // table. The declared value has a key of its own, such as "mask_declared", because the machine
    // form has no arrow.
    for (const Field& field : kFields) {
        const QString key = QLatin1String(field.key);
        const QString present = valueOf(checker.before, key);
        const QString declared = valueOf(checker.declared, key);
        record.set(key, jsonOf(present), planText(present, declared));
        record.setIfAny(key + QStringLiteral("_declared"), declared);
    }
    record.set(QStringLiteral("changed"), checker.changed, QString());
    return setOutcome(record, outcomeOf(checker));
}

void printJson(Context& context, const config::ApplyOutcome& outcome)
{
    QJsonArray checkers;
    for (const config::CheckerApply& checker : outcome.checkers) {
        const Record record = recordOf(checker);
        QJsonObject object;
        // These members are taken from the record, so JSON names an outcome just as the table and
        // CSV do. The three states are added from the checker itself, as objects instead of flat
        // keys.
        for (const char* key : {"mac", "mac_hex", "ip", "outcome", "message"})
            object.insert(QLatin1String(key), record.value(QLatin1String(key)).machine);
        object.insert(QStringLiteral("changed"), checker.changed);
        object.insert(QStringLiteral("before"), fieldsJson(checker.before));
        object.insert(QStringLiteral("declared"), fieldsJson(checker.declared));
        object.insert(QStringLiteral("after"), fieldsJson(checker.after));
        checkers.append(object);
    }
    QJsonObject document;
    document.insert(QStringLiteral("changed"), outcome.changed());
    document.insert(QStringLiteral("dry_run"), context.dryRun());
    // "ok" follows the overall code and is separate from "changed": a run may change one checker
    // and still fail on another.
    document.insert(QStringLiteral("ok"), outcome.code == tibbo::kSuccess);
    // With no backup made the path is empty and comes out as null.
    document.insert(QStringLiteral("backup"), jsonOf(QDir::toNativeSeparators(context.reporter().backup())));
    document.insert(QStringLiteral("checkers"), checkers);
    context.out() << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

} // namespace

ApplyCommand::ApplyCommand()
{
    name = QStringLiteral("apply");
    synopsis = QStringLiteral("apply PLIK");
    summary = QStringLiteral("doprowadź sprawdzarki do stanu opisanego w pliku");
    description = QStringLiteral(
        "Doprowadza sklep do stanu opisanego w pliku JSON (\"format\": \"checkerconf-stan-sklepu\", "
        "\"version\": 1): część \"all\" (server, router, mask, mode) dla każdej znalezionej sprawdzarki "
        "(tryb tylko dla sprawdzarek z trybami) i lista \"checkers\" wskazująca sprawdzarki po MAC (ip, "
        "server, router, mask, mode, note: opis sprawdzarki, zapisywany tylko na tym komputerze, \"\" go "
        "usuwa); każde pole jest nieobowiązkowe. Przyjmuje też plik kopii ustawień. "
        "Wyszukuje sprawdzarki, porównuje i zmienia tylko to, co się różni: najpierw adres po MAC, "
        "potem profil modułu. Sprawdzarka, która już ma opisany stan, nic nie dostaje (unchanged), więc "
        "ponowne uruchomienie niczego nie wysyła. Reguły, odmowy i kopia ustawień przed zmianami są te "
        "same co w restore. --json wypisuje obiekt: changed (czy coś zmieniono), dry_run, ok (czy sklep "
        "ma opisany stan), backup (kopia ustawień sprzed zmian albo null) i checkers, a w każdej "
        "sprawdzarce mac, mac_hex, ip, changed, outcome, message oraz before, declared i after z polami "
        "ip, server, router, mask, mode, note. Kod wyjścia 0, "
        "gdy sklep ma opisany stan; sprawdzarka z pliku nieznaleziona, z odmową dostępu lub odrzucona "
        "daje kod niezerowy, a pozostałe i tak są zmieniane.");
    arguments = {{QStringLiteral("PLIK"), QStringLiteral("Plik stanu sklepu albo kopii ustawień (.json).")}};
    // runCli checks the count against these before it calls run(), which therefore reads the first
    // argument without a test.
    leastArguments = mostArguments = 1;
    // Makes runCli offer --backup-dir and tell where the backup went after the run.
    writes = true;
    // The shop is as declared or it is not: a module the file declares nothing for is no failure.
    deniedLoginFails = false;
    // run() reads these through restoreModeOf() and allowOutsideOf(), so the set has to stay the
    // one restore uses.
    options = restoreOptions();
    recordsIntroduction = QStringLiteral(
        "Z --json: obiekt opisany wyżej. Z --csv i w tabeli: jeden wiersz na sprawdzarkę, z kluczami:");
    // The columns describe the keys recordOf() sets; a key added there needs its column here.
    columns = macColumns() +
              QList<Column>{ipColumn(QStringLiteral("adres, pod którym ją znaleziono; null, gdy jej nie "
                                                    "znaleziono (w tabeli: obecny → opisany)"))};
    // The address is left out of this loop because its column, with its own explanation, was added
    // just above. The loop for the declared values keeps it.
    for (const Field& field : kFields) {
        const QString key = QLatin1String(field.key);
        if (key != QLatin1String("ip"))
            columns << Column{
                key, QString::fromUtf8(field.heading),
                QStringLiteral("%1 obecnie; null, gdy nie odczytano (w tabeli: obecny → opisany)")
                    .arg(QString::fromUtf8(field.name))};
    }
    for (const Field& field : kFields)
        columns << Column{
            QLatin1String(field.key) + QStringLiteral("_declared"), QString(),
            QStringLiteral("%1 z pliku; null, gdy plik go nie opisuje").arg(QString::fromUtf8(field.name))};
    columns << Column{QStringLiteral("changed"), QString(),
                      QStringLiteral("true, gdy coś zmieniono (z --dry-run: zostałoby zmienione)")};
    columns += outcomeColumns(QStringLiteral(
        "changed, unchanged, not-found, refused, needs-repair, shared-address, unanswered, not-backed-up, "
        "planned z --dry-run, rejected, internal-error, denied, unreachable, not-sent"));
}

int ApplyCommand::run(Context& context) const
{
    // The file is read before the search, so a file that is refused ends the run before any
    // checker is contacted.
    const config::ReadShopState read = config::ReadShopStateFile(context.arguments()[0]);
    if (!read.state)
        return context.usage(read.refusal);
    if (!context.discover())
        return context.ended();
    context.reporter().progress(QStringLiteral("Doprowadzanie sprawdzarek do stanu z pliku…"));
    const config::RestoreMode mode = restoreModeOf(context);
    const config::ApplyOutcome outcome =
        config::ApplyShopState(context.engine(), *read.state, mode, allowOutsideOf(context));
    // Closes a progress line left open by the last checker, so that the results start on a line of
    // their own.
    context.reporter().endProgressLine();
    // A terminated run ends here, before any records or summary are printed.
    if (context.reporter().terminated())
        return context.ended();
    if (outcome.checkers.isEmpty())
        return context.noCheckerFound();
    if (context.format() == Format::Json) {
        printJson(context, outcome);
    } else {
        QList<Record> records;
        for (const config::CheckerApply& checker : outcome.checkers)
            records << recordOf(checker);
        context.print(records);
        // A failure says it on standard error, with the messages.
        if (context.format() == Format::Table && outcome.code == tibbo::kSuccess)
            context.out() << config::ApplySummary(outcome, mode) << Qt::endl;
    }
    // Checked after the results are out in whichever format, so a script gets the state of each
    // checker along with the nonzero code.
    if (outcome.code != tibbo::kSuccess)
        return context.failure(config::ApplySummary(outcome, mode), outcome.code);
    return tibbo::kSuccess;
}

} // namespace cli
