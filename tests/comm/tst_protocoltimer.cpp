// The timer behind every protocol timeout and fixed wait: never early, always
// fired, and stopped or restarted as asked. A UDP socket stays open throughout,
// as in the engine: under Wine that is what keeps a precise timer from firing.
#include "comm/ProtocolTimer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>

class TstProtocolTimer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void firesOnceNotBeforeItsInterval_data();
    void firesOnceNotBeforeItsInterval();
    void stopAndRestart_data();
    void stopAndRestart();

private:
    QUdpSocket m_socket;
};

void TstProtocolTimer::initTestCase()
{
    QVERIFY(m_socket.bind(QHostAddress::LocalHost, 0));
}

void TstProtocolTimer::firesOnceNotBeforeItsInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("zero") << 0;
    QTest::newRow("shorter than a coarse Windows timer") << 7;
    QTest::newRow("a coarse timer's 5 % is several ms") << 150;
}

void TstProtocolTimer::firesOnceNotBeforeItsInterval()
{
    QFETCH(int, interval);
    ProtocolTimer timer;
    int fired = 0;
    qint64 firedAt = -1;
    QElapsedTimer clock;
    connect(&timer, &ProtocolTimer::timeout, this, [&] {
        ++fired;
        firedAt = clock.elapsed();
    });
    clock.start();
    timer.start(interval);
    QVERIFY(timer.isActive());
    QVERIFY(timer.remainingTime() >= 0 && timer.remainingTime() <= interval);
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, interval + 5000);
    QVERIFY2(firedAt >= interval, qPrintable(QStringLiteral("fired after %1 ms").arg(firedAt)));
    QVERIFY(!timer.isActive());
    QCOMPARE(timer.remainingTime(), -1);
}

// A second timer marks a moment between the first one's two possible ends,
// so that nothing here waits a fixed time.
void TstProtocolTimer::stopAndRestart_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second"); // -1: stopped instead of restarted
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("firedByMark");
    QTest::newRow("stopped") << 10 << -1 << 60 << false;
    QTest::newRow("restarted shorter") << 400 << 10 << 100 << true;
    QTest::newRow("restarted longer") << 10 << 150 << 60 << false;
}

void TstProtocolTimer::stopAndRestart()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, mark);
    QFETCH(bool, firedByMark);
    ProtocolTimer timer;
    ProtocolTimer marker;
    int fired = 0;
    int firedAtMark = -1;
    connect(&timer, &ProtocolTimer::timeout, this, [&] { ++fired; });
    connect(&marker, &ProtocolTimer::timeout, this, [&] { firedAtMark = fired; });
    timer.start(first);
    if (second < 0)
        timer.stop();
    else
        timer.start(second);
    marker.start(mark);
    QTRY_VERIFY_WITH_TIMEOUT(firedAtMark >= 0, mark + 5000);
    QCOMPARE(firedAtMark, firedByMark ? 1 : 0);
    if (second >= 0)
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, second + 5000);
    QCOMPARE(timer.isActive(), false);
}

QTEST_GUILESS_MAIN(TstProtocolTimer)
#include "tst_protocoltimer.moc"
