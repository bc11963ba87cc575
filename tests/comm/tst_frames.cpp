// The checkers' own frames over real UDP: the type phase of a refresh, the
// acknowledgement of type answers, the mode frames and the checker socket's
// failures.
#include "../common/TestSupport.h"

#include "comm/CheckerFrames.h"
#include "comm/TibboProtocol.h"
#include "platform/UdpEndpoint.h"

namespace {
// The number given to checkerAt() is the last octet of both the checker's address and its MAC, so
// macOf(2) finds the checker at 127.0.0.2.
QString macOf(int lastOctet)
{
    return QStringLiteral("0.36.119.40.17.%1").arg(lastOctet);
}

// fromHex() skips characters that are not hex digits instead of failing, so a typing slip in a
// frame shows up as wrong or missing bytes in the comparison.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// Qt Test runs a slot named with _data before its partner and then calls the partner once per row.
// Each case builds its own LAN and engine, so no state passes from one to the next.
class TstFrames : public QObject {
    Q_OBJECT
private slots:
    void typePhaseShowsEachType_data();
    void typePhaseShowsEachType();
    void typePhasePassesOverAnUnreachableSlot();
    void typePhaseNeverAsksSlot255();
    void setCheckerMode_data();
    void setCheckerMode();
    void noModeChosenSendsEmptyFrame();
    void onlyTheAddressedCheckerSettles();
    void checkerPortInUse();
    void checkerSocketRefusesBroadcast();
};

void TstFrames::typePhaseShowsEachType_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<bool>("threeLine");
    QTest::addColumn<bool>("silentOnFrames");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modeCapable");
    QTest::addColumn<int>("threeLineFlag");

    QTest::newRow("two-line family") << '1' << false << false << false << "KR/KS/KT" << 0 << 0;
    QTest::newRow("mode-capable, three-line")
        << '2' << true << false << false << "KTM (tryb 3-liniowy/swobodny)" << 1 << 1;
    QTest::newRow("mode-capable, two-line")
        << '2' << false << false << false << "KTM (tryb 2-liniowy)" << 1 << 0;
    // The simulated checker is in three-line mode here and in the two rows below, yet both flags
    // must stay 0: they may be set only from a recognised mode-capable answer.
    QTest::newRow("unknown type") << '7' << true << false << false << "????" << 0 << 0;
    QTest::newRow("no answer") << '2' << true << true << false << "????" << 0 << 0;
    QTest::newRow("malformed answer") << '2' << true << false << true << "????" << 0 << 0;
}

void TstFrames::typePhaseShowsEachType()
{
    QFETCH(char, type);
    QFETCH(bool, threeLine);
    QFETCH(bool, silentOnFrames);
    QFETCH(bool, malformed);
    sim::CheckerConfig c = checkerAt(2, type);
    c.threeLineMode = threeLine;
    c.faults.silentOnFrames = silentOnFrames;
    c.faults.malformedTypeAnswer = malformed;
    LanFixture f({c}, 80);
    QVERIFY(f.discover());
    QCOMPARE(f.reporter.rows.size(), 1);
    QTEST(f.reporter.rows[0].typeText, "text");
    // Devices counts from 1 and the reporter's rows from 0, so Devices[1] and rows[0] are the same
    // checker.
    QTEST(int(f.engine->Devices[1].ModeCapable), "modeCapable");
    QTEST(int(f.engine->Devices[1].ThreeLineMode), "threeLineFlag");
    QCOMPARE(f.checkerReceived(macOf(2)).value(0), frames::typeQuery());
    // Every accepted answer is acknowledged, with the answer's own sequence byte.
    const bool accepted = f.reporter.rows[0].typeText != frames::kUnknownType || type == '7';
    QTRY_COMPARE(f.lan.checkerByMac(macOf(2))->acknowledgementsReceived(), accepted ? 1 : 0);
    if (accepted) {
        // Frame 0 was the type query, so the acknowledgement is frame 1. If it is absent, value()
        // yields an empty array and the size check fails instead of the index running out of
        // range.
        const QByteArray ack = f.checkerReceived(macOf(2)).value(1);
        QCOMPARE(ack.size(), 4);
        QCOMPARE(ack.at(0), '\x02');
        // Byte 1 is the sequence byte, which varies, so the fixed bytes are compared on either
        // side of it.
        QCOMPARE(ack.mid(2), hex("0603"));
    }
}

void TstFrames::typePhasePassesOverAnUnreachableSlot()
{
    // After sorting: .4, .3 (login refused, not reachable), .2.
    LanFixture f({checkerAt(2), checkerAt(4),
                  [] {
                      sim::CheckerConfig c = checkerAt(3);
                      c.faults.answerRules = {{"L", "D", -1}};
                      return c;
                  }()},
                 60);
    f.discover();
    // Confirms that sorting put the refused checker in the middle; the row indexes below depend on
    // it.
    QCOMPARE(f.engine->Devices[2].IP, QStringLiteral("127.0.0.3"));
    QCOMPARE(f.engine->Devices[2].Reachable, std::uint8_t(0));
    QCOMPARE(f.reporter.rows[0].typeText, QStringLiteral("KR/KS/KT"));
    QVERIFY(!f.reporter.rows[1].hasTypeText);
    // The checker after the one that was not reached is asked all the same.
    QCOMPARE(f.reporter.rows[2].typeText, QStringLiteral("KR/KS/KT"));
    QVERIFY(!f.checkerReceived(macOf(2)).isEmpty());
    QVERIFY(f.checkerReceived(macOf(3)).isEmpty());
}

// Fills the device table by hand instead of running discovery, on a LAN without checkers, so every
// query goes unanswered.
void TstFrames::typePhaseNeverAsksSlot255()
{
    TestLan lan;
    QVERIFY(lan.start());
    RecordingReporter reporter;
    EngineSettings settings = fastSettings(lan, 1);
    Engine engine(reporter, settings);
    for (int i = 1; i <= kSlotCount; ++i) {
        engine.Devices[i].IP = QStringLiteral("127.0.%1.%2").arg(10 + i / 200).arg(i % 200 + 1);
        engine.Devices[i].Reachable = 1;
        reporter.rows << DeviceRow{};
    }
    engine.QueryCheckerTypes();
    QCOMPARE(reporter.rows[kSlotCount - 2].typeText, frames::kUnknownType);
    QVERIFY(!reporter.rows[kSlotCount - 1].hasTypeText);
}

void TstFrames::setCheckerMode_data()
{
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<bool>("startThreeLine");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("endThreeLine");

    // Each row starts in the opposite mode, so the final mode can only come from the frame.
    QTest::newRow("to three-line") << 0 << false << hex("0280391B05AAAAAA03") << true;
    QTest::newRow("to two-line") << 1 << true << hex("0280391B0595959503") << false;
}

void TstFrames::setCheckerMode()
{
    QFETCH(int, modeIndex);
    QFETCH(bool, startThreeLine);
    sim::CheckerConfig c = checkerAt(2, '2');
    c.threeLineMode = startThreeLine;
    LanFixture f({c}, 150); // ends with a silent checker
    QVERIFY(f.engine->SetCheckerMode(modeIndex, QStringLiteral("127.0.0.2")));
    QTEST(f.checkerReceived(macOf(2)).value(0), "frame");
    QTEST(f.lan.checkerByMac(macOf(2))->threeLineMode(), "endThreeLine");
    QCOMPARE(f.engine->LastReply.at(2), '\x06');

    // Silencing the same checker now makes the second call run into its time limit, reported as
    // status 4.
    f.lan.checkerByMac(macOf(2))->faults().silentOnFrames = true;
    QVERIFY(!f.engine->SetCheckerMode(modeIndex, QStringLiteral("127.0.0.2")));
    QCOMPARE(f.engine->ReplyStatus, 4);
}

void TstFrames::noModeChosenSendsEmptyFrame()
{
    LanFixture f({checkerAt(2, '2')}, 60);
    QVERIFY(!f.engine->SetCheckerMode(-1, QStringLiteral("127.0.0.2")));
    // One empty datagram is expected, which differs from an empty list: the frame without content
    // is really sent.
    QCOMPARE(f.checkerReceived(macOf(2)), QList<QByteArray>{QByteArray()});
}

void TstFrames::onlyTheAddressedCheckerSettles()
{
    // The checker at .3 answers a type query meant for .2, which is silent.
    sim::CheckerConfig silent = checkerAt(2, '2');
    silent.faults.silentOnFrames = true;
    LanFixture f({silent, checkerAt(3)}, 200);
    f.engine->StartDiscovery();
    f.engine->ProcessMessagesFor(20);
    // Armed before the blocking call below, so the stray answer arrives while that call is waiting
    // for .2.
    QTimer::singleShot(30, [&f] {
        sendFrom(QStringLiteral("127.0.0.3"), f.engine->GniazdoTransmisjiRozkazowDoSprawdzarki().boundPort(),
                 hex("0201333100400000000003"));
    });
    QCOMPARE(f.engine->SendCheckerFrame(QStringLiteral("127.0.0.2"), frames::typeQuery(),
                                        reply::Kind::CheckerType),
             4);
    // Nor does a module answer on the command socket settle a frame exchange.
    QCOMPARE(f.engine->SendCheckerFrame(QStringLiteral("127.0.0.3"), frames::typeQuery(),
                                        reply::Kind::CheckerType),
             0);
}

void TstFrames::checkerPortInUse()
{
    HeldPort server; // the checkers' server on this computer holds the port
    // Port 0 would let the engine bind any free port, and there would be no conflict to test.
    QVERIFY(server.port() != 0);
    TestLan lan;
    lan.addChecker(checkerAt(2));
    QVERIFY(lan.start());
    RecordingReporter reporter;
    EngineSettings settings = fastSettings(lan, 60);
    settings.localCheckerPort = server.port();
    Engine engine(reporter, settings);
    engine.StartDiscovery();
    engine.QueryServerAddresses();
    QCOMPARE(
        engine.SendCheckerFrame(QStringLiteral("127.0.0.2"), frames::typeQuery(), reply::Kind::CheckerType),
        5);
    // Comparing the whole list also proves that the failure is reported once and that the two
    // discovery steps before it warned of nothing.
    QCOMPARE(
        reporter.warnings,
        QStringList{QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\r"
                                   "Przed konfiguracją należy wyłączyć program (serwer) obsługi sprawdzarek\r"
                                   "działający na tym samym komputerze.")});
    QVERIFY(reporter.terminated);
    QVERIFY(!engine.GniazdoTransmisjiRozkazowDoTibbo().isOpen());
    QVERIFY(!engine.GniazdoTransmisjiRozkazowDoSprawdzarki().isOpen());
}

void TstFrames::checkerSocketRefusesBroadcast()
{
    TestLan lan;
    QVERIFY(lan.start());
    RecordingReporter reporter;
    Engine engine(reporter, fastSettings(lan, 60));
    // The system refuses a send to the loopback broadcast address from a socket without broadcast
    // permission. The user sees this as the Winsock number 10013.
    QCOMPARE(engine.SendCheckerFrame(QStringLiteral("127.255.255.255"), frames::typeQuery(),
                                     reply::Kind::CheckerType),
             5);
    QCOMPARE(reporter.warnings, QStringList{QStringLiteral(
                                    "Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\r"
                                    "Numer błędu: 10013\rOpis błędu:  Błąd wysyłania: Brak uprawnień\r")});
}

// Supplies a QCoreApplication, whose event loop the sockets and timers need, without requiring a
// display.
QTEST_GUILESS_MAIN(TstFrames)
#include "tst_frames.moc"
