// The LAN options as the front ends read them: which broadcast the engine is
// given, and whether it goes out of every interface or to one address alone.
#include "app/LanOptions.h"

#include <QCommandLineParser>
#include <QTest>

class TstLanOptions : public QObject {
    Q_OBJECT
private slots:
    void broadcast_data();
    void broadcast();
};

void TstLanOptions::broadcast_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("everyInterface");

    QTest::newRow("no options") << QStringList() << "255.255.255.255" << true;
    QTest::newRow("the limited broadcast named")
        << QStringList{"--broadcast", "255.255.255.255"} << "255.255.255.255" << false;
    QTest::newRow("a subnet's broadcast")
        << QStringList{"--broadcast", "10.1.2.255"} << "10.1.2.255" << false;
    QTest::newRow("simulated shop") << QStringList{"--simulate", "--count", "1"} << "127.255.255.255"
                                    << false;
}

void TstLanOptions::broadcast()
{
    QFETCH(QStringList, arguments);
    LanOptions options;
    QCommandLineParser parser;
    options.addTo(parser);
    QVERIFY(parser.parse(QStringList{"checkerconf"} + arguments));
    QString error;
    QVERIFY2(options.read(parser, &error), qPrintable(error));
    QObject owner;
    QVERIFY2(options.startSimulation(&owner, &error), qPrintable(error));
    QTEST(options.settings().broadcastAddress, "address");
    QTEST(options.settings().broadcastOnEveryInterface, "everyInterface");
}

QTEST_GUILESS_MAIN(TstLanOptions)
#include "tst_lanoptions.moc"
