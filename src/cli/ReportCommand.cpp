/*
 * Searches for the checkers and has WriteShopReport put them into a PDF at the path given as the
 * argument. The constructor fills in the help texts, the argument limits and the output columns.
 * run searches before it writes, since both the report and the count of checkers are taken from
 * the engine. The result goes out as one sentence in the table format and as a single record
 * otherwise.
 */
#include "ReportCommand.h"

#include "comm/Engine.h"
#include "report/Records.h"
#include "report/ShopReport.h"

#include <QDir>
#include <QGuiApplication>

namespace cli {

ReportCommand::ReportCommand()
{
    name = QStringLiteral("report");
    synopsis = QStringLiteral("report PLIK.pdf");
    summary = QStringLiteral("zapisz raport sklepu do wydruku (PDF): sprawdzarki i dzisiejsze zmiany");
    description = QStringLiteral(
        "Wyszukuje sprawdzarki jak scan, odczytując każdą wartość, także maskę, i zapisuje raport sklepu "
        "do wydrukowania dla kierownika sklepu: nazwę tego komputera, datę i godzinę, każdą sprawdzarkę "
        "(adres, opis, typ, serwer, router, maskę, stan i MAC w obu postaciach) oraz zmiany ustawień z "
        "dzisiejszego dnia według dziennika zmian. Wartość, której nie odczytano, ma w raporcie \"—\". "
        "Plik powstaje w całości albo wcale: gdy nie można go zapisać, poprzedni plik o tej nazwie "
        "zostaje bez zmian (kod wyjścia 73). Niczego nie zmienia w sprawdzarkach.");
    arguments = {{QStringLiteral("PLIK.pdf"), QStringLiteral("Plik raportu, np. raport.pdf.")}};
    // run takes constFirst() without a check, so it relies on these limits being enforced before
    // it is called.
    leastArguments = 1;
    mostArguments = 1;
    columns = {{QStringLiteral("file"), QString(), QStringLiteral("plik zapisanego raportu")},
               {QStringLiteral("checkers"), QString(), QStringLiteral("liczba sprawdzarek w raporcie")}};
    columns += outcomeColumns(QStringLiteral("ok"), false);
    // The output is one record for the whole file, not one for each checker.
    perChecker = false;
}

int ReportCommand::run(Context& context) const
{
    // Text is laid out on paper by Qt's GUI part: the program starts it for this command alone.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return context.failure(QStringLiteral("Raport wymaga aplikacji z obsługą grafiki Qt."),
                               kExitCannotCreate);
    if (!context.discover())
        return context.ended();
    const QString path = context.arguments().constFirst();
    QString error;
    QString notice;
    // The result is kept, not acted on at once, so that the notice and the hint below are shown
    // even when writing failed.
    const bool written = WriteShopReport(context.engine(), path, &error, &notice);
    if (!notice.isEmpty())
        context.reporter().showMessage(notice);
    const qsizetype count = context.engine().ScanResult().size();
    // Finding no checker is not a failure here: the report has been written all the same, and the
    // command can still end with 0.
    if (count == 0)
        context.hintNoChecker();
    if (!written)
        return context.failure(error, kExitCannotCreate);
    if (context.format() == Format::Table) {
        context.out() << ShopReportWritten(count, path) << Qt::endl;
    } else {
        Record record;
        record.set(QStringLiteral("file"), QDir::toNativeSeparators(path))
            .set(QStringLiteral("checkers"), static_cast<int>(count), QString::number(count));
        // Failures have returned by now, so the outcome is fixed at 0, and the constructor's
        // outcome column names ok alone.
        context.print({setOutcome(record, deviceOutcome(0))});
    }
    return 0;
}

} // namespace cli
