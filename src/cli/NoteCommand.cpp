/*
 * Stores or removes a checker's description in a file on this computer, keyed by MAC, without
 * contacting any module. The arguments are checked first, then the MAC is parsed and the
 * description is tested against the rules for notes, so a refused input changes nothing. After the
 * write the result goes out either as one sentence or as a single record.
 */
#include "NoteCommand.h"

#include "Records.h"
#include "comm/EngineSettings.h"
#include "config/CheckerNotes.h"
#include "config/MacForms.h"
#include "report/ScanRecords.h"

namespace cli {

NoteCommand::NoteCommand()
{
    name = QStringLiteral("note");
    synopsis = QStringLiteral("note MAC OPIS | note MAC --clear");
    summary = QStringLiteral("nadaj sprawdzarce opis (np. \"Kasa 3\") albo go usuń");
    description =
        QStringLiteral(
            "Zapisuje opis sprawdzarki, np. gdzie wisi, na tym komputerze, w pliku opisów "
            "checkerconf/opisy.json w folderze danych użytkownika. Opis należy do MAC, więc zostaje przy "
            "sprawdzarce po każdej zmianie adresu; pokazują go okno programu, scan i raport. Do modułu nie "
            "trafia nic. Opis to jeden wiersz tekstu, najwyżej %1 znaków. Niczego nie wysyła do sieci.")
            .arg(config::kMaxNoteLength);
    arguments = {
        {QStringLiteral("MAC"), QStringLiteral("MAC sprawdzarki: 0.36.119.10.10.20 albo "
                                               "00:24:77:0A:0A:14.")},
        {QStringLiteral("OPIS"), QStringLiteral("Opis, np. \"Kasa 3\"; w cudzysłowie, gdy ma spacje.")}};
    // run reads the first argument without a check of its own, so it depends on this lower bound.
    leastArguments = 1;
    mostArguments = 2;
    options = {QCommandLineOption(QStringLiteral("clear"), QStringLiteral("Usuwa opis sprawdzarki."))};
    usesLan = false;
    columns = macColumns() + QList<Column>{NoteColumn()} + outcomeColumns(QStringLiteral("ok"));
    perChecker = false;
}

int NoteCommand::run(Context& context) const
{
    // With one or two arguments, the two refusals below leave only MAC with --clear and MAC with
    // OPIS, so given[1] exists whenever clear is false.
    const QStringList& given = context.arguments();
    const bool clear = context.isSet("clear");
    if (clear && given.size() == 2)
        return context.usage(QStringLiteral("Podano i OPIS, i --clear: podaj jedno z nich"));
    if (!clear && given.size() == 1)
        return context.usage(
            QStringLiteral("Brak argumentu OPIS (albo --clear). Użycie: %1 %2").arg(kProgram, synopsis));
    const std::optional<QString> mac = config::parseMac(given[0]);
    if (!mac)
        return context.usage(QStringLiteral("Błędny MAC: %1 (podaj 6 liczb 0-255 z kropkami albo 6 par cyfr "
                                            "szesnastkowych z dwukropkami)")
                                 .arg(printable(given[0])));
    // An empty note stands for removal, so both uses share the same check and the same write.
    const QString note = clear ? QString() : given[1];
    if (const std::optional<QString> refusal = config::NoteRefusal(note))
        return context.usage(*refusal);

    const EngineSettings settings = context.environment().settings.value_or(EngineSettings{});
    QString error;
    QString notice;
    const bool kept = config::SetNote(config::NotesPath(settings), *mac, note, &error, &notice);
    // Shown before the result is looked at, so a notice reaches the user whether or not the note
    // was kept.
    if (!notice.isEmpty())
        context.reporter().showMessage(notice);
    if (!kept)
        return context.failure(error, kExitCannotCreate);

    // The output goes by the text as kept, not by the flag: a description that comes back empty
    // from KeptNote is reported as removed.
    const QString keptNote = config::KeptNote(note);
    if (context.format() == Format::Table) {
        // The second form of the same MAC: 0.36.119.10.10.20 becomes 00:24:77:0A:0A:14.
        const QString sticker = config::colonHexMac(*mac).value_or(QString());
        context.out()
            << (keptNote.isEmpty()
                    ? QStringLiteral("Usunięto opis sprawdzarki %1 (%2).").arg(*mac, sticker)
                    : QStringLiteral("Opis sprawdzarki %1 (%2): %3").arg(*mac, sticker, printable(keptNote)))
            << Qt::endl;
    } else {
        // A failed write has returned above without a record, so a record here has the outcome of
        // code 0. The address is empty because no search was made.
        Record record = checkerRecord(QString(), *mac);
        record.set(NoteColumn().key, keptNote);
        context.print({setOutcome(record, deviceOutcome(0))});
    }
    return 0;
}

} // namespace cli
