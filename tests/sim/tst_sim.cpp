/*
 * Tests the simulated LAN and its checkers over loopback UDP, comparing answers byte for byte and
 * looking into state, log and notes where the wire alone cannot tell. A typical test builds a
 * CheckerConfig, passes it to startLan() and drives the checker through a ToolEnd; exchanges()
 * does this for a table of scripted conversations. Further tests cover scenario parsing, the
 * ready-made shops and the stand-alone program, which runs as a child process. The LAN has to be
 * started before a ToolEnd sends, because its ports are chosen at the start.
 */
#include "ToolEnd.h"

#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace sim;
using Channel = LogEntry::Channel;

namespace {

const QString kMac = QStringLiteral("0.36.119.40.17.3");
const QString kIp = QStringLiteral("127.0.0.2");
// The echo of a checker with no session and no setting error. N**M* is the part that changes with
// the checker's state.
const QByteArray kEcho = "A0.36.119.40.17.3/1001/N**M*/*S/Shop/PriceChecker";
// The fields are A with the MAC, the password and the new address, split by slashes. The password
// is empty here, but its slash must stay: with a single slash the command is refused with C.
const QByteArray kAssignToSeven = "A0.36.119.40.17.3//127.0.0.7";

// fromHex() skips characters that are not hex digits, so the bytes can be written with spaces
// between them.
QByteArray hex(const char* bytes)
{
    return QByteArray::fromHex(bytes);
}

const QByteArray kTypeQuery = hex("02 80 33 03");
const QByteArray kThreeLineModeFrame = hex("02 80 39 1b 05 aa aa aa 03");
const QByteArray kTwoLineModeFrame = hex("02 80 39 1b 05 95 95 95 03");

QByteArray echoWithStatus(const char* status)
{
    return QByteArray(kEcho).replace("N**M*", status);
}

// One datagram from the tool and the answer it should get; an empty answer
// means none at all.
struct Step {
    // Decides the port the datagram goes to: Module for the text commands, Checker for the binary
    // frames.
    Channel channel;
    QByteArray sent;
    QByteArray expected;
};

Step command(const QByteArray& sent, const QByteArray& expected)
{
    return {Channel::Module, sent, expected};
}

Step frame(const QByteArray& sent, const QByteArray& expected)
{
    return {Channel::Checker, sent, expected};
}

// The change runs last and can therefore override the MAC and address too. The test for an empty
// function is needed because calling an empty std::function throws.
CheckerConfig checkerConfig(const std::function<void(CheckerConfig&)>& change = {})
{
    CheckerConfig config;
    config.mac = kMac;
    config.ip = kIp;
    if (change)
        change(config);
    return config;
}

QString sourceOf(const QNetworkDatagram& datagram)
{
    return datagram.senderAddress().toString();
}

// Drops the leading A and takes the text before the first slash: A0.36.119.40.17.3/1001/... gives
// 0.36.119.40.17.3. split() returns at least one element, so constFirst() has something to read
// even for an empty payload.
QString macOf(const QNetworkDatagram& datagram)
{
    return QString::fromLatin1(datagram.data().mid(1).split('/').constFirst());
}

// Keeps the order of arrival and any duplicates; sharedAddress() compares both.
QStringList each(const QList<QNetworkDatagram>& datagrams, QString (*field)(const QNetworkDatagram&))
{
    QStringList values;
    for (const QNetworkDatagram& datagram : datagrams)
        values << field(datagram);
    return values;
}

} // namespace

// Lets QTest carry these types through its data columns, which store values as QVariant. The macro
// specialises a Qt template and so has to stand outside the namespaces.
Q_DECLARE_METATYPE(sim::CheckerConfig)
Q_DECLARE_METATYPE(QList<Step>)

class TestSimulatedLan : public QObject {
    Q_OBJECT

private:
    // A started LAN with these checkers; the LAN lives as long as the test.
    bool startLan(SimulatedLan& lan, const QList<CheckerConfig>& configs)
    {
        for (const CheckerConfig& config : configs)
            lan.addChecker(config);
        QString error;
        // Port 0 asks the system for a free port, so test runs side by side do not compete for
        // fixed numbers. The rule that the two ports must differ, checked in startFailures(), does
        // not stop two zeros.
        const bool started = lan.start(QStringLiteral("127.255.255.255"), 0, 0, &error);
        // The caller's QVERIFY sees nothing but false, so the reason is printed here.
        if (!started)
            qWarning() << error;
        return started;
    }

private slots:
    // Qt Test runs the private slots as tests. A slot named after another with _data added is not
    // a test itself; it supplies the rows for its namesake.
    void exchanges_data();
    void exchanges();
    void sessionBelongsToOneAddress();
    void repairAndRestartChangeState();
    void profileIsAccepted();
    void acknowledgementsAreCounted();
    void assignmentMovesTheChecker();
    void unbindableAddressMakesTheCheckerUnreachable();
    void sharedAddress();
    void delayedAnswer();
    void faultsChangeWhileRunning();
    void checkerAddedWhileRunning();
    void logRecordsBothDirections();
    void payloadIsShownReadably_data();
    void payloadIsShownReadably();
    void startFailures();
    void shopOf254AnswersOneBroadcast();
    void programAnswersAndStopsOnSignal();
    void parseScenarioReadsEveryField();
    void scenarioErrors_data();
    void scenarioErrors();
    void shippedScenarioRuns();
    void plainShopAddresses();
    void demoShopHasEveryKind();
};

// Each row is one conversation with a fresh checker. State carries over from step to step, so the
// order inside a row matters: GDI gets D until an L has opened the session. Fault rules aside, A
// means accepted, D a missing login or wrong password, and C an unknown command or bad value.
void TestSimulatedLan::exchanges_data()
{
    QTest::addColumn<CheckerConfig>("config");
    QTest::addColumn<QList<Step>>("steps");
    const auto inErrorMode = [](CheckerConfig& c) { c.settingsError = true; };
    const auto withPassword = [](CheckerConfig& c) { c.password = "1234"; };
    const auto modeCapable = [](CheckerConfig& c) { c.type = '2'; };
    // 5000 bytes that begin like a valid X. If the datagram were cut short or judged by its first
    // byte, an echo would come back where the row expects silence.
    const QByteArray oversized = "X" + QByteArray(4999, 'X');

    QTest::newRow("echo") << checkerConfig() << QList<Step>{command("X", kEcho)};
    QTest::newRow("echo marks erroneous settings")
        << checkerConfig(inErrorMode) << QList<Step>{command("X", echoWithStatus("N*EM*"))};
    // An open session turns the first star of the status into U, while erroneous settings turn the
    // second into E.
    QTest::newRow("echo marks an open session")
        << checkerConfig() << QList<Step>{command("L", "A"), command("X", echoWithStatus("NU*M*"))};
    QTest::newRow("settings need a login")
        << checkerConfig()
        << QList<Step>{command("GDI", "D"), command("SRM1", "D"), command("I", "D"), command("E", "D")};
    QTest::newRow("login opens the settings")
        << checkerConfig()
        << QList<Step>{command("L", "A"),          command("GDI", "A0.0.0.1"), command("GGI", "A0.0.0.1"),
                       command("GNM", "A0.0.0.0"), command("GDP", "A1001"),    command("GRM", "A0")};
    // The password is compared as a whole: L without one and L12345, which merely begins with
    // 1234, are both denied. A denied login leaves the settings closed.
    QTest::newRow("wrong password is denied")
        << checkerConfig(withPassword)
        << QList<Step>{command("L", "D"), command("L12345", "D"), command("GDI", "D"), command("L1234", "A"),
                       command("GDI", "A0.0.0.1")};
    // The same password is configured as in the row above, but with erroneous settings the login
    // no longer depends on it.
    QTest::newRow("error mode takes any password")
        << checkerConfig([](CheckerConfig& c) { c.password = "1234", c.settingsError = true; })
        << QList<Step>{command("Lwrong", "A"), command("GDI", "A0.0.0.1")};
    // The login comes first so that C speaks about the code itself; without a session even a good
    // GDI gets D. GDIX shows that text after a known code makes the read invalid.
    QTest::newRow("unknown setting codes")
        << checkerConfig()
        << QList<Step>{command("L", "A"), command("GZZ", "C"), command("G", "C"), command("GDIX", "C"),
                       command("SZZ1", "C")};
    // SGI without a value stores an empty one, so GGI then answers with a bare A. An empty value
    // is thus not the same as an unknown code.
    QTest::newRow("written settings read back")
        << checkerConfig()
        << QList<Step>{command("L", "A"), command("SDI192.168.1.10", "A"), command("GDI", "A192.168.1.10"),
                       command("SGI", "A"), command("GGI", "A")};
    // Starts with the login, since the writes below would otherwise be denied before their values
    // are looked at. Among them are an address with three parts, one with 256 in it, and a
    // password of nine characters. SDI and SPN are refused when empty, unlike SGI above.
    QList<Step> refusedValues{command("L", "A")};
    for (const char* refused :
         {"SDI192.168.1", "SDIabc", "SNM256.0.0.0", "SDI", "SCTx", "SBR12", "SPN", "SPW123456789"})
        refusedValues << command(refused, "C");
    refusedValues << command("GDI", "A0.0.0.1") << command("GCT", "A5");
    QTest::newRow("clearly wrong values are refused") << checkerConfig() << refusedValues;
    QTest::newRow("initialise restores the factory settings and repairs")
        << checkerConfig([](CheckerConfig& c) {
               c.settingsError = true, c.settings = {{"DI", "10.1.1.1"}};
           })
        << QList<Step>{command("X", echoWithStatus("N*EM*")),
                       command("L", "A"),
                       command("GDI", "A10.1.1.1"),
                       command("I", "A"),
                       command("GDI", "A0.0.0.1"),
                       command("X", echoWithStatus("NU*M*"))};
    // The silence after E could also mean a lost command, so two more steps prove it worked: GDI
    // is denied again and the echo has no U.
    QTest::newRow("restart answers nothing and ends the session")
        << checkerConfig()
        << QList<Step>{command("L", "A"), command("E", ""), command("GDI", "D"), command("X", kEcho)};
    // After SPWabc an L without a password still gets A, because the old, empty password holds
    // until the restart. After E the plain L is denied and Labc is let in.
    QTest::newRow("a written password counts from the restart")
        << checkerConfig() << QList<Step>{command("L", "A"), command("SPWabc", "A"), command("L", "A"),
                                          command("E", ""),  command("L", "D"),      command("Labc", "A")};
    // The lower-case x shows that case matters. The last payload contains a zero byte, which
    // survives because QByteArray carries its length. An echo at the end proves the checker still
    // answers.
    QTest::newRow("unknown commands") << checkerConfig()
                                      << QList<Step>{command("Q", "C"), command("x", "C"),
                                                     command(hex("ff 00 7a 7a"), "C"), command("X", kEcho)};
    // Dropped datagrams are still logged as received; otherwise ask() would return its failure
    // text and not an empty answer. The long frame is a valid type query followed by 4997 more
    // bytes, 5001 in all, and must not be answered for its beginning.
    QTest::newRow("empty and oversized datagrams are dropped")
        << checkerConfig()
        << QList<Step>{command("", ""), command(oversized, ""), command("X", kEcho), frame("", ""),
                       frame(hex("02 80 33 03") + QByteArray(4997, '\x03'), "")};
    QTest::newRow("assignment by unicast") << checkerConfig() << QList<Step>{command(kAssignToSeven, "A")};
    // An address with three parts and a missing slash both give C, while a password the checker
    // does not have gives D. The final X goes to the old address and shows that none of them moved
    // the checker.
    QTest::newRow("assignment with bad fields")
        << checkerConfig()
        << QList<Step>{command("A0.36.119.40.17.3//127.0.0", "C"),
                       command("A0.36.119.40.17.3/127.0.0.7", "C"),
                       command("A0.36.119.40.17.3/pw/127.0.0.7", "D"), command("X", kEcho)};
    // The answer is silence and not C, because an assignment is normally broadcast: if every
    // checker refused what was meant for another, the sender would get a crowd of false answers.
    QTest::newRow("assignment for another MAC is ignored")
        << checkerConfig() << QList<Step>{command("A9.9.9.9.9.9//127.0.0.7", ""), command("X", kEcho)};

    // The byte after 33 is the configured type as a character: '1' is sent as 31 and '2' as 32.
    QTest::newRow("type answer of the two-line family")
        << checkerConfig() << QList<Step>{frame(kTypeQuery, hex("02 01 33 31 00 00 00 00 00 00 03"))};
    QTest::newRow("type answer in three-line mode")
        << checkerConfig([](CheckerConfig& c) { c.type = '2', c.threeLineMode = true; })
        << QList<Step>{frame(kTypeQuery, hex("02 01 33 32 00 40 00 00 00 00 03"))};
    // The second byte numbers the checker's answers from 01 to 04, and the replies to mode frames
    // count too. The 40 in the type answer comes with the three-line frame and goes back to 00
    // with the two-line one.
    QTest::newRow("mode frames switch the mode")
        << checkerConfig(modeCapable)
        << QList<Step>{frame(kThreeLineModeFrame, hex("02 01 06 03")),
                       frame(kTypeQuery, hex("02 02 33 32 00 40 00 00 00 00 03")),
                       frame(kTwoLineModeFrame, hex("02 03 06 03")),
                       frame(kTypeQuery, hex("02 04 33 32 00 00 00 00 00 00 03"))};
    // The type answer still carries number 01, so a dropped frame uses up no number.
    QTest::newRow("the two-line family drops mode frames")
        << checkerConfig()
        << QList<Step>{frame(kThreeLineModeFrame, ""),
                       frame(kTypeQuery, hex("02 01 33 31 00 00 00 00 00 00 03"))};
    // An X on the frame channel gets no echo: text commands are not understood there. 02 80 39 03
    // has the code of a mode frame but lacks its mode bytes, and is ignored too.
    QTest::newRow("acknowledgements and unknown frames get no answer")
        << checkerConfig()
        << QList<Step>{frame(kTypeQuery, hex("02 01 33 31 00 00 00 00 00 00 03")),
                       frame(hex("02 01 06 03"), ""), frame("hello", ""), frame("X", ""),
                       frame(hex("02 80 39 03"), "")};

    // This fault covers both channels, whereas the next row silences the frames alone and leaves
    // the echo working.
    QTest::newRow("silent") << checkerConfig([](CheckerConfig& c) { c.faults.silent = true; })
                            << QList<Step>{command("X", ""), command("L", ""), frame(kTypeQuery, "")};
    QTest::newRow("silent on frames")
        << checkerConfig([](CheckerConfig& c) { c.faults.silentOnFrames = true; })
        << QList<Step>{command("X", kEcho), frame(kTypeQuery, "")};
    // A rule holds the prefix to match, the answer to give and the number of uses, with -1 for no
    // limit. It replaces the normal handling: GF1 still reads 0 after SF11, not 1. SF20 does not
    // begin with SF11 and is accepted as usual.
    QTest::newRow("rule: C to SF11 changes nothing")
        << checkerConfig([](CheckerConfig& c) {
               c.faults.answerRules = {{"SF11", "C", -1}};
           })
        << QList<Step>{command("L", "A"), command("SF11", "C"), command("GF1", "A0"), command("SF20", "A"),
                       command("SF11", "C")};
    // Since the rule takes the place of the login, no session opens: GDI is denied and the echo
    // shows no U.
    QTest::newRow("rule: D to every L") << checkerConfig([](CheckerConfig& c) {
        c.faults.answerRules = {{"L", "D", -1}};
    }) << QList<Step>{command("L", "D"), command("L", "D"), command("GDI", "D"), command("X", kEcho)};
    // Rules with the same prefix act one after the other. The first is used up after two
    // assignments, then the second takes over for good, and its empty answer means silence. The
    // last echo comes from the old address, so the checker was not moved.
    QTest::newRow("rule: C twice then silent to an assignment")
        << checkerConfig([](CheckerConfig& c) {
               c.faults.answerRules = {{"A0.36.119.40.17.3/", "C", 2}, {"A0.36.119.40.17.3/", "", -1}};
           })
        << QList<Step>{command(kAssignToSeven, "C"), command(kAssignToSeven, "C"),
                       command(kAssignToSeven, ""), command(kAssignToSeven, ""), command("X", kEcho)};
    // The rule serves one query and is spent. The next query gets the real answer with number 01,
    // so an answer given by a rule does not advance the checker's own count.
    QTest::newRow("rule on a frame") << checkerConfig([](CheckerConfig& c) {
        c.faults.answerRules = {{hex("02 80 33"), hex("02 07 33 39 00 00 00 00 00 00 03"), 1}};
    })
                                     << QList<Step>{
                                            frame(kTypeQuery, hex("02 07 33 39 00 00 00 00 00 00 03")),
                                            frame(kTypeQuery, hex("02 01 33 31 00 00 00 00 00 00 03"))};
    // One 00 fewer than the proper answer of 11 bytes; the start and the closing 03 are unchanged,
    // so the length is the only thing wrong with it.
    QTest::newRow("malformed type answer is 10 bytes long")
        << checkerConfig([](CheckerConfig& c) { c.faults.malformedTypeAnswer = true; })
        << QList<Step>{frame(kTypeQuery, hex("02 01 33 31 00 00 00 00 00 03"))};
}

void TestSimulatedLan::exchanges()
{
    QFETCH(CheckerConfig, config);
    QFETCH(QList<Step>, steps);
    SimulatedLan lan;
    QVERIFY(startLan(lan, {config}));
    ToolEnd tool(lan);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const QByteArray answer = tool.ask(step.sent, config.ip, step.channel);
        // A wrong step ends the row, as the later ones build on its state. Sent payloads are cut
        // to 20 bytes to keep the oversized ones from flooding the message. The three texts go
        // into one arg() call, so a percent sign in one is not taken for the place marker of the
        // next.
        QVERIFY2(answer == step.expected,
                 qPrintable(QStringLiteral("step %1, %2: got %3, expected %4")
                                .arg(i + 1)
                                .arg(readablePayload(step.sent.left(20)), readablePayload(answer),
                                     readablePayload(step.expected))));
        if (!answer.isEmpty())
            QCOMPARE(tool.lastSource(), lan.checkers().constFirst()->ip());
    }
}

// A checker has one session at a time, tied to the sender's address. A login from a second address
// takes it over, and the first sender is denied from then on without having logged out.
void TestSimulatedLan::sessionBelongsToOneAddress()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd first(lan);
    ToolEnd second(lan, QStringLiteral("127.0.1.200"));
    // Checked early because the test depends on the two ends having different addresses; a failed
    // bind would otherwise show up as a puzzling answer further down.
    QVERIFY(second.isBound());
    SimulatedChecker* checker = lan.checkers().constFirst();

    QCOMPARE(first.ask("L", kIp), "A");
    QCOMPARE(checker->sessionOwner(), QStringLiteral("127.0.0.1"));
    QCOMPARE(second.ask("GDI", kIp), "D");
    QCOMPARE(second.ask("L", kIp), "A");
    QCOMPARE(checker->sessionOwner(), QStringLiteral("127.0.1.200"));
    QCOMPARE(first.ask("GDI", kIp), "D");
    QCOMPARE(second.ask("GDI", kIp), "A0.0.0.1");
}

void TestSimulatedLan::repairAndRestartChangeState()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig([](CheckerConfig& c) { c.settingsError = true; })}));
    ToolEnd tool(lan);
    SimulatedChecker* checker = lan.checkers().constFirst();

    for (const char* step : {"L", "I"})
        QCOMPARE(tool.ask(step, kIp), "A");
    QVERIFY(!checker->settingsError());
    QCOMPARE(checker->restartCount(), 0);
    QCOMPARE(tool.ask("E", kIp), "");
    QCOMPARE(checker->restartCount(), 1);
    QCOMPARE(checker->sessionOwner(), QString());
    // The first E ended the session, so the second is denied and must not raise the count.
    QCOMPARE(tool.ask("E", kIp), "D");
    QCOMPARE(checker->restartCount(), 1);
}

void TestSimulatedLan::profileIsAccepted()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd tool(lan);
    const QList<QByteArray> profile = {"L",
                                       "SRM1",
                                       "SDI192.168.1.10",
                                       "SGI192.168.1.1",
                                       "SNM255.255.255.0",
                                       "STP0",
                                       "SCT255",
                                       "SRC0",
                                       "SSE0",
                                       "SPW",
                                       "SBR4",
                                       "SPN1001",
                                       "SDP1001",
                                       "SPR0",
                                       "SBB1",
                                       "SFC0",
                                       "SMD0",
                                       "SSA0",
                                       "SF11",
                                       "SF20",
                                       "SF30",
                                       "SS12",
                                       "SU11",
                                       "SU20",
                                       "SU30",
                                       "SE13",
                                       "SGI"};
    // Names the refused command on failure; the loop would otherwise not tell which one it was.
    for (const QByteArray& step : profile)
        QVERIFY2(tool.ask(step, kIp) == "A", step.constData());

    SimulatedChecker* checker = lan.checkers().constFirst();
    // The code is the two characters after S and the rest is the value: SE13 stores 3 under E1,
    // and SF11 stores 1 under F1.
    QCOMPARE(checker->setting("E1"), "3");
    QCOMPARE(checker->setting("S1"), "2");
    QCOMPARE(checker->setting("F1"), "1");
    QCOMPARE(checker->setting("CT"), "255");
    QCOMPARE(checker->setting("NM"), "255.255.255.0");
    QCOMPARE(checker->setting("GI"), "");
}

// An acknowledgement counts when its number belongs to an answer the checker has sent. Number 01
// before any answer, and 09 after answer 01, both leave the counter at 0.
void TestSimulatedLan::acknowledgementsAreCounted()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd tool(lan);
    SimulatedChecker* checker = lan.checkers().constFirst();

    QCOMPARE(tool.ask(hex("02 01 06 03"), kIp, Channel::Checker), "");
    QCOMPARE(checker->acknowledgementsReceived(), 0);
    const QByteArray typeAnswer = tool.ask(kTypeQuery, kIp, Channel::Checker);
    // Also protects the read of typeAnswer[1] below, which needs an answer that has a second byte.
    QCOMPARE(typeAnswer.size(), 11);
    QCOMPARE(tool.ask(hex("02 09 06 03"), kIp, Channel::Checker), "");
    QCOMPARE(checker->acknowledgementsReceived(), 0);
    // Copies the number from the answer just received, so the acknowledgement matches whatever the
    // checker chose.
    QCOMPARE(tool.ask(QByteArray("\x02") + typeAnswer[1] + "\x06\x03", kIp, Channel::Checker), "");
    QCOMPARE(checker->acknowledgementsReceived(), 1);
}

void TestSimulatedLan::assignmentMovesTheChecker()
{
    SimulatedLan lan;
    CheckerConfig other = checkerConfig();
    other.mac = QStringLiteral("0.36.119.40.17.4");
    other.ip = QStringLiteral("127.0.0.3");
    QVERIFY(startLan(lan, {checkerConfig(), other}));
    ToolEnd tool(lan);

    // Both checkers hear the broadcast, but just the one whose MAC is named may act. The silence
    // after the first answer shows that the other kept quiet.
    tool.broadcast(kAssignToSeven);
    const QList<QNetworkDatagram> answers = tool.collect(1);
    QVERIFY(tool.staysSilent());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0].data(), "A");
    // The A is already sent from the new address, so a tool cannot expect it from the one it knew
    // before.
    QCOMPARE(answers[0].senderAddress().toString(), QStringLiteral("127.0.0.7"));
    QCOMPARE(lan.checkerByMac(kMac)->ip(), QStringLiteral("127.0.0.7"));
    QCOMPARE(lan.checkerByMac(other.mac)->ip(), other.ip);
    // A command for a different MAC is not even recorded as received by this checker.
    QVERIFY(lan.received(other.mac, Channel::Module).isEmpty());

    QCOMPARE(tool.ask("X", QStringLiteral("127.0.0.7")), kEcho);
    QCOMPARE(tool.lastSource(), QStringLiteral("127.0.0.7"));
    QCOMPARE(tool.ask(kTypeQuery, QStringLiteral("127.0.0.7"), Channel::Checker).size(), 11);
    // Nobody holds the old address any more.
    tool.send("X", kIp);
    // send() is used above because no one is left at the old address to log the datagram: ask()
    // would wait out kPatienceMs and return its failure text.
    QVERIFY(tool.staysSilent());
}

void TestSimulatedLan::unbindableAddressMakesTheCheckerUnreachable()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd tool(lan);
    // Created before the assignment, since a spy records just the signals raised after it was set
    // up.
    QSignalSpy notes(&lan, &SimulatedLan::noted);
    SimulatedChecker* checker = lan.checkers().constFirst();

    // Not a loopback address, so it cannot be bound here; nothing is ever sent to it.
    QCOMPARE(tool.ask("A0.36.119.40.17.3//10.213.99.9", lan.broadcastAddress()), "");
    // The checker takes the new address although it cannot send from it, so its configured address
    // and its reachability have to be checked separately.
    QCOMPARE(checker->ip(), QStringLiteral("10.213.99.9"));
    QVERIFY(!lan.isReachable(checker));
    QVERIFY(std::any_of(notes.cbegin(), notes.cend(), [](const QList<QVariant>& note) {
        return note[0].toString().contains("unreachable");
    }));
    // The empty string proves the broadcast was received and left unanswered; a datagram that
    // never arrived would give ask()'s failure text.
    QCOMPARE(tool.ask("X", lan.broadcastAddress()), "");

    // Still on the wire for broadcasts, so a new address brings it back.
    QCOMPARE(tool.ask("A0.36.119.40.17.3//127.0.0.8", lan.broadcastAddress()), "A");
    QCOMPARE(tool.lastSource(), QStringLiteral("127.0.0.8"));
    QVERIFY(lan.isReachable(checker));
}

// Two checkers with different MACs share 127.0.0.2. A broadcast reaches both, while a unicast to
// the address is taken by the one added first.
void TestSimulatedLan::sharedAddress()
{
    CheckerConfig second = checkerConfig();
    second.mac = QStringLiteral("0.36.119.40.17.9");
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig(), second}));
    ToolEnd tool(lan);

    tool.broadcast("X");
    const QList<QNetworkDatagram> echoes = tool.collect(2);
    QVERIFY(tool.staysSilent());
    // The sender address cannot tell the two apart, so the MAC in the echo has to. The comparison
    // also fixes the order: the answers come in the order in which the checkers were added.
    QCOMPARE(each(echoes, sourceOf), QStringList({kIp, kIp}));
    QCOMPARE(each(echoes, macOf), QStringList({kMac, second.mac}));

    QCOMPARE(tool.ask("X", kIp), kEcho);
    QCOMPARE(tool.ask("L", kIp), "A");
    // The single X is the broadcast. The later unicast X and L went to the first checker, which is
    // why the second has no session owner either.
    QCOMPARE(lan.received(second.mac, Channel::Module), QList<QByteArray>{"X"});
    QCOMPARE(lan.checkerByMac(second.mac)->sessionOwner(), QString());
}

void TestSimulatedLan::delayedAnswer()
{
    constexpr int kDelayMs = 60;
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig([](CheckerConfig& c) { c.faults.answerDelayMs = kDelayMs; })}));
    ToolEnd tool(lan);

    QElapsedTimer clock;
    clock.start();
    tool.send("X", kIp);
    // next() waits up to 2000 ms. ask() would allow 40 ms after the reception and mistake this
    // delay of 60 ms for silence.
    const QNetworkDatagram echo = tool.next();
    QVERIFY(echo.isValid());
    // Just the lower bound is tested, because the upper one depends on how busy the machine is.
    QVERIFY2(clock.elapsed() >= kDelayMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(echo.data(), kEcho);
    QCOMPARE(echo.senderAddress().toString(), kIp);
}

void TestSimulatedLan::faultsChangeWhileRunning()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd tool(lan);
    SimulatedChecker* checker = lan.checkers().constFirst();

    // faults() gives access to the live settings, so a change applies to the next datagram without
    // a restart of the LAN.
    checker->faults().silent = true;
    QCOMPARE(tool.ask("X", kIp), "");
    checker->faults().silent = false;
    // A rule for one use: the first X gets F and the second the normal echo again.
    checker->faults().answerRules.append({"X", "F", 1});
    QCOMPARE(tool.ask("X", kIp), "F");
    QCOMPARE(tool.ask("X", kIp), kEcho);
}

void TestSimulatedLan::checkerAddedWhileRunning()
{
    SimulatedLan lan;
    // A LAN may start with no checkers at all. One that is added later must be reachable by
    // broadcast at once and answer from its own address.
    QVERIFY(startLan(lan, {}));
    ToolEnd tool(lan);
    lan.addChecker(checkerConfig());
    QCOMPARE(tool.ask("X", lan.broadcastAddress()), kEcho);
    QCOMPARE(tool.lastSource(), kIp);
}

void TestSimulatedLan::logRecordsBothDirections()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, {checkerConfig()}));
    ToolEnd tool(lan);
    QSignalSpy logged(&lan, &SimulatedLan::logged);

    QCOMPARE(tool.ask(kTypeQuery, lan.broadcastAddress(), Channel::Checker).size(), 11);
    // One entry for the query and one for the answer, with one signal for each.
    QCOMPARE(lan.log().size(), 2);
    QCOMPARE(logged.size(), 2);
    const LogEntry& in = lan.log()[0];
    const LogEntry& out = lan.log()[1];
    QCOMPARE(in.direction, LogEntry::Direction::Received);
    QCOMPARE(out.direction, LogEntry::Direction::Sent);
    // Peer and local keep their meaning in both directions: the tool is the peer even when it is
    // the receiver. Local is the checker's own address although the query went to the broadcast
    // address, a fact kept in the broadcast flag.
    for (const LogEntry& entry : lan.log()) {
        QCOMPARE(entry.channel, Channel::Checker);
        QCOMPARE(entry.checkerMac, kMac);
        QCOMPARE(entry.peer, QStringLiteral("127.0.0.1"));
        QCOMPARE(entry.local, kIp);
    }
    QVERIFY(in.broadcast);
    QCOMPARE(in.payload, kTypeQuery);
    // The tool's port is picked by the system and differs from run to run, so the line is checked
    // in two parts around it.
    QVERIFY(in.line().contains(QStringLiteral("recv checker 127.0.0.1:")));
    QVERIFY(in.line().endsWith(QStringLiteral("(broadcast) [0.36.119.40.17.3] <02 80>3<03>")));

    // A printed log keeps a module's password out of sight; the command itself stays whole in the log.
    for (const auto& [command, shown] : {std::pair<QByteArray, QByteArray>{"Ltajne", "L***"},
                                         {"L", "L"},
                                         {"SPWtajne", "SPW***"},
                                         {"SPW", "SPW"},
                                         {"A1.2.3.4.5.6/tajne/10.0.0.5", "A1.2.3.4.5.6/***/10.0.0.5"},
                                         {"A1.2.3.4.5.6//10.0.0.5", "A1.2.3.4.5.6//10.0.0.5"},
                                         {"GPW", "GPW"}})
        QCOMPARE(withoutPassword(command), shown);

    // A unicast to the broadcast socket's port that no checker takes is logged without a MAC.
    tool.ask("A1.1.1.1.1.1//127.0.0.9", lan.broadcastAddress());
    // ask() returns after the reception has been logged, and the command gets no answer, so the
    // last entry is this datagram.
    QCOMPARE(lan.log().last().checkerMac, QString());
    QCOMPARE(lan.received(kMac, Channel::Checker), QList<QByteArray>{kTypeQuery});
    lan.clearLog();
    QVERIFY(lan.log().isEmpty());
}

void TestSimulatedLan::payloadIsShownReadably_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << QByteArray("A0.0.0.1") << "A0.0.0.1";
    QTest::newRow("frame") << hex("02 80 33 03") << "<02 80>3<03>";
    QTest::newRow("empty") << QByteArray() << "(empty)";
    // Angle brackets enclose the hex bytes, so one that occurs in the text is itself written as
    // hex. Otherwise text could look like a byte.
    QTest::newRow("angle bracket") << QByteArray("a<b") << "a<3c>b";
    // The text is cut after 96 characters, and the note gives the full size of 200 bytes.
    QTest::newRow("long") << QByteArray(200, 'x') << QString(96, 'x') + "... (200 bytes)";
}

void TestSimulatedLan::payloadIsShownReadably()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, shown);
    QCOMPARE(sim::readablePayload(payload), shown);
}

void TestSimulatedLan::startFailures()
{
    SimulatedLan first;
    QVERIFY(startLan(first, {checkerConfig()}));
    QString error;

    SimulatedLan second;
    // The first LAN still holds both ports, so the second must fail and name the port in its
    // error.
    QVERIFY(
        !second.start(QStringLiteral("127.255.255.255"), first.modulePort(), first.checkerPort(), &error));
    QVERIFY2(error.contains(QString::number(first.modulePort())), qPrintable(error));
    QVERIFY(!second.isRunning());
    QVERIFY(!second.start(QStringLiteral("nonsense"), 0, 0, &error));
    QVERIFY2(error.contains("nonsense"), qPrintable(error));
    // One port cannot serve both channels, so equal numbers are refused; the two zeros used
    // elsewhere are the exception.
    QVERIFY(!second.start(QStringLiteral("127.255.255.255"), 40000, 40000, &error));
    QVERIFY2(error.contains("differ"), qPrintable(error));

    // A stopped LAN frees its ports for the next one.
    const quint16 modulePort = first.modulePort();
    const quint16 checkerPort = first.checkerPort();
    first.stop();
    // Three failed starts came before this one, so it also shows that a failed start leaves the
    // object usable.
    QVERIFY(second.start(QStringLiteral("127.255.255.255"), modulePort, checkerPort, &error));
}

void TestSimulatedLan::shopOf254AnswersOneBroadcast()
{
    SimulatedLan lan;
    QVERIFY(startLan(lan, plainShop(254)));
    ToolEnd tool(lan);

    QElapsedTimer clock;
    clock.start();
    tool.broadcast("X");
    // Ends early if no datagram comes for kPatienceMs, in which case the counts below fall short
    // of 254.
    const QList<QNetworkDatagram> echoes = tool.collect(254);
    const qint64 elapsedMs = clock.elapsed();
    const QStringList macs = each(echoes, macOf);
    // A set counts distinct values: if a checker answered twice in place of another, there would
    // be 254 datagrams but fewer MACs.
    QCOMPARE(QSet<QString>(macs.cbegin(), macs.cend()).size(), 254);
    const QStringList sources = each(echoes, sourceOf);
    QCOMPARE(QSet<QString>(sources.cbegin(), sources.cend()).size(), 254);
    // The time is reported but not judged, as it varies with the machine.
    qInfo("254 echo answers arrived in %lld ms", elapsedMs);
}

void TestSimulatedLan::programAnswersAndStopsOnSignal()
{
    QProcess program;
    program.start(
        QStringLiteral(CHECKER_SIM_PROGRAM),
        {"--count", "2", "--module-port", "0", "--checker-port", "0", "--first-address", "127.0.3.2"});
    QVERIFY(program.waitForStarted());
    static const QRegularExpression hint(QStringLiteral("--module-port (\\d+) --checker-port (\\d+)"));
    QRegularExpressionMatch match;
    QString output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The output is collected over several reads, because a single read may end in the
            // middle of the line being looked for.
            output += QString::fromLocal8Bit(program.readAllStandardOutput());
            match = hint.match(output);
            return match.hasMatch();
        },
        5000));

    // A plain socket, since a ToolEnd needs a SimulatedLan object and this one lives in another
    // process.
    QUdpSocket tool;
    QVERIFY(tool.bind(QHostAddress::LocalHost, 0));
    tool.writeDatagram("X", QHostAddress(QStringLiteral("127.0.3.3")), match.captured(1).toUShort());
    QVERIFY(QTest::qWaitFor([&] { return tool.hasPendingDatagrams(); }, ToolEnd::kPatienceMs));
    // The MAC in the echo confirms that the second checker answered and not the first.
    QVERIFY(tool.receiveDatagram().data().startsWith("A2.0.0.0.0.2/"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            output += QString::fromLocal8Bit(program.readAllStandardOutput());
            return output.contains(QStringLiteral("sent module  127.0.3.3 > 127.0.0.1:"));
        },
        ToolEnd::kPatienceMs));

#ifdef Q_OS_WIN
    // Windows has no signal that ends a console program; it can only be killed.
    program.kill();
    // Waits for the end before returning, so that the QProcess is not destroyed while the program
    // still runs.
    QVERIFY(program.waitForFinished());
    return;
#endif
    // On Unix this sends SIGTERM. A program that did not handle it would be ended by the signal
    // and reported as CrashExit, so a normal exit with code 0 proves an orderly stop.
    program.terminate();
    QVERIFY(program.waitForFinished());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestSimulatedLan::parseScenarioReadsEveryField()
{
    // The first checker has just the two required keys and shows the defaults; the second sets
    // every option to something other than its default.
    const QByteArray json = R"({"checkers": [
        {"mac": "0.36.119.40.17.3", "ip": "127.0.0.2"},
        {"mac": "0.36.119.40.17.4", "ip": "127.0.0.3", "password": "1234", "type": "2", "threeLineMode": true,
         "settingsError": true, "settings": {"DI": "192.168.1.10", "GI": ""},
         "faults": {"silent": true, "silentOnFrames": true, "answerDelayMs": 25, "malformedTypeAnswer": true,
                    "answerRules": [{"prefix": "SF11", "answer": "C", "times": 2},
                                    {"prefixHex": "02 80 33", "answerHex": "02 01 06 03"},
                                    {"prefix": "L", "answer": ""}]}}]})";
    QString error;
    const QList<CheckerConfig> configs = parseScenario(json, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(configs.size(), 2);

    const CheckerConfig& plain = configs[0];
    QCOMPARE(plain.ip, QStringLiteral("127.0.0.2"));
    QCOMPARE(plain.type, '1');
    QVERIFY(plain.password.isEmpty() && !plain.settingsError && !plain.threeLineMode &&
            plain.settings.isEmpty());
    QVERIFY(!plain.faults.silent && plain.faults.answerRules.isEmpty() && plain.faults.answerDelayMs == 0);

    const CheckerConfig& odd = configs[1];
    QCOMPARE(odd.mac, QStringLiteral("0.36.119.40.17.4"));
    QCOMPARE(odd.password, "1234");
    QCOMPARE(odd.type, '2');
    QVERIFY(odd.threeLineMode && odd.settingsError);
    // The empty GI must stay in the map, because a setting written as empty differs from one that
    // was left out.
    QCOMPARE(odd.settings, (QMap<QByteArray, QByteArray>{{"DI", "192.168.1.10"}, {"GI", ""}}));
    QVERIFY(odd.faults.silent && odd.faults.silentOnFrames && odd.faults.malformedTypeAnswer);
    QCOMPARE(odd.faults.answerDelayMs, 25);
    QCOMPARE(odd.faults.answerRules.size(), 3);
    QCOMPARE(odd.faults.answerRules[0].commandPrefix, "SF11");
    QCOMPARE(odd.faults.answerRules[0].times, 2);
    // The hex form is turned into raw bytes, so a rule can match frames that JSON text could not
    // express plainly.
    QCOMPARE(odd.faults.answerRules[1].commandPrefix, hex("02 80 33"));
    QCOMPARE(odd.faults.answerRules[1].answer, hex("02 01 06 03"));
    // This rule gives no times, which means no limit, the same as writing -1.
    QCOMPARE(odd.faults.answerRules[1].times, -1);
    // An empty answer is a valid rule and stands for silence; it must not be dropped as
    // incomplete.
    QCOMPARE(odd.faults.answerRules[2].answer, QByteArray());
}

void TestSimulatedLan::scenarioErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // Puts the fields behind a complete checker and closes the brackets, so they have to begin
    // with a comma. One wrong key is then the sole reason for the error.
    const auto one = [](const char* fields) {
        return QByteArray(R"({"checkers": [{"mac": "0.36.119.40.17.3", "ip": "127.0.0.2")") + fields + "}]}";
    };
    QTest::newRow("not JSON") << QByteArray(R"({"checkers": [)") << "offset";
    QTest::newRow("not an object") << QByteArray("[]") << "must be a JSON object";
    QTest::newRow("no checkers") << QByteArray(R"({"checkers": []})") << "lists no checker";
    // An unknown key is an error and is not skipped, so a typing mistake cannot quietly leave a
    // checker with the default type.
    QTest::newRow("misspelt key") << one(R"(, "tpye": "2")") << R"(checker 1: unknown key "tpye")";
    QTest::newRow("bad MAC") << QByteArray(R"({"checkers": [{"mac": "00:24:77", "ip": "127.0.0.2"}]})")
                             << R"("mac" must be)";
    QTest::newRow("missing address") << QByteArray(R"({"checkers": [{"mac": "0.36.119.40.17.3"}]})")
                                     << R"("ip" must be)";
    QTest::newRow("duplicate MAC") << QByteArray(R"({"checkers": [{"mac": "1.2.3.4.5.6", "ip": "127.0.0.2"},
                                                                 {"mac": "1.2.3.4.5.6", "ip": "127.0.0.3"}]})")
                                   << "checker 2: MAC 1.2.3.4.5.6 is already taken";
    // The key is valid inside "faults" but not one level above it.
    QTest::newRow("fault outside the faults") << one(R"(, "silent": true)") << R"(unknown key "silent")";
    QTest::newRow("string for a flag")
        << one(R"(, "settingsError": "yes")") << R"("settingsError" has the wrong type)";
    QTest::newRow("long type") << one(R"(, "type": "12")") << R"("type" must be one character)";
    QTest::newRow("unknown setting") << one(R"(, "settings": {"XX": "1"})") << R"(unknown setting "XX")";
    QTest::newRow("refused value") << one(R"(, "settings": {"BR": "x"})") << R"(a module refuses "x" for BR)";
    QTest::newRow("negative delay")
        << one(R"(, "faults": {"answerDelayMs": -5})")
        << R"(checker 1, faults: "answerDelayMs" must be a whole number from 0 to 600000, not -5)";
    // Converting a double of this size to int is undefined in C++, so the range must be judged
    // before the conversion.
    QTest::newRow("delay past any int") << one(R"(, "faults": {"answerDelayMs": 1e117})")
                                        << R"("answerDelayMs" must be a whole number from 0 to 600000)";
    // One more than the largest allowed delay of 600000.
    QTest::newRow("delay just past the longest")
        << one(R"(, "faults": {"answerDelayMs": 600001})") << R"("answerDelayMs" must be a whole number)";
    QTest::newRow("fractional delay") << one(R"(, "faults": {"answerDelayMs": 2.5})") << "not 2.5";
    // -1 is allowed and means no limit, so -2 is the first whole number below the range.
    QTest::newRow("times below for ever")
        << one(R"(, "faults": {"answerRules": [{"prefix": "L", "times": -2}]})")
        << R"(answer rule 1: "times" must be a whole number from -1 to 1000000, not -2)";
    QTest::newRow("times past any int")
        << one(R"(, "faults": {"answerRules": [{"prefix": "L", "times": -1e300}]})") << R"("times" must be)";
    QTest::newRow("bad hex") << one(R"(, "faults": {"answerRules": [{"prefixHex": "0g"}]})")
                             << R"(checker 1, faults, answer rule 1: "prefixHex" is not)";
    // Both keys describe the same answer, and neither is given precedence even when they agree, as
    // A and 41 do here.
    QTest::newRow("text and hex")
        << one(R"(, "faults": {"answerRules": [{"answer": "A", "answerHex": "41"}]})") << "not both";
}

void TestSimulatedLan::scenarioErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString actual;
    // An empty list is the sign of failure. The expected text is a fragment, so the rest of the
    // wording may change without breaking the rows.
    QVERIFY(parseScenario(json, &actual).isEmpty());
    QVERIFY2(actual.contains(error), qPrintable(actual));
}

void TestSimulatedLan::shippedScenarioRuns()
{
    // The macro must expand to a string literal, as it is joined to the file name at compile time.
    const QString path = QStringLiteral(SIM_SCENARIO_DIR "/shop.json");
    QString error;
    const QList<CheckerConfig> shop = loadScenario(path, &error);
    QVERIFY2(!shop.isEmpty(), qPrintable(error));

    SimulatedLan lan;
    QVERIFY(startLan(lan, shop));
    ToolEnd tool(lan);
    tool.broadcast("X");
    // Works out from the scenario which checkers echo an X: those that are not silent and have no
    // rule matching it. The expected count therefore follows the file when checkers are added to
    // it.
    const auto talks = [](const CheckerConfig& c) {
        return !c.faults.silent &&
               std::none_of(c.faults.answerRules.cbegin(), c.faults.answerRules.cend(),
                            [](const AnswerRule& r) { return QByteArray("X").startsWith(r.commandPrefix); });
    };
    const int talking = int(std::count_if(shop.cbegin(), shop.cend(), talks));
    QCOMPARE(tool.collect(talking).size(), talking);
    // One more echo would mean that a checker meant to be silent, or changed by a rule, had
    // answered normally.
    QVERIFY(tool.staysSilent());

    QVERIFY(loadScenario(path + QStringLiteral(".missing"), &error).isEmpty());
    QVERIFY2(error.contains(QStringLiteral("shop.json.missing")), qPrintable(error));
}

void TestSimulatedLan::plainShopAddresses()
{
    const QList<CheckerConfig> shop = plainShop(254);
    QCOMPARE(shop.size(), 254);
    QSet<QString> macs;
    QSet<QString> addresses;
    for (const CheckerConfig& config : shop) {
        macs.insert(config.mac);
        addresses.insert(config.ip);
        QVERIFY(QHostAddress(config.ip).isLoopback());
        // Addresses ending in 0 or 255 are left out because they can be taken for network or
        // broadcast addresses.
        QVERIFY(!config.ip.endsWith(".0") && !config.ip.endsWith(".255"));
        QCOMPARE(config.type, '1');
    }
    QCOMPARE(macs.size(), 254);
    QCOMPARE(addresses.size(), 254);
    QCOMPARE(shop.first().ip, QStringLiteral("127.0.0.2"));
    QCOMPARE(shop[252].ip, QStringLiteral("127.0.0.254"));
    QCOMPARE(shop.last().ip, QStringLiteral("127.0.1.1"));
    QCOMPARE(plainShop(2, QStringLiteral("10.213.7.10")).last().ip, QStringLiteral("10.213.7.11"));
}

void TestSimulatedLan::demoShopHasEveryKind()
{
    const QList<CheckerConfig> shop = demoShop();
    const auto has = [&](const std::function<bool(const CheckerConfig&)>& kind) {
        return std::any_of(shop.cbegin(), shop.cend(), kind);
    };
    QVERIFY(has([](const CheckerConfig& c) { return c.type == '1' && !c.settingsError; }));
    QVERIFY(has([](const CheckerConfig& c) { return c.type == '2' && c.threeLineMode; }));
    QVERIFY(has([](const CheckerConfig& c) { return c.type == '2' && !c.threeLineMode; }));
    QVERIFY(has([](const CheckerConfig& c) { return c.settingsError; }));
    QVERIFY(has([](const CheckerConfig& c) { return c.faults.silentOnFrames; }));
    // The setting error is excluded because in that state a login succeeds with any password, and
    // the checker would not show a real password check.
    QVERIFY(has([](const CheckerConfig& c) { return c.password == kDemoShopPassword && !c.settingsError; }));
    QVERIFY(has([](const CheckerConfig& c) { return c.password == kDemoShopSecondPassword; }));
    // QByteArray compares the contents, which must differ so that one password does not open both
    // kinds of checker.
    QVERIFY(QByteArray(kDemoShopPassword) != QByteArray(kDemoShopSecondPassword));
    // Switched off after the search: it answers the echo and nothing after it.
    QVERIFY(has([](const CheckerConfig& c) {
        const auto silentTo = [&](const QByteArray& command) {
            // True when a rule matches the command, answers nothing and has no limit. A rule with
            // a limited count would let the checker speak again later.
            return std::any_of(
                c.faults.answerRules.cbegin(), c.faults.answerRules.cend(), [&](const AnswerRule& rule) {
                    return command.startsWith(rule.commandPrefix) && rule.answer.isEmpty() && rule.times < 0;
                });
        };
        return !silentTo("X") && silentTo("L") && silentTo("GDI") && silentTo("A") && c.faults.silentOnFrames;
    }));
    QStringList addresses;
    for (const CheckerConfig& config : shop)
        addresses << config.ip;
    addresses.removeDuplicates();
    // Removing duplicates takes away exactly one entry, so one address is shared by two checkers
    // and the others are unique.
    QCOMPARE(addresses.size(), shop.size() - 1);
}

// Runs the tests with a QCoreApplication, which provides the event loop for sockets and timers
// without needing a display.
QTEST_GUILESS_MAIN(TestSimulatedLan)
#include "tst_sim.moc"
