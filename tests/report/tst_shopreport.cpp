// The shop's report as its reader gets it: the PDF's text read back with
// pdftotext, for a simulated shop with notes and a day's journal. Each
// checker's row says what the window says of it, the day's changes come from
// the journal the jobs write, no row is cut by a page break, and the command
// line and the window write it or say, naming the file, why they could not.
#include "../common/MainWindowParts.h"
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "app/SimulatedShop.h"
#include "cli/Cli.h"
#include "config/Backup.h"
#include "config/CheckerNotes.h"
#include "config/NoCheckerHint.h"
#include "config/SpreadsheetCsv.h"
#include "main/MainWindow.h"
#include "main/StatusLine.h"
#include "report/ShopReport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The report's day in the cases that write their own journal.
const QDateTime kReportTime(QDate(2026, 12, 17), QTime(18, 5));
const QByteArray kJournalStart = QByteArrayLiteral("\xEF\xBB\xBF"
                                                   "czas;zadanie;mac;przed;po;wynik\r\n");

// A shop on the tests' network, with its data folder (notes, backups, the
// journal) of its own and an engine pointed at it.
struct ReportShop {
    QTemporaryDir data;
    TestLan lan;
    RecordingReporter reporter;
    std::unique_ptr<Engine> engine;

    int replyMs;

    explicit ReportShop(const QList<sim::CheckerConfig>& checkers, int replyTimeoutMs = kPatientReplyMs)
        : replyMs(replyTimeoutMs)
    {
        for (const sim::CheckerConfig& c : checkers)
            lan.addChecker(c);
        QString error;
        if (!lan.start(QStringLiteral("127.255.255.255"), 0, 0, &error))
            qFatal("simulated LAN did not start: %s", qPrintable(error));
        engine = std::make_unique<Engine>(reporter, settings());
    }

    EngineSettings settings() const
    {
        EngineSettings s = fastSettings(lan, replyMs);
        s.backupFolder = data.filePath(QStringLiteral("kopie"));
        s.notesFile = data.filePath(QStringLiteral("opisy.json"));
        return s;
    }
    QString journalPath() const { return config::JournalPath(settings()); }
    QString reportPath() const { return data.filePath(QStringLiteral("raport.pdf")); }

    bool setNote(const QString& mac, const QString& note) const
    {
        QString error;
        return config::SetNote(settings().notesFile, mac, note, &error);
    }
    bool writeJournal(const QByteArray& lines) const
    {
        QDir().mkpath(settings().backupFolder);
        QFile file(journalPath());
        return file.open(QIODevice::WriteOnly) && file.write(kJournalStart + lines) > 0;
    }

    // The command line, in-process, on this shop.
    int runCli(const QStringList& arguments, QString* out, QString* err) const
    {
        QTextStream outStream(out);
        QTextStream errStream(err);
        cli::Environment environment;
        environment.settings = settings();
        return cli::runCli(arguments, outStream, errStream, environment);
    }
};

// The text of a PDF as pdftotext lays it out, one item a page. The tests read
// the report as a person does; pdftotext comes with poppler-utils, which
// scripts/setup installs, and its absence fails the test.
bool readPdf(const QString& path, QStringList* pages, QString* why)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *why = QStringLiteral("pdftotext (poppler-utils) did not read %1: %2 %3")
                   .arg(path, process.errorString(), QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    // A form feed ends each page.
    *pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages->isEmpty() && pages->last().trimmed().isEmpty())
        pages->removeLast();
    return true;
}

#define READ_PDF(path, pages)                                                                                \
    do {                                                                                                     \
        QString why_;                                                                                        \
        QVERIFY2(readPdf((path), &(pages), &why_), qPrintable(why_));                                        \
    } while (false)

// The line of `text` where `token` stands as a word of its own.
QString lineWith(const QString& text, const QString& token)
{
    const QRegularExpression word(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(token)));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (word.match(line).hasMatch())
            return line;
    }
    return QString();
}

// The pages on which `token` stands as a word of its own.
QList<int> pagesWith(const QStringList& pages, const QString& token)
{
    QList<int> found;
    for (int page = 0; page < pages.size(); ++page) {
        if (!lineWith(pages[page], token).isEmpty())
            found << page;
    }
    return found;
}

sim::CheckerConfig configured(int lastOctet)
{
    sim::CheckerConfig c = checkerAt(lastOctet);
    c.settings = {{"DI", "10.0.0.100"}, {"GI", "10.0.0.254"}, {"NM", "255.255.0.0"}};
    return c;
}

} // namespace

Q_DECLARE_METATYPE(QList<sim::CheckerConfig>)

class TstShopReport : public QObject {
    Q_OBJECT
private slots:
    void eachCheckerAsTheWindowSaysIt_data();
    void eachCheckerAsTheWindowSaysIt();
    void theChangesOfTheDay_data();
    void theChangesOfTheDay();
    void aJobsChangesAreReported();
    void noRowIsCutByAPage();
    void theCommandLine_data();
    void theCommandLine();
    void theProgramNeedsNoDisplay();
    void theWindowsReport_data();
    void theWindowsReport();
};

// A checker's row holds its address, note, type, server, router, mask, state
// and both forms of its MAC; what was not read shows as "—", never guessed.
void TstShopReport::eachCheckerAsTheWindowSaysIt_data()
{
    QTest::addColumn<QList<sim::CheckerConfig>>("checkers");
    QTest::addColumn<bool>("completeSearch"); // the command line's; else the window's refresh
    QTest::addColumn<QStringList>("row");     // in its line, in this order
    QTest::addColumn<QString>("notInRow");

    const QString mac = QStringLiteral("0.36.119.40.17.2 (00:24:77:28:11:02)");
    QTest::newRow("every value read")
        << QList<sim::CheckerConfig>{configured(2)} << true
        << QStringList{"127.0.0.2",  "Kasa 3, przy wejściu", "KR/KS/KT", "10.0.0.100",
                       "10.0.0.254", "255.255.0.0",          "dostępna", mac}
        << "—";
    QTest::newRow("the window's refresh reads no mask") << QList<sim::CheckerConfig>{configured(2)} << false
                                                        << QStringList{"127.0.0.2",  "Kasa 3, przy wejściu",
                                                                       "KR/KS/KT",   "10.0.0.100",
                                                                       "10.0.0.254", "—",
                                                                       "dostępna",   mac}
                                                        << "255.255.0.0";
    sim::CheckerConfig threeLine = configured(2);
    threeLine.type = '2';
    threeLine.threeLineMode = true;
    QTest::newRow("mode-capable") << QList<sim::CheckerConfig>{threeLine} << true
                                  << QStringList{"127.0.0.2", "KTM (tryb 3-liniowy/swobodny)", "dostępna"}
                                  << "—";
    sim::CheckerConfig erroneous = configured(2);
    erroneous.settingsError = true;
    QTest::newRow("erroneous settings") << QList<sim::CheckerConfig>{erroneous} << true
                                        << QStringList{"127.0.0.2", "błędne ustawienia", mac} << "dostępna";
    sim::CheckerConfig mute = configured(2);
    mute.faults.answerRules = {{"L", "", -1}};
    QTest::newRow("not reachable") << QList<sim::CheckerConfig>{mute} << true
                                   << QStringList{"127.0.0.2", "Kasa 3, przy wejściu", "—", "—", "—",
                                                  "—",         "nieosiągalna",         mac}
                                   << "10.0.0.100";
    sim::CheckerConfig locked = configured(2);
    locked.password = "tajne7";
    QTest::newRow("protected by a password")
        << QList<sim::CheckerConfig>{locked} << true << QStringList{"127.0.0.2", "—", "chroniona hasłem", mac}
        << "10.0.0.100";
    sim::CheckerConfig twin = configured(9);
    twin.ip = QStringLiteral("127.0.0.2");
    QTest::newRow("a shared address, in the window")
        << QList<sim::CheckerConfig>{configured(2), twin} << false
        << QStringList{"127.0.0.2", "Kasa 3, przy wejściu", "—", "dostępna, wspólny adres IP", mac}
        << "255.255.0.0";
}

void TstShopReport::eachCheckerAsTheWindowSaysIt()
{
    QFETCH(QList<sim::CheckerConfig>, checkers);
    QFETCH(bool, completeSearch);
    QFETCH(QStringList, row);
    QFETCH(QString, notInRow);
    // A module that does not answer costs its timeouts: short ones, where one is there.
    const bool silence = std::any_of(checkers.begin(), checkers.end(), [](const sim::CheckerConfig& c) {
        return !c.faults.answerRules.isEmpty();
    });
    ReportShop shop(checkers, silence ? 300 : kPatientReplyMs);
    QVERIFY(shop.setNote(checkers.first().mac, QStringLiteral("Kasa 3, przy wejściu")));
    QVERIFY(completeSearch ? shop.engine->RunCompleteDiscovery() : shop.engine->RunDiscoveryCycle());
    QString error;
    QVERIFY2(report::WriteShopReport(*shop.engine, shop.reportPath(), &error, nullptr, kReportTime),
             qPrintable(error));
    QStringList pages;
    READ_PDF(shop.reportPath(), pages);
    QCOMPARE(pages.size(), 1);
    const QString line = lineWith(pages[0], QStringLiteral("0.36.119.40.17.2"));
    QVERIFY2(!line.isEmpty(), qPrintable(pages[0]));
    qsizetype from = 0;
    for (const QString& cell : row) {
        const qsizetype at = line.indexOf(cell, from);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("%1 not after column %2 in: %3").arg(cell).arg(from).arg(line)));
        from = at + cell.size();
    }
    QVERIFY2(!line.contains(notInRow), qPrintable(line));
    QVERIFY(pages[0].contains(QStringLiteral("Sprawdzarki (%1)").arg(checkers.size())));
    QVERIFY(pages[0].contains(QStringLiteral("Data: 17.12.2026, godz. 18:05")));
}

// "Zmiany z dnia": the journal's lines of the report's day, each with its
// checker's present address and note where the search listed it.
void TstShopReport::theChangesOfTheDay_data()
{
    QTest::addColumn<QByteArray>("journal"); // its lines; "-": no journal, "!": another file there
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");

    const QByteArray today(
        "2026-12-17T09:30:05;Zmień IP;0.36.119.40.17.2;IP 127.0.0.7;IP 127.0.0.2;wykonano\r\n");
    const QString noChange = QStringLiteral("Dziś nie zmieniano ustawień.");
    QTest::newRow("no journal") << QByteArray("-") << QStringList{"Zmiany z dnia 17.12.2026", noChange}
                                << QStringList{"Czas"};
    QTest::newRow("changes of other days only")
        << QByteArray("2026-12-16T23:59:59;Zmień IP;0.36.119.40.17.2;IP 127.0.0.8;IP 127.0.0.7;wczoraj\r\n"
                      "2026-12-18T00:00:00;Zmień IP;0.36.119.40.17.2;IP 127.0.0.2;IP 127.0.0.9;jutro\r\n")
        << QStringList{noChange} << QStringList{"wczoraj", "jutro", "127.0.0.9"};
    QTest::newRow("a change of a listed checker")
        << QByteArray("2026-12-16T12:00:00;Zmień IP;0.36.119.40.17.2;IP 127.0.0.8;IP 127.0.0.7;wczoraj\r\n") +
               today
        << QStringList{"09:30:05",
                       "Zmień IP",
                       "0.36.119.40.17.2 (00:24:77:28:11:02)",
                       "IP 127.0.0.7",
                       "IP 127.0.0.2",
                       "wykonano",
                       "teraz 127.0.0.2, Kasa 3"}
        << QStringList{noChange, "wczoraj"};
    QTest::newRow("a checker no longer listed, in quoted cells")
        << QByteArray("2026-12-17T10:00:00;Ustaw wszystkie;2.0.0.1.0.9;\"IP 10.1.1.5; serwer ?\";"
                      "\"'=po\";\"Brak \"\"odpowiedzi\"\"\"\r\n")
        << QStringList{"10:00:00",
                       "Ustaw wszystkie",
                       "2.0.0.1.0.9 (02:00:00:01:00:09)",
                       "IP 10.1.1.5; serwer ?",
                       "=po",
                       "Brak \"odpowiedzi\""}
        << QStringList{noChange, "teraz", "'=po"};
    QTest::newRow("a damaged line is counted")
        << today + QByteArray("2026-12-17T09:31:00;Zmień IP\r\n")
        << QStringList{"09:30:05", "Wierszy dziennika zmian, których nie odczytano: 1."}
        << QStringList{noChange, "09:31:00"};
    QTest::newRow("a file that is not the journal")
        << QByteArray("!")
        << QStringList{"Nie można odczytać dziennika zmian", "(to nie jest dziennik zmian "}
        << QStringList{noChange};
}

void TstShopReport::theChangesOfTheDay()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    ReportShop shop({checkerAt(2)});
    QVERIFY(shop.setNote(checkerAt(2).mac, QStringLiteral("Kasa 3")));
    if (journal == "!") {
        QDir().mkpath(shop.settings().backupFolder);
        QFile other(shop.journalPath());
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("a,b,c\n") > 0);
    } else if (journal != "-") {
        QVERIFY(shop.writeJournal(journal));
    }
    QVERIFY(shop.engine->RunDiscoveryCycle());
    QString error;
    QVERIFY2(report::WriteShopReport(*shop.engine, shop.reportPath(), &error, nullptr, kReportTime),
             qPrintable(error));
    QStringList pages;
    READ_PDF(shop.reportPath(), pages);
    const QString text = pages.join(QLatin1Char('\f'));
    const QString changes = text.mid(text.indexOf(QStringLiteral("Zmiany z dnia 17.12.2026")));
    for (const QString& words : shown)
        QVERIFY2(changes.contains(words), qPrintable(words + QStringLiteral(" not in:\n") + changes));
    for (const QString& words : notShown)
        QVERIFY2(!changes.contains(words), qPrintable(words + QStringLiteral(" in:\n") + changes));
    if (journal == "!")
        QVERIFY2(changes.simplified().contains(QDir::toNativeSeparators(shop.journalPath())),
                 qPrintable(changes));
}

// A numbering run by the command line is in the journal, and so in the
// report the command line writes next: each checker at its new address, with
// its note, and each change of the day. (On the in-memory network of the
// built-in shop, where a checker answers at any address it is given.)
void TstShopReport::aJobsChangesAreReported()
{
    SimulatedShop shop(sim::plainShop(3, SimulatedShop::kFirstChecker));
    QString error;
    QVERIFY2(shop.start(&error), qPrintable(error));
    QTemporaryDir data;
    cli::Environment environment;
    environment.settings = shop.settings(fastTiming());
    environment.settings->backupFolder = data.filePath(QStringLiteral("kopie"));
    environment.settings->notesFile = data.filePath(QStringLiteral("opisy.json"));
    const auto run = [&](const QStringList& arguments, QString* out, QString* err) {
        QTextStream outStream(out);
        QTextStream errStream(err);
        return cli::runCli(arguments, outStream, errStream, environment);
    };
    const QList<sim::CheckerConfig> checkers = shop.state();
    const QStringList notes{QStringLiteral("Kasa 1"), QStringLiteral("Nabiał, regał 7"),
                            QStringLiteral("Wejście — ściana północna")};
    for (int i = 0; i < 3; ++i)
        QVERIFY(config::SetNote(environment.settings->notesFile, checkers[i].mac, notes[i], &error));
    QString out, err;
    QVERIFY2(run({QStringLiteral("number"), QStringLiteral("192.168.1.40")}, &out, &err) == 0,
             qPrintable(err));
    out.clear();
    err.clear();
    const QString path = data.filePath(QStringLiteral("raport.pdf"));
    QCOMPARE(run({QStringLiteral("report"), path}, &out, &err), 0);
    QCOMPARE(out.trimmed(), report::ShopReportWritten(3, path));
    QCOMPARE(err, QString());

    QStringList pages;
    READ_PDF(path, pages);
    const QString text = pages.join(QLatin1Char('\f'));
    const qsizetype changes = text.indexOf(
        QStringLiteral("Zmiany z dnia %1").arg(QDate::currentDate().toString(QStringLiteral("d.MM.yyyy"))));
    QVERIFY2(changes > 0, qPrintable(text));
    const QString change = text.mid(changes);
    const QList<sim::CheckerConfig> numbered = shop.state();
    for (int i = 0; i < 3; ++i) {
        QVERIFY(numbered[i].ip != checkers[i].ip);
        // Its row in the list of checkers, at its new address with its note...
        const QString row = lineWith(text.left(changes), numbered[i].ip);
        QVERIFY2(row.contains(notes[i]) && row.contains(numbered[i].mac), qPrintable(row));
        // ... and its change: from its old address to the new one, where it is now.
        QVERIFY2(change.contains(QStringLiteral("IP %1;").arg(checkers[i].ip)) &&
                     change.contains(QStringLiteral("teraz %1,").arg(numbered[i].ip)) &&
                     change.contains(notes[i]),
                 qPrintable(change));
    }
    QCOMPARE(change.count(QStringLiteral("Zmień wszystkie IP")), 3);
}

// A full shop, 254 checkers with notes long enough to take two lines, and as
// many changes: every row stands whole on one page, under the table's
// headings repeated there, and every page is numbered "Strona N z M".
void TstShopReport::noRowIsCutByAPage()
{
    constexpr int kCheckers = 254;
    QList<sim::CheckerConfig> checkers;
    for (int i = 1; i <= kCheckers; ++i) {
        sim::CheckerConfig c;
        c.mac = QStringLiteral("0.36.119.41.0.%1").arg(i);
        c.ip = QStringLiteral("127.0.1.%1").arg(i);
        // The longest type there is, for a table wider than the page.
        c.type = '2';
        c.threeLineMode = true;
        checkers << c;
    }
    ReportShop shop(checkers);
    const auto marker = [](const char* letter, int i) {
        return QStringLiteral("%1%2").arg(QLatin1String(letter)).arg(i, 3, 10, QLatin1Char('0'));
    };
    QByteArray journal;
    for (int i = 1; i <= kCheckers; ++i) {
        QVERIFY(shop.setNote(checkers[i - 1].mac,
                             QStringLiteral("Nabiał, regał %1 przy wejściu od strony magazynu %2")
                                 .arg(i)
                                 .arg(marker("Z", i))));
        // Changes of checkers the search no longer lists, each ending in a marker of its own.
        journal +=
            config::SpreadsheetCsvLine(
                {QStringLiteral("2026-12-17T09:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')),
                 QStringLiteral("Ustaw wszystkie"), QStringLiteral("0.36.119.42.0.%1").arg(i),
                 QStringLiteral("IP 10.0.0.%1; serwer 10.0.0.1; router 10.0.0.254; maska 255.255.255.0")
                     .arg(i),
                 QStringLiteral("IP 10.0.0.%1; serwer 10.0.1.1; router 10.0.1.254; maska 255.255.0.0 %2")
                     .arg(i)
                     .arg(marker("P", i)),
                 QStringLiteral("Brak odpowiedzi ze sprawdzarki.")})
                .toUtf8();
    }
    QVERIFY(shop.writeJournal(journal));
    QVERIFY(shop.engine->RunCompleteDiscovery());
    QCOMPARE(shop.engine->ScanResult().size(), kCheckers);
    QString error;
    QVERIFY2(report::WriteShopReport(*shop.engine, shop.reportPath(), &error, nullptr, kReportTime),
             qPrintable(error));
    QStringList pages;
    READ_PDF(shop.reportPath(), pages);
    QVERIFY2(pages.size() > 5, qPrintable(QString::number(pages.size())));

    int wrapped = 0;
    for (int i = 1; i <= kCheckers; ++i) {
        // A row's first line holds its address; its note's last word is on a line below.
        const QList<int> onPages = pagesWith(pages, checkers[i - 1].ip);
        QCOMPARE(onPages.size(), 1);
        const QString& page = pages[onPages[0]];
        QVERIFY2(!lineWith(page, marker("Z", i)).isEmpty(), qPrintable(checkers[i - 1].ip + "\n" + page));
        QVERIFY(page.contains(QStringLiteral("IP sprawdzarki")));
        wrapped += lineWith(page, checkers[i - 1].ip).contains(marker("Z", i)) ? 0 : 1;
        // A change's first line holds its checker's MAC, the marker ends its longest cell.
        const QList<int> changeOn = pagesWith(pages, QStringLiteral("0.36.119.42.0.%1").arg(i));
        QVERIFY2(changeOn.size() == 1, qPrintable(pages.last()));
        QVERIFY2(!lineWith(pages[changeOn[0]], marker("P", i)).isEmpty(), qPrintable(pages[changeOn[0]]));
        QVERIFY(pages[changeOn[0]].contains(QStringLiteral("Sprawdzarka")));
    }
    // Otherwise a row could not be cut at all.
    QVERIFY2(wrapped > kCheckers / 2, qPrintable(QString::number(wrapped)));
    // Each page ends with its foot, and no row runs into it.
    for (int page = 0; page < pages.size(); ++page) {
        const QStringList lines = pages[page].trimmed().split(QLatin1Char('\n'));
        const QRegularExpression foot(
            QStringLiteral("^Raport sklepu · .+ · 17\\.12\\.2026, 18:05 +Strona %1 z %2$")
                .arg(page + 1)
                .arg(pages.size()));
        QVERIFY2(foot.match(lines.last().trimmed()).hasMatch(), qPrintable(lines.last()));
    }
}

// The command line's report: written, with the line that says where; not
// written, with the file named and the code of a file it cannot create.
void TstShopReport::theCommandLine_data()
{
    QTest::addColumn<int>("checkers");
    QTest::addColumn<QString>("file"); // in the shop's data folder
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // %1: the file
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("inReport");

    QTest::newRow("written") << 2 << "raport.pdf" << QStringList{} << 0
                             << "Zapisano raport sklepu (sprawdzarek: 2) w pliku %1"
                             << ""
                             << "Sprawdzarki (2)";
    QTest::newRow("a folder that is not there")
        << 2 << "brak/raport.pdf" << QStringList{} << cli::kExitCannotCreate << ""
        << "Nie można zapisać raportu do pliku %1: nie ma takiego pliku ani folderu"
        << "";
    QTest::newRow("no checker found: the hint, and a report that says so")
        << 0 << "raport.pdf" << QStringList{} << 0 << "Zapisano raport sklepu (sprawdzarek: 0) w pliku %1"
        << config::NoCheckerHint() << "Nie znaleziono żadnej sprawdzarki.";
    QTest::newRow("for a script") << 1 << "raport.pdf" << QStringList{QStringLiteral("--json")} << 0
                                  << "[{\"checkers\":1,\"file\":\"%1\",\"message\":\"\",\"outcome\":\"ok\"}]"
                                  << ""
                                  << "Sprawdzarki (1)";
}

void TstShopReport::theCommandLine()
{
    QFETCH(int, checkers);
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QString, inReport);
    QList<sim::CheckerConfig> shopCheckers;
    for (int i = 0; i < checkers; ++i)
        shopCheckers << checkerAt(2 + i);
    ReportShop shop(shopCheckers);
    const QString path = shop.data.filePath(file);
    QString printed, told;
    QCOMPARE(shop.runCli(QStringList{QStringLiteral("report"), path} + options, &printed, &told), code);
    const QString native = QDir::toNativeSeparators(path);
    if (options.contains(QStringLiteral("--json")))
        printed = QString::fromUtf8(QJsonDocument::fromJson(printed.toUtf8()).toJson(QJsonDocument::Compact));
    QCOMPARE(printed.trimmed(), QString(out).replace(QStringLiteral("%1"), native));
    QCOMPARE(told.trimmed(), QString(err).replace(QStringLiteral("%1"), native));
    QCOMPARE(QFile::exists(path), !inReport.isEmpty());
    if (inReport.isEmpty())
        return;
    QStringList pages;
    READ_PDF(path, pages);
    QVERIFY2(pages.join(QString()).contains(inReport), qPrintable(pages.join(QString())));
}

// The installed program writes a report where no display is and the
// environment names no platform, as on a shop's computer reached over SSH.
void TstShopReport::theProgramNeedsNoDisplay()
{
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    // The notes and the journal of this run stay in its own folder.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    const QString path = data.filePath(QStringLiteral("raport.pdf"));
    process.start(QStringLiteral(CHECKERCONF_CLI),
                  {QStringLiteral("report"), path, QStringLiteral("--simulate"), QStringLiteral("--count"),
                   QStringLiteral("3")});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
             report::ShopReportWritten(3, path));
    QStringList pages;
    READ_PDF(path, pages);
    QVERIFY(pages.join(QString()).contains(QStringLiteral("Sprawdzarki (3)")));
    QVERIFY(pages.join(QString()).contains(QStringLiteral("192.168.1.22")));
}

// "Narzędzia" → "Raport sklepu…" (Ctrl+P): a save dialog offering a name of
// the host and the day, then the report, with the masks the refresh did not
// read read first; where it was written is said in the status line, and why
// it was not in a box that names the file.
void TstShopReport::theWindowsReport_data()
{
    QTest::addColumn<QString>("name"); // in a temporary folder
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << "raport.pdf" << true;
    QTest::newRow("the suffix added") << "raport" << true;
    QTest::newRow("a folder that is not there") << "brak/raport.pdf" << false;
}

void TstShopReport::theWindowsReport()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    TestLan lan;
    lan.addChecker(configured(2));
    lan.addChecker(configured(3));
    QVERIFY(lan.start());
    QTemporaryDir folder;
    EngineSettings settings = fastSettings(lan, 60);
    settings.backupFolder = folder.filePath(QStringLiteral("kopie"));
    settings.notesFile = folder.filePath(QStringLiteral("opisy.json"));
    TForm1 form(settings);
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 2);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    BoxCloser failure;
    failure.arm();

    QString caption;
    QString offered;
    const auto answer = answerWhenShown<QFileDialog>([&](QFileDialog* dialog) {
        caption = dialog->windowTitle();
        offered = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(folder.filePath(name));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_P));
    QTRY_COMPARE(caption, QStringLiteral("Zapisz raport sklepu"));
    QCOMPARE(offered, report::ShopReportFileName(QDate::currentDate()));
    QVERIFY(offered.startsWith(QStringLiteral("raport-sklepu-")) && offered.endsWith(QStringLiteral(".pdf")));

    const QString path = folder.filePath(name.endsWith(QLatin1String(".pdf")) ? name : name + ".pdf");
    if (!written) {
        QTRY_VERIFY(failure.seen);
        QCOMPARE(failure.errors,
                 QStringList{QStringLiteral("Nie można zapisać raportu do pliku %1: nie ma takiego "
                                            "pliku ani folderu")
                                 .arg(QDir::toNativeSeparators(path))});
        return;
    }
    const auto* jobStatus = form.findChild<QLabel*>(QStringLiteral("jobStatus"));
    QVERIFY(jobStatus);
    QTRY_COMPARE(jobStatus->text(), report::ShopReportWritten(2, path));
    QStringList pages;
    READ_PDF(path, pages);
    for (const char* ip : {"127.0.0.2", "127.0.0.3"})
        QVERIFY2(lineWith(pages[0], QString::fromLatin1(ip)).contains(QStringLiteral("255.255.0.0")),
                 qPrintable(pages[0]));
    QVERIFY(!failure.seen);
}

QTEST_MAIN(TstShopReport)
#include "tst_shopreport.moc"
