/*
 * Turns the engine's list of checkers into texts and saves them to a file. ListRowTexts() builds a
 * row's cells by column index, and the spreadsheet form joins them into CSV lines under the
 * headings; the JSON form goes through the record printer instead. SaveCheckerList() loads the
 * notes, picks the form by the file's name, builds all the bytes in memory and only then writes
 * them.
 */
#include "ListFile.h"

#include "ScanRecords.h"
#include "comm/Engine.h"
#include "config/CheckerNotes.h"
#include "config/FileErrors.h"
#include "config/MacForms.h"
#include "config/SpreadsheetCsv.h"

#include <QDir>
#include <QTextStream>

namespace report {

// The order must stay that of ListColumn, since rows are filled by those indexes.
QStringList ListHeadings()
{
    return {QStringLiteral("IP sprawdzarki"),
            QStringLiteral("IP serwera"),
            QStringLiteral("Typ sprawdzarki"),
            QStringLiteral("IP routera"),
            QStringLiteral("Stan"),
            QStringLiteral("MAC"),
            QStringLiteral("Opis")};
}

QString MacText(const QString& mac)
{
    const std::optional<QString> sticker = config::colonHexMac(mac);
    return sticker ? QStringLiteral("%1 (%2)").arg(mac, *sticker) : mac;
}

QString StateWords(DeviceRow::Icon icon, bool sharedAddress)
{
    const QString words = stateNames(StateOf(icon)).text;
    return sharedAddress ? words + kSharedAddressWords : words;
}

QStringList ListRowTexts(const DeviceRow& row, const QString& note)
{
    // Starts as one empty text per column, so a type the search did not write stays an empty cell
    // and the later columns keep their places.
    QStringList texts(ListColumnCount);
    texts[ListIp] = row.ip;
    texts[ListServer] = row.server;
    if (row.hasTypeText)
        texts[ListType] = row.typeText;
    texts[ListRouter] = row.router;
    texts[ListState] = StateWords(row.icon, row.sharedAddress);
    texts[ListMac] = MacText(row.mac);
    texts[ListNote] = note;
    return texts;
}

namespace {

// The window's list as a Polish spreadsheet opens it.
QByteArray spreadsheetList(const Engine& engine, const config::CheckerNotes& notes)
{
    QString text = config::SpreadsheetCsvLine(ListHeadings());
    for (const DeviceRow& row : engine.ListRows()) {
        QStringList cells = ListRowTexts(row, notes.note(row.mac));
        // A type the checker pads with spaces is no text of its own.
        cells[ListType] = cells[ListType].trimmed();
        text += config::SpreadsheetCsvLine(cells);
    }
    // The byte order mark comes first so that a spreadsheet reads the file as UTF-8 and shows the
    // Polish letters right.
    return config::kUtf8ByteOrderMark + text.toUtf8();
}

QByteArray jsonList(const Engine& engine, const config::CheckerNotes& notes)
{
    QString text;
    QTextStream out(&text);
    // The note goes in as one more column after those of the scan.
    printRecords(out, ScanColumns() << NoteColumn(), ScanRecords(engine, notes), Format::Json);
    out.flush();
    return text.toUtf8();
}

} // namespace

bool SaveCheckerList(const Engine& engine, const QString& path, QString* error)
{
    QString notice;
    const config::CheckerNotes notes =
        config::CheckerNotes::load(config::NotesPath(engine.settings()), &notice);
    // Only the ending counts, in either case: "lista.JSON" gives JSON, "lista.json.csv" gives CSV.
    const QByteArray bytes = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)
                                 ? jsonList(engine, notes)
                                 : spreadsheetList(engine, notes);
    // An empty answer means the file was written. Otherwise it is the reason, which goes into
    // *error, so the caller must pass a valid pointer; on success *error is left alone.
    const QString why = config::WriteWholeFile(path, bytes);
    if (why.isEmpty())
        return true;
    *error =
        QStringLiteral("Nie można zapisać listy do pliku %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

} // namespace report
