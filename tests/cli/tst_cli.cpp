// The command-line front end as a user runs it: a simulated shop listed as a
// table, and wrong usage refused with a clear message and exit code.
#include <QProcess>
#include <QTest>

class TstCli : public QObject {
    Q_OBJECT
private slots:
    void listsASimulatedShop();
    void refusesWrongUsage_data();
    void refusesWrongUsage();
};

namespace {
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(CHECKERCONF_CLI), arguments);
    Run result;
    if (!process.waitForFinished(30000))
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
} // namespace

void TstCli::listsASimulatedShop()
{
    const Run r = run({QStringLiteral("list"), QStringLiteral("--simulate"), QStringLiteral("--count"),
                       QStringLiteral("3")});
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QChar(u'\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith(QStringLiteral("IP sprawdzarki")));
    QVERIFY(lines[1].startsWith(QStringLiteral("127.0.0.4")));
    QVERIFY(lines[1].contains(QStringLiteral("KR/KS/KT")));
    QVERIFY(lines[1].contains(QStringLiteral("OK")));
    QVERIFY(lines[3].startsWith(QStringLiteral("127.0.0.2")));
    QCOMPARE(lines[4], QStringLiteral("Sprawdzarek: 3"));
    QVERIFY(r.err.isEmpty());
}

void TstCli::refusesWrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command") << QStringList{"format"} << "Nieznane polecenie: format";
    QTest::newRow("port out of range") << QStringList{"--module-port", "70000"}
                                       << "Nieprawidłowy numer portu --module-port: 70000";
    QTest::newRow("bad broadcast address") << QStringList{"--broadcast", "1.2.3.400"}
                                           << "Nieprawidłowy adres --broadcast: 1.2.3.400";
    QTest::newRow("count without a simulation") << QStringList{"--count", "3"}
                                                << "--scenario i --count działają tylko z --simulate";
    QTest::newRow("count too large") << QStringList{"--simulate", "--count", "255"}
                                     << "--count: liczba sprawdzarek od 1 do 254";
}

void TstCli::refusesWrongUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = run(arguments);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err.trimmed(), message);
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
