// The built-in shop under an event loop that, when a wait begins, delivers the
// events posted so far and then blocks until a message comes: Windows' loop
// does, and so does Qt's own Unix loop, which stands in for it here. On the
// in-memory network every answer is such a posted event.
#include "app/SimulatedShop.h"
#include "../common/TestSupport.h"

#include <QTest>
#include <QTimer>

namespace {
// Before the application exists, which picks its event loop once.
const bool kUnixEventLoop = qputenv("QT_NO_GLIB", "1");

// A reply timeout no exchange may wait out: an answer the wait slept through
// would hold the refresh this long.
constexpr int kReplyTimeoutMs = 600'000;
constexpr int kWatchdogMs = 30'000;

QList<sim::CheckerConfig> healthyCheckers(int count)
{
    QList<sim::CheckerConfig> checkers;
    for (int i = 0; i < count; ++i) {
        sim::CheckerConfig c;
        c.mac = QStringLiteral("0.36.119.40.17.%1").arg(20 + i);
        c.ip = QStringLiteral("192.168.1.%1").arg(20 + i);
        c.type = '1';
        checkers << c;
    }
    return checkers;
}
} // namespace

class TstShopWaits : public QObject {
    Q_OBJECT
private slots:
    void aRefreshEndsWithEveryAnswer_data();
    void aRefreshEndsWithEveryAnswer();
};

void TstShopWaits::aRefreshEndsWithEveryAnswer_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("the window's refresh") << false;
    QTest::newRow("the command line's discovery") << true;
}

void TstShopWaits::aRefreshEndsWithEveryAnswer()
{
    QFETCH(bool, complete);
    QVERIFY(kUnixEventLoop);
    SimulatedShop shop(healthyCheckers(3));
    QString error;
    QVERIFY2(shop.start(&error), qPrintable(error));
    RecordingReporter reporter;
    Engine engine(reporter, shop.settings(fastTiming(kReplyTimeoutMs)));

    // A refresh stuck in a wait is superseded, so that the test ends and says so.
    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, &engine, [&] {
        stuck = true;
        engine.StartDiscovery();
    });
    watchdog.start(kWatchdogMs);

    const bool ran = complete ? engine.RunCompleteDiscovery() : engine.RunDiscoveryCycle();
    QVERIFY2(!stuck, "a wait slept through the answer that ended it");
    QVERIFY(ran);
    QCOMPARE(engine.ScanResult().size(), 3);
    for (const CheckerRecord& checker : engine.ScanResult())
        QVERIFY2(checker.state == CheckerRecord::State::Reachable, qPrintable(checker.ip));
}

QTEST_GUILESS_MAIN(TstShopWaits)
#include "tst_shopwaits.moc"
