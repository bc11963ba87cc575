// The exchange engine over real UDP on loopback, with simulated checkers on
// the other end: the reply dispatcher, the retry rules of the command routines,
// what is reported and what is not, the discovery phases and the socket
// failures.
#include "../common/TestSupport.h"

#include "comm/TibboProtocol.h"
#include "platform/UdpEndpoint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>

#include <functional>
#include <memory>

using sim::AnswerRule;

namespace {
const QString kMac2 = QStringLiteral("0.36.119.40.17.2");
const QString kMac3 = QStringLiteral("0.36.119.40.17.3");

int count(const QList<QByteArray>& received, const QByteArray& command)
{
    return static_cast<int>(received.count(command));
}

sim::CheckerConfig withRules(sim::CheckerConfig c, QList<AnswerRule> rules)
{
    c.faults.answerRules = std::move(rules);
    return c;
}

} // namespace

class TstEngine : public QObject {
    Q_OBJECT
private slots:
    void handleReplyFillsTheTable();
    void handleReplyIgnoresEmptyAndUnknown();
    void tableOfFullSlotsIgnoresNewMac();

    void sendTibboCommandRetries_data();
    void sendTibboCommandRetries();
    void assignIpByMac_data();
    void assignIpByMac();
    void readSettingReports_data();
    void readSettingReports();
    void settingValue();
    void readNetmaskLogsInEveryAttempt();

    void discoveryFillsEveryChecker();
    void discoveryWithoutCheckers();
    void deniedModuleHidesNothingOfTheOthers();
    void eachModuleLogsInWithItsOwnPassword();
    void sharedAddressesAreNotReachable();
    void protectedModulesBesidePlainOnes_data();
    void protectedModulesBesidePlainOnes();

    void lateEchoDoesNotSettleALogin();
    void strayDatagramFromAnotherAddressIsIgnored();
    void oversizedDatagramIsCutNotFatal();
    void echoBurstAmongJunkIsKept();

    // The user acts during a wait.
    void innerExchangeDoesNotSettleTheOuterOne();
    void outerExchangeGoesOnWithItsOwnPeer();
    void refreshInsideARefreshSupersedesIt();
    void routerOfTheLastRefreshIsNotKept();
    void endingReturnsEveryWaitAndOpensNoSocket();

    void commandPortInUseEndsTheProgram();
    void unparsableAddressIsAFailureNotABroadcast();
    void restartAllAndClose();
};

void TstEngine::handleReplyFillsTheTable()
{
    RecordingReporter reporter;
    Engine engine(reporter);
    engine.ReplyKind = reply::Kind::Echo;
    engine.HandleReply("A1.1.1.1.1.1/1001/N*E", QStringLiteral("10.0.0.5"), reply::Kind::Echo);
    engine.HandleReply("A1.1.1.1.1.1/1001/N**", QStringLiteral("10.0.0.6"),
                       reply::Kind::Echo); // same MAC again
    engine.HandleReply("A2.2.2.2.2.2/77", QStringLiteral("10.0.0.7"), reply::Kind::Echo);
    QCOMPARE(engine.Devices[1].IP, QStringLiteral("10.0.0.5"));
    QCOMPARE(engine.Devices[1].MAC, QStringLiteral("1.1.1.1.1.1"));
    QCOMPARE(engine.Devices[1].EchoInfo, QStringLiteral("1001"));
    QCOMPARE(engine.Devices[1].SettingsError, std::uint8_t(1));
    QCOMPARE(engine.Devices[2].IP, QStringLiteral("10.0.0.7"));
    QCOMPARE(engine.Devices[2].EchoInfo, QStringLiteral("77"));
    QCOMPARE(engine.Devices[2].SettingsError, std::uint8_t(0));
    QVERIFY(!engine.Devices[3].inUse());
    QCOMPARE(engine.ReplyStatus, 0);

    engine.ReplyStatus = tibbo::kPending;
    engine.HandleReply("Cxyz", QStringLiteral("10.0.0.8"), reply::Kind::Echo);
    QCOMPARE(engine.ReplyStatus, 4);
    QVERIFY(!engine.Devices[3].inUse());
}

void TstEngine::handleReplyIgnoresEmptyAndUnknown()
{
    RecordingReporter reporter;
    Engine engine(reporter);
    engine.ReplyStatus = tibbo::kPending;
    engine.HandleReply(QByteArray(), QString(), reply::Kind::CommandAcknowledgement);
    engine.HandleReply(QByteArray(), QStringLiteral("10.0.0.5"), reply::Kind::CommandAcknowledgement);
    engine.HandleReply("Z", QStringLiteral("10.0.0.5"), reply::Kind::CommandAcknowledgement);
    engine.HandleReply("A", QStringLiteral("10.0.0.5"), static_cast<reply::Kind>(9));
    QCOMPARE(engine.ReplyStatus, tibbo::kPending);
    engine.HandleReply(QByteArray(), QStringLiteral("TIMEOUT"), reply::Kind::CommandAcknowledgement);
    QCOMPARE(engine.ReplyStatus, 4);
    QVERIFY(!engine.Timeout().isActive());
}

void TstEngine::tableOfFullSlotsIgnoresNewMac()
{
    RecordingReporter reporter;
    Engine engine(reporter);
    for (int i = 1; i <= kSlotCount; ++i)
        engine.HandleReply("A" + QByteArray::number(i), QStringLiteral("10.0.%1.1").arg(i),
                           reply::Kind::Echo);
    QCOMPARE(engine.Devices[kSlotCount].MAC, QStringLiteral("255"));
    engine.ReplyStatus = tibbo::kPending;
    engine.HandleReply("A256", QStringLiteral("10.1.0.1"), reply::Kind::Echo);
    engine.HandleReply("C", QStringLiteral("10.1.0.2"), reply::Kind::Echo);
    QCOMPARE(engine.ReplyStatus, tibbo::kPending);
    for (int i = 1; i <= kSlotCount; ++i)
        QVERIFY(engine.Devices[i].MAC != QStringLiteral("256"));
}

void TstEngine::sendTibboCommandRetries_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sent");

    QTest::newRow("success at once") << QList<AnswerRule>{} << 3 << 0 << 1;
    QTest::newRow("silent: every try") << QList<AnswerRule>{{"L", "", -1}} << 3 << 4 << 3;
    QTest::newRow("error letters do not stop the tries") << QList<AnswerRule>{{"L", "C", -1}} << 3 << 1 << 3;
    QTest::newRow("D twice, then success") << QList<AnswerRule>{{"L", "D", 2}} << 3 << 0 << 3;
    QTest::newRow("F then silence") << QList<AnswerRule>{{"L", "F", 1}, {"L", "", -1}} << 2 << 4 << 2;
    QTest::newRow("one try") << QList<AnswerRule>{{"L", "D", -1}} << 1 << 3 << 1;
}

void TstEngine::sendTibboCommandRetries()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(int, tries);
    LanFixture f({withRules(checkerAt(2), rules)}, 60);
    const int code = f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", tries, true);
    QTEST(code, "code");
    QTEST(count(f.moduleReceived(kMac2), "L"), "sent");
    QTEST(f.reporter.progressSteps, "sent");
    QVERIFY(f.reporter.messages.isEmpty());
    QVERIFY(!f.engine->Timeout().isActive());
}

void TstEngine::assignIpByMac_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("sent");

    QTest::newRow("answers every time") << QList<AnswerRule>{} << 0 << 3;
    QTest::newRow("C twice, then silence") << QList<AnswerRule>{{"A", "C", 2}, {"A", "", -1}} << 0 << 3;
    QTest::newRow("C three times") << QList<AnswerRule>{{"A", "C", -1}} << 1 << 3;
    QTest::newRow("silent at once") << QList<AnswerRule>{{"A", "", -1}} << 0 << 1;
    QTest::newRow("D, then silence") << QList<AnswerRule>{{"A", "D", 1}, {"A", "", -1}} << 0 << 2;
}

void TstEngine::assignIpByMac()
{
    QFETCH(QList<AnswerRule>, rules);
    LanFixture f({withRules(checkerAt(2), rules), checkerAt(3)}, 60);
    const int code = f.engine->AssignIpByMac(QStringLiteral("127.0.0.42"), kMac2, 3);
    QTEST(code, "code");
    const QByteArray command = "A" + kMac2.toLatin1() + "//127.0.0.42";
    QTEST(count(f.moduleReceived(kMac2), command), "sent");
    QCOMPARE(f.lan.checkerByMac(kMac3)->ip(), QStringLiteral("127.0.0.3"));
    if (rules.isEmpty())
        QCOMPARE(f.lan.checkerByMac(kMac2)->ip(), QStringLiteral("127.0.0.42"));
}

void TstEngine::readSettingReports_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");

    const QString denied = QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");
    const QString noAnswer = QStringLiteral("Brak odpowiedzi ze sprawdzarki.");
    QTest::newRow("server: denied login is shown")
        << QList<AnswerRule>{{"L", "D", -1}} << false << 3 << QStringList{denied};
    QTest::newRow("server: silent login is not")
        << QList<AnswerRule>{{"L", "", -1}} << false << 4 << QStringList{};
    QTest::newRow("router: silent login is shown")
        << QList<AnswerRule>{{"L", "", -1}} << true << 4 << QStringList{noAnswer};
    QTest::newRow("router: bad command login is shown")
        << QList<AnswerRule>{{"L", "C", -1}} << true << 1 << QStringList{tibbo::ErrorText(1)};
    QTest::newRow("server: query error is not shown")
        << QList<AnswerRule>{{"GDI", "F", -1}} << false << 2 << QStringList{};
    QTest::newRow("server: silent query")
        << QList<AnswerRule>{{"GDI", "", -1}} << false << 4 << QStringList{};
}

void TstEngine::readSettingReports()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(bool, gateway);
    LanFixture f({withRules(checkerAt(2), rules)}, 40);
    QString value = QStringLiteral("unchanged");
    const QString ip = QStringLiteral("127.0.0.2");
    const int code =
        gateway ? f.engine->ReadGatewayIp(value, ip, 2) : f.engine->ReadDestinationIp(value, ip, 2);
    QTEST(code, "code");
    QTEST(f.reporter.messages, "messages");
    const QList<QByteArray> received = f.moduleReceived(kMac2);
    const bool loginFailed = count(received, "L") == 3;
    // A failed login leaves the value alone and sends no query; a failed query empties it.
    QCOMPARE(value, loginFailed ? QStringLiteral("unchanged") : QString());
    QCOMPARE(count(received, gateway ? "GGI" : "GDI"), loginFailed ? 0 : 2);
}

void TstEngine::settingValue()
{
    sim::CheckerConfig c = checkerAt(2);
    c.settings["DI"] = "192.168.1.1";
    LanFixture f({c, withRules(checkerAt(3), {{"GDI", "A", -1}})});
    QString value;
    QCOMPARE(f.engine->ReadDestinationIp(value, QStringLiteral("127.0.0.2"), 2), 0);
    QCOMPARE(value, QStringLiteral("192.168.1.1"));
    QCOMPARE(count(f.moduleReceived(kMac2), "GDI"), 1);
    value = QStringLiteral("x");
    QCOMPARE(f.engine->ReadDestinationIp(value, QStringLiteral("127.0.0.3"), 2), 0);
    QCOMPARE(value, QString());
}

void TstEngine::readNetmaskLogsInEveryAttempt()
{
    LanFixture f({withRules(checkerAt(2), {{"GNM", "", -1}}), withRules(checkerAt(3), {{"L", "D", -1}})}, 40);
    QString mask = QStringLiteral("unchanged");
    QCOMPARE(f.engine->ReadNetmask(mask, QStringLiteral("127.0.0.2"), 3), 4);
    QCOMPARE(f.moduleReceived(kMac2), (QList<QByteArray>{"L", "GNM", "L", "GNM", "L", "GNM"}));
    QCOMPARE(mask, QString());

    QCOMPARE(f.engine->ReadNetmask(mask, QStringLiteral("127.0.0.3"), 3), 3);
    QCOMPARE(f.moduleReceived(kMac3), (QList<QByteArray>{"L", "L", "L"}));
    QCOMPARE(mask, QString());
    QVERIFY(f.reporter.messages.isEmpty()); // never shown, whatever failed
}

void TstEngine::discoveryFillsEveryChecker()
{
    sim::CheckerConfig a = checkerAt(2);
    a.settings["DI"] = "10.0.0.100";
    a.settings["GI"] = "10.0.0.254";
    sim::CheckerConfig b = checkerAt(3, '2');
    b.settingsError = true;
    LanFixture f({a, b});
    f.discover();
    QVERIFY(f.reporter.messages.isEmpty());
    // Sorted: .3 before .2 (descending).
    QCOMPARE(f.engine->Devices[1].IP, QStringLiteral("127.0.0.3"));
    QCOMPARE(f.engine->Devices[2].IP, QStringLiteral("127.0.0.2"));
    QCOMPARE(f.engine->Devices[2].MAC, kMac2);
    QCOMPARE(f.engine->Devices[2].ServerIP, QStringLiteral("10.0.0.100"));
    QCOMPARE(f.engine->Devices[2].RouterIP, QStringLiteral("10.0.0.254"));
    QCOMPARE(f.engine->Devices[2].Reachable, std::uint8_t(1));
    QCOMPARE(f.engine->Devices[1].SettingsError, std::uint8_t(1));
    QCOMPARE(f.reporter.rows.size(), 2);
    QCOMPARE(f.reporter.rows[0].icon, DeviceRow::Icon::SettingsError);
    QCOMPARE(f.reporter.rows[1].icon, DeviceRow::Icon::None);
    QCOMPARE(f.reporter.rows[1].server, QStringLiteral("10.0.0.100"));
    QCOMPARE(f.moduleReceived(kMac2), (QList<QByteArray>{"X", "L", "GDI", "L", "GGI"}));
}

// One password for the run: a protected module that denies the empty login is
// logged in with it, later logins go to it at once, and a module without a
// password beside it neither needs nor sees it.
void TstEngine::protectedModulesBesidePlainOnes_data()
{
    QTest::addColumn<QString>("runPassword");
    QTest::addColumn<bool>("protectedReached");
    QTest::addColumn<QList<QByteArray>>("protectedReceived");
    QTest::addColumn<QStringList>("denying");

    QTest::newRow("no password: the protected module is denied")
        << QString() << false << QList<QByteArray>{"X", "L", "L", "L"}
        << QStringList{QStringLiteral("127.0.0.3")};
    QTest::newRow("the module's password")
        << "tajne" << true << QList<QByteArray>{"X", "L", "Ltajne", "GDI", "Ltajne", "GGI"} << QStringList{};
    QTest::newRow("a wrong password")
        << "inne" << false << QList<QByteArray>{"X", "L", "Linne", "Linne", "Linne"}
        << QStringList{QStringLiteral("127.0.0.3")};
}

void TstEngine::protectedModulesBesidePlainOnes()
{
    QFETCH(QString, runPassword);
    QFETCH(bool, protectedReached);
    QFETCH(QList<QByteArray>, protectedReceived);
    QFETCH(QStringList, denying);
    sim::CheckerConfig locked = checkerAt(3);
    locked.password = "tajne";
    LanFixture f({checkerAt(2), locked}, 60);
    f.engine->SetModulePassword(runPassword);

    f.discover();

    const NumerIP& plain = f.engine->Devices[1].MAC == kMac2 ? f.engine->Devices[1] : f.engine->Devices[2];
    const NumerIP& guarded = f.engine->Devices[1].MAC == kMac3 ? f.engine->Devices[1] : f.engine->Devices[2];
    QCOMPARE(plain.Reachable, std::uint8_t(1));
    // A protected module beside it hides nothing of the plain one.
    QCOMPARE(f.moduleReceived(kMac2), (QList<QByteArray>{"X", "L", "GDI", "L", "GGI"}));
    QCOMPARE(guarded.Reachable, std::uint8_t(protectedReached ? 1 : 0));
    QCOMPARE(f.moduleReceived(kMac3), protectedReceived);
    QCOMPARE(QStringList(f.engine->ModulesDenyingPassword().values()), denying);
    QCOMPARE(f.engine->PasswordInUse(QStringLiteral("127.0.0.3")),
             protectedReached ? runPassword : QString());
}

void TstEngine::discoveryWithoutCheckers()
{
    LanFixture f({}, 40);
    f.engine->StartDiscovery();
    QVERIFY(!f.engine->QueryServerAddresses());
    QCOMPARE(f.engine->ReplyStatus, 4); // the echo's own timeout
    QVERIFY(f.reporter.messages.isEmpty());
}

// A module that denies every login is skipped alone: the others' routers and
// types are read, and the box comes once, after the list is filled, and not
// again for the same module until the passwords change.
void TstEngine::deniedModuleHidesNothingOfTheOthers()
{
    // The one at .4 answered the search and then went silent, as if switched off.
    LanFixture f(
        {withRules(checkerAt(2), {{"L", "D", -1}}), checkerAt(3), withRules(checkerAt(4), {{"L", "", -1}})},
        40);
    QVERIFY(f.discover());
    const QString denial = QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");
    QCOMPARE(f.reporter.messages, QStringList{denial});
    // Shown after the rows and the types, not in the middle of the list.
    const auto lastStarting = [&](const QString& start) {
        for (qsizetype i = f.reporter.events.size() - 1; i >= 0; --i) {
            if (f.reporter.events[i].startsWith(start))
                return i;
        }
        return qsizetype(-1);
    };
    QVERIFY(lastStarting(QStringLiteral("message: ")) > lastStarting(QStringLiteral("type ")));
    const auto slotOf = [&](const QString& mac) -> const NumerIP& {
        for (int i = 1; i <= 3; ++i) {
            if (f.engine->Devices[i].MAC == mac)
                return f.engine->Devices[i];
        }
        return f.engine->Devices[0];
    };
    QCOMPARE(slotOf(kMac2).Reachable, std::uint8_t(0));
    QCOMPARE(slotOf(kMac2).PasswordDenied, std::uint8_t(1));
    QCOMPARE(count(f.moduleReceived(kMac2), "GGI"), 0);
    // The switched-off one (it answered the search only) is not reachable, not protected.
    QCOMPARE(slotOf(checkerAt(4).mac).PasswordDenied, std::uint8_t(0));
    QCOMPARE(slotOf(kMac3).RouterIP, QStringLiteral("0.0.0.1"));
    QCOMPARE(count(f.moduleReceived(kMac3), "GGI"), 1);
    QList<CheckerRecord> records = f.engine->ScanResult();
    QStringList states;
    for (const CheckerRecord& record : records)
        states << QString::number(static_cast<int>(record.state));
    QCOMPARE(states,
             (QStringList{QString::number(static_cast<int>(CheckerRecord::State::NotReachable)),
                          QString::number(static_cast<int>(CheckerRecord::State::Reachable)),
                          QString::number(static_cast<int>(CheckerRecord::State::PasswordProtected))}));
    QCOMPARE(records[1].type, QStringLiteral("KR/KS/KT"));

    QVERIFY(f.discover());
    QCOMPARE(f.reporter.messages.size(), 1);
    f.engine->AddModulePassword(QStringLiteral("inne"));
    QVERIFY(f.discover());
    QCOMPARE(f.reporter.messages, (QStringList{denial, denial}));
}

// Two modules with passwords of their own beside an open one: each is logged
// in with the one it takes, a password one refused is not tried on it again
// in the same refresh, and the next refresh goes to its own at once.
void TstEngine::eachModuleLogsInWithItsOwnPassword()
{
    sim::CheckerConfig first = checkerAt(3);
    first.password = "pierwsze";
    sim::CheckerConfig second = checkerAt(4);
    second.password = "drugie";
    LanFixture f({checkerAt(2), first, second}, 40);
    f.engine->AddModulePassword(QStringLiteral("drugie"));
    f.engine->AddModulePassword(QStringLiteral("pierwsze"));
    QCOMPARE(f.engine->ModulePasswordCount(), 2);
    QVERIFY(f.discover());
    QVERIFY(f.reporter.messages.isEmpty());
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(f.engine->Devices[i].Reachable, std::uint8_t(1));
    QCOMPARE(f.moduleReceived(kMac3),
             (QList<QByteArray>{"X", "L", "Ldrugie", "Lpierwsze", "GDI", "Lpierwsze", "GGI"}));
    QCOMPARE(f.moduleReceived(checkerAt(4).mac),
             (QList<QByteArray>{"X", "L", "Ldrugie", "GDI", "Ldrugie", "GGI"}));
    QCOMPARE(f.moduleReceived(kMac2), (QList<QByteArray>{"X", "L", "GDI", "L", "GGI"}));
    QCOMPARE(f.engine->PasswordInUse(QStringLiteral("127.0.0.3")), QStringLiteral("pierwsze"));
    QCOMPARE(f.engine->PasswordInUse(QStringLiteral("127.0.0.2")), QString());

    f.lan.clearLog();
    QVERIFY(f.discover());
    QCOMPARE(f.moduleReceived(kMac3), (QList<QByteArray>{"X", "Lpierwsze", "GDI", "Lpierwsze", "GGI"}));

    // Forgotten, they are asked for again: every protected module is denied.
    f.engine->ForgetModulePasswords();
    QVERIFY(f.discover());
    QCOMPARE(f.engine->ModulesDenyingPassword().size(), 2);
}

void TstEngine::sharedAddressesAreNotReachable()
{
    sim::CheckerConfig twin = checkerAt(7);
    twin.mac = QStringLiteral("0.36.119.40.99.7");
    LanFixture f({checkerAt(7), checkerAt(3), twin});
    f.discover();
    QCOMPARE(f.reporter.rows.size(), 3);
    QCOMPARE(f.reporter.rows[0].ip, QStringLiteral("127.0.0.7"));
    QCOMPARE(f.reporter.rows[1].ip, QStringLiteral("127.0.0.7"));
    QCOMPARE(f.reporter.rows[2].ip, QStringLiteral("127.0.0.3"));
    QCOMPARE(f.engine->Devices[1].Reachable, std::uint8_t(0));
    QCOMPARE(f.reporter.rows[0].icon, DeviceRow::Icon::NotReachable);
}

void TstEngine::lateEchoDoesNotSettleALogin()
{
    // The first checker never answers its login; the second's echo comes late,
    // in the middle of that login. It must not pass for the login's answer.
    sim::CheckerConfig silent = withRules(checkerAt(9), {{"L", "", -1}});
    sim::CheckerConfig late = checkerAt(2);
    late.faults.answerDelayMs = 300; // beyond the echo window, inside the first login try
    LanFixture f({silent, late}, 400);
    f.engine->StartDiscovery();
    QVERIFY(!f.engine->QueryServerAddresses());
    QCOMPARE(f.engine->Devices[1].MAC, QStringLiteral("0.36.119.40.17.9"));
    QCOMPARE(f.engine->Devices[1].Reachable, std::uint8_t(0));
    QCOMPARE(count(f.moduleReceived(QStringLiteral("0.36.119.40.17.9")), "L"), 3);
    QVERIFY(!f.engine->Devices[2].inUse()); // the late echo came after the collection
}

void TstEngine::strayDatagramFromAnotherAddressIsIgnored()
{
    LanFixture f({withRules(checkerAt(2), {{"L", "", -1}})}, 200);
    // Bind the command socket and learn its port.
    f.engine->StartDiscovery();
    f.engine->ProcessMessagesFor(20);
    const quint16 port = f.engine->GniazdoTransmisjiRozkazowDoTibbo().boundPort();
    QVERIFY(port != 0);
    QTimer::singleShot(30, [port] { sendFrom(QStringLiteral("127.0.0.66"), port, "A"); });
    QCOMPARE(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false), 4);
    // From the addressed device, the same letter settles it.
    f.lan.checkerByMac(kMac2)->faults().answerRules.clear();
    QCOMPARE(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false), 0);
}

void TstEngine::oversizedDatagramIsCutNotFatal()
{
    LanFixture f({});
    f.engine->StartDiscovery();
    const quint16 port = f.engine->GniazdoTransmisjiRozkazowDoTibbo().boundPort();
    QByteArray huge = "Abig/1001/N**";
    huge.append(QByteArray(5000, '*'));
    sendFrom(QStringLiteral("127.0.0.77"), port, huge);
    f.engine->ProcessMessagesFor(50);
    QVERIFY(f.reporter.warnings.isEmpty());
    QVERIFY(!f.reporter.terminated);
    QCOMPARE(f.engine->Devices[1].IP, QStringLiteral("127.0.0.77"));
    QCOMPARE(f.engine->Devices[1].MAC, QStringLiteral("big"));
}

// A full shop's echo answers arriving while a stranger floods the port, all
// before the program reads a single one: the socket's buffer must hold them.
void TstEngine::echoBurstAmongJunkIsKept()
{
    constexpr int kCheckers = 254;
    constexpr int kJunkPerAnswer = 4;
    SKIP_UNLESS_ON_LOOPBACK();
    // The system caps what a socket may ask for; under a small cap the burst
    // cannot fit however the socket asks.
    QFile cap(QStringLiteral("/proc/sys/net/core/rmem_max"));
    if (cap.open(QIODevice::ReadOnly) && cap.readAll().trimmed().toLongLong() < 2 * 1024 * 1024)
        QSKIP("net.core.rmem_max is below 2 MiB: this system keeps no such burst");
    LanFixture f({});
    f.engine->StartDiscovery();
    const quint16 port = f.engine->GniazdoTransmisjiRozkazowDoTibbo().boundPort();
    QUdpSocket checkers;
    QUdpSocket stranger;
    QVERIFY(checkers.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.99")), 0));
    const QByteArray junk(512, '\xff');
    for (int i = 0; i < kCheckers; ++i) {
        const QByteArray echo =
            QStringLiteral("A0.36.119.40.%1.%2/1001/N**").arg(i / 256).arg(i % 256).toLatin1();
        QCOMPARE(checkers.writeDatagram(echo, QHostAddress::LocalHost, port), qint64(echo.size()));
        for (int j = 0; j < kJunkPerAnswer; ++j)
            QCOMPARE(stranger.writeDatagram(junk, QHostAddress::LocalHost, port), qint64(junk.size()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(f.engine->Devices[kCheckers].inUse(), 5000);
    QCOMPARE(f.engine->Devices[kCheckers].MAC, QStringLiteral("0.36.119.40.0.253"));
    QVERIFY(!f.engine->Devices[kCheckers + 1].inUse());
}

namespace {
// Runs `action` once, from the event loop, when the simulated LAN first sees
// `payload` arrive for the checker with `mac`: the moment the user "acts
// during the wait" of the exchange that sent it.
void onceReceived(sim::SimulatedLan& lan, const QString& mac, const QByteArray& payload,
                  std::function<void()> action)
{
    auto fired = std::make_shared<bool>(false);
    QObject::connect(&lan, &sim::SimulatedLan::logged, &lan, [=](const sim::LogEntry& entry) {
        if (*fired || entry.direction != sim::LogEntry::Direction::Received || entry.checkerMac != mac ||
            entry.payload != payload)
            return;
        *fired = true;
        QTimer::singleShot(0, action);
    });
}
} // namespace

void TstEngine::innerExchangeDoesNotSettleTheOuterOne()
{
    // The outer login goes to a module that never answers; a login to another
    // module, begun inside its wait, succeeds. That success is not the outer one's.
    LanFixture f({withRules(checkerAt(2), {{"L", "", -1}}), checkerAt(3)}, 300);
    int inner = -1;
    onceReceived(f.lan, kMac2, "L",
                 [&] { inner = f.engine->SendTibboCommand(QStringLiteral("127.0.0.3"), "L", 1, false); });
    QCOMPARE(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false), 4);
    QCOMPARE(inner, 0);
    QCOMPARE(f.engine->ReplyStatus, 4);
    QVERIFY(!f.engine->Timeout().isActive());
}

void TstEngine::outerExchangeGoesOnWithItsOwnPeer()
{
    // Inside the wait for .2's setting, .3 refuses a command. When that is
    // over, the outer exchange still expects a setting value from .2 alone,
    // and takes .2's answer when it comes.
    LanFixture f({withRules(checkerAt(2), {{"GDI", "", -1}}), withRules(checkerAt(3), {{"L", "C", -1}})});
    QVERIFY(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false) == 0);
    const quint16 port = f.engine->GniazdoTransmisjiRozkazowDoTibbo().boundPort();
    int inner = -1;
    onceReceived(f.lan, kMac2, "GDI", [&] {
        inner = f.engine->SendTibboCommand(QStringLiteral("127.0.0.3"), "L", 1, false);
        sendFrom(QStringLiteral("127.0.0.3"), port, "A10.9.9.9"); // not the outer one's peer
        sendFrom(QStringLiteral("127.0.0.2"), port, "A10.0.0.100");
    });
    QString server;
    QCOMPARE(f.engine->ReadDestinationIp(server, QStringLiteral("127.0.0.2"), 1), 0);
    QCOMPARE(inner, 1);
    QCOMPARE(server, QStringLiteral("10.0.0.100"));
}

void TstEngine::refreshInsideARefreshSupersedesIt()
{
    // The second refresh starts while the first collects echo answers. When
    // the first gets control back, it ends and leaves the table and the list
    // to the second: every checker is listed once, row n being slot n+1.
    LanFixture f({checkerAt(2), checkerAt(3, '2'), checkerAt(4)});
    bool innerCompleted = false;
    onceReceived(f.lan, kMac2, "X", [&] { innerCompleted = f.engine->RunDiscoveryCycle(); });
    QVERIFY(!f.engine->RunDiscoveryCycle());
    QVERIFY(innerCompleted);
    QCOMPARE(f.reporter.events.count(QStringLiteral("clear")), 2);
    QCOMPARE(f.reporter.rows.size(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(f.reporter.rows[row].ip, f.engine->Devices[row + 1].IP);
        QVERIFY(f.reporter.rows[row].hasTypeText);
    }
    QCOMPARE(f.reporter.rows[1].typeText, QStringLiteral("KTM (tryb 2-liniowy)"));
    QCOMPARE(count(f.moduleReceived(kMac2), "X"), 2);
    QCOMPARE(count(f.moduleReceived(kMac2), "GDI"), 1);
}

void TstEngine::routerOfTheLastRefreshIsNotKept()
{
    sim::CheckerConfig c = checkerAt(2);
    c.settings["GI"] = "10.0.0.254";
    LanFixture f({c, checkerAt(3)});
    QVERIFY(f.discover());
    QCOMPARE(f.engine->Devices[2].RouterIP, QStringLiteral("10.0.0.254"));
    // Now the checker with the router refuses its server query: its router is
    // not asked, and its slot shows none, not the one of the last refresh.
    f.lan.checkerByMac(kMac2)->faults().answerRules = {{"GDI", "C", -1}};
    QVERIFY(f.discover());
    QCOMPARE(count(f.moduleReceived(kMac2), "GGI"), 1);
    QCOMPARE(count(f.moduleReceived(kMac3), "GGI"), 2);
    QCOMPARE(f.engine->Devices[2].RouterIP, QString());
}

void TstEngine::endingReturnsEveryWaitAndOpensNoSocket()
{
    // A login that would wait half a minute; inside its wait an exchange of its
    // own waits too; inside that one the program ends. Both return at once.
    constexpr int kLongMs = 30000;
    LanFixture f({withRules(checkerAt(2), {{"L", "", -1}}), withRules(checkerAt(3), {{"L", "", -1}})},
                 kLongMs);
    onceReceived(f.lan, kMac2, "L",
                 [&] { f.engine->SendTibboCommand(QStringLiteral("127.0.0.3"), "L", 3, false); });
    onceReceived(f.lan, kMac3, "L", [&] { f.engine->RestartAllAndClose(); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 3, false), 4);
    QVERIFY2(clock.elapsed() < kLongMs / 2, "a wait outlived the end of the program");
    QVERIFY(f.engine->terminationRequested());
    QCOMPARE(count(f.moduleReceived(kMac2), "L"), 1);
    QCOMPARE(count(f.moduleReceived(kMac3), "L"), 1);
    // Nothing goes out any more, and no socket is bound again to try.
    QCOMPARE(f.engine->SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false), 4);
    QCOMPARE(
        f.engine->SendCheckerFrame(QStringLiteral("127.0.0.2"), "\x02\x80\x33\x03", reply::Kind::CheckerType),
        5);
    QVERIFY(!f.engine->RunDiscoveryCycle());
    QVERIFY(!f.engine->GniazdoTransmisjiRozkazowDoTibbo().isOpen());
    QVERIFY(!f.engine->GniazdoTransmisjiRozkazowDoSprawdzarki().isOpen());
    QVERIFY(f.reporter.messages.isEmpty());
}

void TstEngine::commandPortInUseEndsTheProgram()
{
    HeldPort holder;
    QVERIFY(holder.port() != 0);
    TestLan lan;
    QVERIFY(lan.start());
    RecordingReporter reporter;
    EngineSettings settings = fastSettings(lan);
    settings.localCommandPort = holder.port();
    Engine engine(reporter, settings);
    engine.StartDiscovery();
    QCOMPARE(reporter.warnings.size(), 1);
    QCOMPARE(
        reporter.warnings[0],
        QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\rNumer błędu: 10048\r"
                       "Opis błędu:  Błąd wiązania gniazda z portem: Adres jest już używany\rSprawdź czy "
                       "sieć lokalna jest "
                       "dostępna\ri prawidłowo skonfigurowana.\r"));
    QVERIFY(reporter.terminated);
    // The code that was running goes on; its exchanges end by timeout.
    QVERIFY(!engine.QueryServerAddresses());
    QCOMPARE(engine.SendTibboCommand(QStringLiteral("127.0.0.2"), "L", 1, false), 4);
    QCOMPARE(reporter.warnings.size(), 1);
}

void TstEngine::unparsableAddressIsAFailureNotABroadcast()
{
    // Through the checker socket, which may not broadcast: were the text taken
    // for all ones, the kernel would refuse it (10013) and nothing would leave.
    LanFixture f({checkerAt(2)}, 40);
    QCOMPARE(
        f.engine->SendCheckerFrame(QStringLiteral("checker"), "\x02\x80\x33\x03", reply::Kind::CheckerType),
        5);
    QCOMPARE(f.reporter.warnings.size(), 1);
    QVERIFY(f.reporter.warnings[0].contains(
        QStringLiteral("Numer błędu: 10049\rOpis błędu:  Błąd wysyłania: Nie można użyć żądanego adresu\r")));
}

void TstEngine::restartAllAndClose()
{
    LanFixture f({checkerAt(2), checkerAt(3), checkerAt(4)});
    f.discover();
    f.lan.clearLog();
    f.engine->RestartAllAndClose();
    QVERIFY(!f.engine->GniazdoTransmisjiRozkazowDoTibbo().isOpen());
    QVERIFY(!f.engine->GniazdoTransmisjiRozkazowDoSprawdzarki().isOpen());
    QTRY_COMPARE(count(f.moduleReceived(kMac2), "E") + count(f.moduleReceived(kMac3), "E") +
                     count(f.moduleReceived(QStringLiteral("0.36.119.40.17.4")), "E"),
                 3);
}

QTEST_GUILESS_MAIN(TstEngine)
#include "tst_engine.moc"
