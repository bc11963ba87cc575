/*
 * Searches for the checkers and prints a record for each, with the computer's name and the time
 * added. run loads the notes after the search, lets ScanRecords join them with the engine's result
 * and then stamps all the records alike. The constructor's columns name the fields that run sets,
 * so a field added in one place needs its counterpart in the other.
 */
#include "ScanCommand.h"

#include "comm/Engine.h"
#include "config/CheckerNotes.h"
#include "report/ScanRecords.h"

#include <QDateTime>
#include <QSysInfo>

#include <cstdlib>

namespace cli {

namespace {

// ISO 8601 with the local offset even where it is zero ("+00:00"): Qt
// writes a local time with no offset and one at UTC with "Z".
QString isoTimeWithOffset(const QDateTime& local)
{
    const int offset = local.offsetFromUtc();
    // The sign is dropped here and written separately, because division and remainder of a
    // negative offset would both come out negative. An offset of -12600 seconds gives 210 minutes,
    // written as -03:30.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ScanCommand::ScanCommand()
{
    name = QStringLiteral("scan");
    synopsis = QStringLiteral("scan");
    summary = QStringLiteral("wyszukaj sprawdzarki i wypisz je");
    description = QStringLiteral(
        "Wyszukuje sprawdzarki i wypisuje je w kolejności listy okna programu: IP, serwer, "
        "router, MAC, typ i stan. Każdą sprawdzarkę, która odpowie, pyta o wszystkie wartości, "
        "cokolwiek robią inne: milcząca sprawdzarka kosztuje tylko własne oczekiwanie. Niczego "
        "nie zmienia.");
    // A fleet's inventories are put together from many shops: each record names its computer and time.
    columns = ScanColumns() +
              QList<Column>{{QStringLiteral("host"), QString(),
                             QStringLiteral("nazwa tego komputera (komputera sklepu), który wyszukiwał")},
                            {QStringLiteral("time"), QString(),
                             QStringLiteral("czas wyszukiwania, ISO 8601 z przesunięciem strefy "
                                            "(2026-12-18T09:30:00+01:00)")},
                            NoteColumn()};
}

int ScanCommand::run(Context& context) const
{
    if (!context.discover())
        return context.ended();
    const config::CheckerNotes notes = config::LoadNotes(context.engine());
    QList<Record> records = ScanRecords(context.engine(), notes);
    // Taken once, after the search, so that all records of a run carry the same time even if the
    // second changes during the loop.
    const QString time = isoTimeWithOffset(QDateTime::currentDateTime());
    for (Record& record : records)
        record.set(QStringLiteral("host"), QSysInfo::machineHostName()).set(QStringLiteral("time"), time);
    context.print(records);
    // Only the table gets a line with the count; in the other formats it would stand among records
    // meant for a program to read.
    if (context.format() == Format::Table)
        context.out() << QStringLiteral("Sprawdzarek: %1").arg(records.size()) << Qt::endl;
    // An empty list is a valid result: it is printed, the hint follows and the exit code stays 0.
    if (records.isEmpty())
        context.hintNoChecker();
    return 0;
}

} // namespace cli
