// The journal of changes read back as its writer wrote it: a Polish
// spreadsheet's CSV (byte order mark, semicolons, CR LF, quotes doubled, an
// apostrophe before a formula), only the lines of the day asked for, and a
// file that is not a journal refused whole.
#include "config/Journal.h"
#include "config/SpreadsheetCsv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using config::JournalEntry;

namespace {

// Checks the journal's CSV from both ends. The first test joins fields with the writer and splits
// them with the reader, without a file. The other two write bytes by hand to a temporary file and
// pass it to ReadJournal with this day, once to compare the entries and the count of unreadable
// lines, and once to compare the reason for refusing the whole file. The hand-written bytes fix
// the format itself, which a round trip alone could not do, as writer and reader could change
// together.
const QDate kDay(2026, 12, 17);
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");
// The reader tells a journal by its heading, so these six names, their order and the semicolons
// must match what it expects.
const QByteArray kHeading = QByteArrayLiteral("czas;zadanie;mac;przed;po;wynik\r\n");

// The job comes last here because it has a default, but it is the second field of the entry and
// the second cell of a line.
JournalEntry entry(const QString& time, const QString& mac, const QString& before, const QString& after,
                   const QString& outcome, const QString& job = QStringLiteral("Zmień IP"))
{
    return {QDateTime::fromString(time, Qt::ISODate), job, mac, before, after, outcome};
}

} // namespace

// Lets the list travel through a test table's column, which stores its values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<JournalEntry>)

class TstJournal : public QObject {
    Q_OBJECT
private slots:
    void fieldsComeBackAsWritten_data();
    void fieldsComeBackAsWritten();
    void readsTheDaysLines_data();
    void readsTheDaysLines();
    void refusesWhatIsNotAJournal_data();
    void refusesWhatIsNotAJournal();
};

// Whatever the writer of the spreadsheet's CSV is given, its reader gives back.
void TstJournal::fieldsComeBackAsWritten_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << QStringList{"2026-12-17T09:30:00", "Zmień IP", "2.0.0.1.0.1"};
    QTest::newRow("a semicolon") << QStringList{"IP 192.168.1.21; serwer 192.168.1.10", "x"};
    // Quotes at both ends, in the middle and as the whole cell: the last one is written as four
    // quotes, two around it and two for itself.
    QTest::newRow("quotes") << QStringList{"\"Kasa 3\"", "a \"b\" c", "\""};
    // The last field starts with an apostrophe of its own, which must come back and not be taken
    // for the one added before a formula.
    QTest::newRow("formulas") << QStringList{"=SUMA(A1)", "+48", "-1", "@x", "'zwykły"};
    QTest::newRow("line breaks inside a cell") << QStringList{"pierwszy\r\ndrugi", "a\nb", "c\rd"};
    // The empty cell at the end has to count: without it the line would come back with three
    // fields instead of four.
    QTest::newRow("empty cells") << QStringList{"", "", "ostatni", ""};
    QTest::newRow("Polish letters") << QStringList{"Zażółć gęślą jaźń", "nieosiągalna"};
}

void TstJournal::fieldsComeBackAsWritten()
{
    QFETCH(QStringList, fields);
    // The second line shows that the first one ended where it should: a break inside a cell must
    // not start a new line, and the real line end must not be swallowed.
    const QString two = config::SpreadsheetCsvLine(fields) + config::SpreadsheetCsvLine({"koniec"});
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(config::SpreadsheetCsvLines(two), (QList<QStringList>{fields, {"koniec"}}));
}

void TstJournal::readsTheDaysLines_data()
{
    QTest::addColumn<QByteArray>("lines"); // after the byte order mark and the heading
    QTest::addColumn<QList<JournalEntry>>("entries");
    QTest::addColumn<int>("unreadable");

    QTest::newRow("one line") << QByteArray("2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1;IP 192.168.1.21;"
                                            "IP 192.168.1.50;wykonano\r\n")
                              << QList<JournalEntry>{entry("2026-12-17T09:30:00", "2.0.0.1.0.1",
                                                           "IP 192.168.1.21", "IP 192.168.1.50", "wykonano")}
                              << 0;
    // Inside the quotes a doubled quote stands for one, so the fifth cell reads a "b", and the
    // semicolon in the fourth does not end the cell.
    QTest::newRow("quoted cells with semicolons and quotes")
        << QByteArray("2026-12-17T09:30:00;Ustaw;2.0.0.1.0.1;\"IP 1.2.3.4; serwer 1.2.3.5\";\"a \"\"b\"\"\";"
                      "Brak odpowiedzi ze sprawdzarki.\r\n")
        << QList<JournalEntry>{entry("2026-12-17T09:30:00", "2.0.0.1.0.1", "IP 1.2.3.4; serwer 1.2.3.5",
                                     "a \"b\"", "Brak odpowiedzi ze sprawdzarki.", "Ustaw")}
        << 0;
    // The apostrophe is dropped only from a quoted cell: "'=1+1" gives =1+1 and "'-5" gives -5,
    // while the unquoted '-nie formuła keeps it.
    QTest::newRow("the apostrophe before a formula")
        << QByteArray("2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1;\"'=1+1\";'-nie formuła;\"'-5\"\r\n")
        << QList<JournalEntry>{entry("2026-12-17T09:30:00", "2.0.0.1.0.1", "=1+1", "'-nie formuła", "-5")}
        << 0;
    QTest::newRow("a line break inside a cell")
        << QByteArray("2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1;\"a\r\nb\";po;wynik\r\n")
        << QList<JournalEntry>{entry("2026-12-17T09:30:00", "2.0.0.1.0.1", "a\r\nb", "po", "wynik")} << 0;
    // Both ends of the day belong to it, from 00:00:00 to 23:59:59. The year counts too, and lines
    // of other days do not add to the unreadable ones.
    QTest::newRow("the lines of other days are left out")
        << QByteArray("2026-12-16T23:59:59;Zmień IP;2.0.0.1.0.1;a;b;wczoraj\r\n"
                      "2026-12-17T00:00:00;Zmień IP;2.0.0.1.0.2;a;b;o północy\r\n"
                      "2026-12-17T23:59:59;Zmień IP;2.0.0.1.0.3;a;b;przed północą\r\n"
                      "2027-12-17T10:00:00;Zmień IP;2.0.0.1.0.4;a;b;za rok\r\n"
                      "2026-12-18T00:00:00;Zmień IP;2.0.0.1.0.5;a;b;jutro\r\n")
        << QList<JournalEntry>{entry("2026-12-17T00:00:00", "2.0.0.1.0.2", "a", "b", "o północy"),
                               entry("2026-12-17T23:59:59", "2.0.0.1.0.3", "a", "b", "przed północą")}
        << 0;
    // The four counted lines have three cells, a word in place of the time, seven cells, and a
    // quote that is never closed. The good line between them is still read, so a bad line does not
    // end the reading.
    QTest::newRow("lines cut short or without a time are counted, not guessed")
        << QByteArray("2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1\r\n"
                      "wczoraj;Zmień IP;2.0.0.1.0.2;a;b;c\r\n"
                      "2026-12-17T09:31:00;Zmień IP;2.0.0.1.0.3;a;b;c;d\r\n"
                      "2026-12-17T09:32:00;Zmień IP;2.0.0.1.0.4;a;b;c\r\n"
                      "2026-12-17T09:33:00;Zmień IP;2.0.0.1.0.5;\"a;b;c")
        << QList<JournalEntry>{entry("2026-12-17T09:32:00", "2.0.0.1.0.4", "a", "b", "c")} << 4;
    // Empty lines are skipped and are not counted as unreadable.
    QTest::newRow("line feeds alone, and empty lines")
        << QByteArray("\n2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1;a;b;c\n\n")
        << QList<JournalEntry>{entry("2026-12-17T09:30:00", "2.0.0.1.0.1", "a", "b", "c")} << 0;
    QTest::newRow("no line yet") << QByteArray() << QList<JournalEntry>{} << 0;
}

void TstJournal::readsTheDaysLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(QList<JournalEntry>, entries);
    QFETCH(int, unreadable);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("dziennik.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kBom + kHeading + lines);
    // Closing writes out what is buffered, so ReadJournal, which opens the file by name, sees all
    // of it.
    file.close();
    const config::JournalRead read = config::ReadJournal(file.fileName(), kDay);
    QVERIFY2(!read.refusal, qPrintable(read.refusal.value_or(QString())));
    QCOMPARE(read.entries, entries);
    QCOMPARE(read.unreadableLines, unreadable);
}

// A file that is no journal is refused whole, so that no line of it is shown
// as a change; no file at all is a journal without lines.
void TstJournal::refusesWhatIsNotAJournal_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file; "/": a folder
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("refusal"); // empty: read, with no line

    const QByteArray line("2026-12-17T09:30:00;Zmień IP;2.0.0.1.0.1;a;b;c\r\n");
    QTest::newRow("no file") << QByteArray("-") << config::kMaxJournalBytes << QString();
    // An empty file has no heading either, yet it is read as a journal without lines and not
    // refused.
    QTest::newRow("an empty file") << QByteArray() << config::kMaxJournalBytes << QString();
    QTest::newRow("a folder") << QByteArray("/") << config::kMaxJournalBytes << "to folder, nie plik";
    QTest::newRow("the earlier form, commas without a byte order mark")
        << QByteArray("czas,zadanie,mac,przed,po,wynik\r\n") + line << config::kMaxJournalBytes
        << "to nie jest dziennik zmian tego programu";
    QTest::newRow("another heading") << kBom + QByteArray("ip;mac\r\n") + line << config::kMaxJournalBytes
                                     << "to nie jest dziennik zmian tego programu";
    // In UTF-8 the byte F1 opens a sequence of four, and the space after it cannot continue one.
    QTest::newRow("not UTF-8") << kBom + kHeading + QByteArray("2026-12-17T09:30:00;Zmie\xf1 IP;a;b;c;d\r\n")
                               << config::kMaxJournalBytes << "plik nie jest zapisany w UTF-8";
    // The heading has 33 bytes, so the limit is 43, while the file has 85: 3 for the mark, 33 and
    // 49 for the line. The message gives the limit in whole KiB, and 43 bytes make 0.
    QTest::newRow("over the size limit")
        << kBom + kHeading + line << qint64(kHeading.size() + 10) << "plik jest za duży (ponad 0 KiB)";
    // The limit here equals the file's 85 bytes: a file is refused only when it is larger.
    QTest::newRow("just at the size limit")
        << kBom + kHeading + line << qint64(kBom.size() + kHeading.size() + line.size()) << QString();
}

void TstJournal::refusesWhatIsNotAJournal()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("dziennik.csv"));
    if (content == "/") {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dziennik.csv")));
    } else if (content != "-") {
        // Null content also comes here and leaves a file of no bytes, which differs from the "-"
        // row, where no file is made.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const config::JournalRead read = config::ReadJournal(path, kDay, maxBytes);
    QCOMPARE(read.refusal.value_or(QString()), refusal);
    if (refusal.isEmpty())
        QCOMPARE(read.entries.size(), content.contains("2026-12-17") ? 1 : 0);
    else
        QVERIFY(read.entries.isEmpty());
}

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
