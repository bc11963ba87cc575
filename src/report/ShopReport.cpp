/*
 * Builds the shop report in memory and saves it as a PDF. WriteShopReport() loads the notes, takes
 * the engine's list of checkers and reads the journal for one day, then adds a title, a table of
 * checkers and a table of changes to a PrintedDocument, in the order they appear on paper. The
 * same list and notes serve both tables, so a changed checker can be matched with its present
 * address. The target file is opened only once the document is complete, and is replaced only when
 * every step of writing has succeeded.
 */
#include "ShopReport.h"

#include "ListFile.h"
#include "PrintedDocument.h"
#include "Records.h"
#include "ScanRecords.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/Backup.h"
#include "config/CheckerNotes.h"
#include "config/FileErrors.h"
#include "config/Journal.h"

#include <QDir>
#include <QSaveFile>
#include <QSysInfo>

namespace report {

namespace {

// A value not read: shown as not known, never guessed.
const QString kNotRead = QStringLiteral("—");

// An empty string is how an unread or missing value arrives here, so the callers need no test of
// their own.
QString shown(const QString& value)
{
    return value.isEmpty() ? kNotRead : value;
}

// The day has no leading zero and the month has one.
QString polishDate(const QDate& day)
{
    return day.toString(QStringLiteral("d.MM.yyyy"));
}

// Both forms of a MAC, as the window's list shows it: the modules' and the sticker's.
QString macInBothForms(const QString& mac)
{
    return shown(MacText(mac));
}

// The mask as a search read it: the command line's search reads every
// module's; the window's refresh none, but a job, or the window before its
// report, may have read it since. Where other modules answer from the same
// address, one read there may be another's.
QString maskOf(const Engine& engine, const CheckerRecord& checker)
{
    const auto kept = engine.ValueReadsByMac().constFind(checker.mac);
    // An entry for this MAC settles the matter even when its mask read failed: the result is then
    // empty and the mask kept for the address is not tried.
    if (kept != engine.ValueReadsByMac().cend())
        return kept->mask == tibbo::kSuccess ? kept->netmask : QString();
    // MaskReadAt() goes by address alone and could not tell which of the modules there had
    // answered.
    if (checker.sharedAddress)
        return QString();
    return engine.MaskReadAt(checker.ip).value_or(QString());
}

// Makes one row for each checker, in the list's order. The cells are matched to the eight headings
// by position only, so a column is added or moved in both places.
PrintedTable checkerTable(const Engine& engine, const QList<CheckerRecord>& checkers,
                          const config::CheckerNotes& notes)
{
    PrintedTable table;
    table.headings = {
        QStringLiteral("IP sprawdzarki"), NoteColumn().heading,         QStringLiteral("Typ sprawdzarki"),
        QStringLiteral("IP serwera"),     QStringLiteral("IP routera"), QStringLiteral("Maska"),
        QStringLiteral("Stan"),           QStringLiteral("MAC")};
    for (const CheckerRecord& checker : checkers) {
        // Unread values are not named here as they are in the scan's state text, because their own
        // cells already show a dash. A reachable checker at a shared address reads "dostępna,
        // wspólny adres IP".
        const QString state =
            stateNames(checker.state).text + (checker.sharedAddress ? kSharedAddressWords : QString());
        // The note goes in without shown(): a checker with no note gets a blank cell, as a dash
        // would say that a value was not read.
        table.rows << QStringList{shown(checker.ip),
                                  notes.note(checker.mac),
                                  shown(checker.type),
                                  shown(checker.server),
                                  shown(checker.router),
                                  shown(maskOf(engine, checker)),
                                  state,
                                  macInBothForms(checker.mac)};
    }
    return table;
}

// The checker a journal line is about: its MAC, and where the search listed
// it, its present address and its note.
QString journalChecker(const QString& mac, const QList<CheckerRecord>& checkers,
                       const config::CheckerNotes& notes)
{
    QStringList now;
    for (const CheckerRecord& checker : checkers) {
        // Matched by MAC, because the address may be the very thing that was changed. The first
        // match is used, and a checker no longer listed simply gets no "teraz" part.
        if (checker.mac == mac) {
            now << QStringLiteral("teraz %1").arg(shown(checker.ip));
            break;
        }
    }
    if (!notes.note(mac).isEmpty())
        now << notes.note(mac);
    const QString text = macInBothForms(mac);
    // The line break makes a second line in the cell, with the present address and the note parted
    // by a comma. With neither, the cell is the MAC alone.
    return now.isEmpty() ? text : text + QLatin1Char('\n') + now.join(QStringLiteral(", "));
}

// Writes the section under the heading of changes: the reason when the journal was refused,
// otherwise a table or a sentence saying there were no changes.
void addChanges(PrintedDocument& document, const config::JournalRead& journal, const QString& journalPath,
                const QList<CheckerRecord>& checkers, const config::CheckerNotes& notes)
{
    if (journal.refusal) {
        // Both texts go into one arg() call, so a percent sign and digit in the path are not taken
        // for a place still to be filled.
        document.addText(QStringLiteral("Nie można odczytać dziennika zmian %1 (%2).")
                             .arg(QDir::toNativeSeparators(journalPath), *journal.refusal));
        return;
    }
    if (journal.entries.isEmpty()) {
        document.addText(QStringLiteral("Dziś nie zmieniano ustawień."));
    } else {
        PrintedTable table;
        table.headings = {QStringLiteral("Czas"),  QStringLiteral("Zadanie"), QStringLiteral("Sprawdzarka"),
                          QStringLiteral("Przed"), QStringLiteral("Po"),      QStringLiteral("Wynik")};
        for (const config::JournalEntry& entry : journal.entries)
            table.rows << QStringList{entry.time.toString(QStringLiteral("HH:mm:ss")),
                                      entry.job,
                                      journalChecker(entry.mac, checkers, notes),
                                      shown(entry.before),
                                      shown(entry.after),
                                      entry.outcome};
        document.addTable(table);
    }
    // Comes after either branch, so lines that could not be read are counted even when there is no
    // entry to put in a table.
    if (journal.unreadableLines > 0)
        document.addText(QStringLiteral("Wierszy dziennika zmian, których nie odczytano: %1.")
                             .arg(journal.unreadableLines));
}

} // namespace

// `error` must not be null: it is written without a test, though only on failure, and is left
// alone on success. `notice` may be null.
bool WriteShopReport(const Engine& engine, const QString& path, QString* error, QString* notice,
                     const QDateTime& at)
{
    QString notesNotice;
    const config::CheckerNotes notes =
        config::CheckerNotes::load(config::NotesPath(engine.settings()), &notesNotice);
    // Set before any writing, so the caller learns of a notes file set aside even when the report
    // then fails.
    if (notice)
        *notice = notesNotice;
    const QString journalPath = config::JournalPath(engine.settings());
    const QList<CheckerRecord> checkers = engine.ScanResult();
    const QString host = QSysInfo::machineHostName();
    // The day and the time come from `at`, as does the journal's day below, so the text, the
    // changes and the footer agree even if midnight passes meanwhile.
    const QString day = polishDate(at.date());
    const QString time = at.toString(QStringLiteral("HH:mm"));

    PrintedDocument document;
    document.addTitle(QStringLiteral("Raport sklepu"));
    document.addText(QStringLiteral("Komputer: %1\nData: %2, godz. %3").arg(host, day, time));
    document.addHeading(QStringLiteral("Sprawdzarki (%1)").arg(checkers.size()));
    if (checkers.isEmpty())
        document.addText(kNoChecker);
    else
        document.addTable(checkerTable(engine, checkers, notes));
    document.addHeading(QStringLiteral("Zmiany z dnia %1").arg(day));
    addChanges(document, config::ReadJournal(journalPath, at.date()), journalPath, checkers, notes);
    document.setFooter(QStringLiteral("Raport sklepu · %1 · %2, %3").arg(host, day, time));

    // QSaveFile writes to a temporary file and puts it in place of `path` only in commit().
    // Leaving without commit() drops what was written, which is what keeps an old report intact.
    QSaveFile file(path);
    QString reason;
    // Each step runs only if the one before it succeeded, and the first that fails leaves its
    // reason.
    if (!file.open(QIODevice::WriteOnly)) {
        reason = config::FileErrorText(file);
    } else if (!document.writePdf(file, QStringLiteral("Raport sklepu %1 %2").arg(host, day))) {
        // writePdf() can fail without an error on the file, and FileErrorText() would then have
        // nothing to tell, so fixed words are used.
        reason = file.error() != QFileDevice::NoError ? config::FileErrorText(file)
                                                      : QStringLiteral("nie można przygotować stron");
    } else if (!file.commit()) {
        reason = config::FileErrorText(file);
    }
    // An empty reason stands for success, so each failing branch above has to fill it.
    if (reason.isEmpty())
        return true;
    *error = QStringLiteral("Nie można zapisać raportu do pliku %1: %2")
                 .arg(QDir::toNativeSeparators(path), reason);
    return false;
}

QString ShopReportWritten(int checkers, const QString& path)
{
    // The count goes in first and the path last, because a later arg() would replace a place
    // marker that happened to be part of the path.
    return QStringLiteral("Zapisano raport sklepu (sprawdzarek: %1) w pliku %2")
        .arg(checkers)
        .arg(QDir::toNativeSeparators(path));
}

// The ISO form puts the year first, so one computer's reports sort by day. Two reports of the same
// day get the same name.
QString ShopReportFileName(const QDate& day)
{
    return QStringLiteral("raport-sklepu-%1-%2.pdf")
        .arg(QSysInfo::machineHostName(), day.toString(Qt::ISODate));
}

} // namespace report
