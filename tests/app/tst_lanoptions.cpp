// The LAN options as the front ends read them: which broadcast the engine is
// given, and whether it goes out of every interface or to one address alone;
// the simulated shop on its private network in memory.
#include "app/LanOptions.h"
#include "app/SimulatedShop.h"
#include "platform/SystemSettings.h"

#include <QCommandLineParser>
#include <QTest>

class TstLanOptions : public QObject {
    Q_OBJECT
private slots:
    void broadcast_data();
    void broadcast();
    void simulatedShopOnAPrivateNetwork_data();
    void simulatedShopOnAPrivateNetwork();
};

namespace {
// The options read from a command line and the simulation (if any) started,
// as each front end does it; the error, or nothing.
QString start(LanOptions& options, QObject& owner, const QStringList& arguments)
{
    QCommandLineParser parser;
    options.addTo(parser);
    if (!parser.parse(QStringList{"checkerconf"} + arguments))
        return parser.errorText();
    QString error;
    if (!options.read(parser, &error) || !options.startSimulation(&owner, &error))
        return error.isEmpty() ? QStringLiteral("no reason given") : error;
    return {};
}
} // namespace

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
    QTest::newRow("simulated shop") << QStringList{"--simulate", "--count", "1"} << "255.255.255.255" << true;
}

void TstLanOptions::broadcast()
{
    QFETCH(QStringList, arguments);
    LanOptions options;
    QObject owner;
    const QString error = start(options, owner, arguments);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTEST(options.settings().broadcastAddress, "address");
    QTEST(options.settings().broadcastOnEveryInterface, "everyInterface");
}

void TstLanOptions::simulatedShopOnAPrivateNetwork_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("addresses"); // of the checkers, in the shop's order
    QTest::addColumn<QStringList>("interfaces");

    const QString lan = QStringLiteral("192.168.1.2/255.255.255.0");
    QTest::newRow("demo") << QStringList{"--simulate"}
                          << QStringList{"192.168.1.20", "192.168.1.20", "192.168.1.21", "192.168.1.22",
                                         "192.168.1.23", "192.168.1.24", "192.168.1.25", "192.168.1.26",
                                         "192.168.1.27", "192.168.1.28", "192.168.1.29", "192.168.1.30"}
                          << QStringList{lan};
    QTest::newRow("--count") << QStringList{"--simulate", "--count", "3"}
                             << QStringList{"192.168.1.20", "192.168.1.21", "192.168.1.22"}
                             << QStringList{lan};
    // A scenario written for loopback: this computer gets an address beside its checkers.
    QTest::newRow("scenario") << QStringList{"--simulate", "--scenario", SIM_SCENARIO_DIR "/password.json"}
                              << QStringList{"127.0.0.2", "127.0.0.3", "127.0.0.4"}
                              << QStringList{lan, "127.0.0.1/255.255.255.0"};
}

void TstLanOptions::simulatedShopOnAPrivateNetwork()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, interfaces);
    LanOptions options;
    QObject owner;
    const QString error = start(options, owner, arguments);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The wire's own addresses and ports, on the shop's network.
    const EngineSettings& settings = options.settings();
    QCOMPARE(settings.network, &options.simulation()->network());
    QCOMPARE(settings.modulePort, quint16(65535));
    QCOMPARE(settings.checkerPort, quint16(1001));
    QCOMPARE(settings.localCommandPort, quint16(1153));
    QCOMPARE(settings.localCheckerPort, quint16(1001));

    QStringList placed;
    for (const sim::SimulatedChecker* checker : options.simulation()->lan().checkers())
        placed << checker->ip();
    QCOMPARE(placed, addresses);
    QStringList held;
    for (const auto& iface : options.simulation()->network().interfaces())
        held << iface.address + QLatin1Char('/') + iface.mask;
    QCOMPARE(held, interfaces);
    QVERIFY(options.systemSettings());
    QCOMPARE(options.systemSettings()()->hostAddress(""), std::optional<std::string>("192.168.1.2"));
}

QTEST_GUILESS_MAIN(TstLanOptions)
#include "tst_lanoptions.moc"
