// The settings profile written to a simulated module over real UDP: the exact
// datagrams and the addresses they go to, the settings the module keeps, the
// stop and go-on rules, a silent module and the restart at the end.
#include "../common/TestSupport.h"

#include "comm/TibboProtocol.h"
#include "config/ProfileWriter.h"

using sim::AnswerRule;
using Commands = QList<QByteArray>;

namespace {
const QString kMac = QStringLiteral("0.36.119.40.17.2");
const QString kOldIp = QStringLiteral("127.0.0.2");
const QString kNewIp = QStringLiteral("127.0.0.9");
const QByteArray kThreeLineFrame = QByteArray::fromHex("0280391b05aaaaaa03");
const QByteArray kTwoLineFrame = QByteArray::fromHex("0280391b0595959503");

// What a module keeps before the write, so that a setting left alone shows.
const QMap<QByteArray, QByteArray> kEarlierAddresses{
    {"DI", "10.9.9.100"}, {"GI", "10.9.9.254"}, {"NM", "255.0.0.0"}};

// The fixed part of every profile, in the order it is written, with the value each setting ends with.
const QList<QPair<QByteArray, QByteArray>> kFixedProfile{
    {"TP", "0"},    {"CT", "255"}, {"RC", "0"}, {"SE", "0"}, {"PW", ""},  {"BR", "4"}, {"PN", "1001"},
    {"DP", "1001"}, {"PR", "0"},   {"BB", "1"}, {"FC", "0"}, {"MD", "0"}, {"SA", "0"}, {"F1", "1"},
    {"F2", "0"},    {"F3", "0"},   {"S1", "2"}, {"U1", "1"}, {"U2", "0"}, {"U3", "0"}, {"E1", "3"}};

QByteArray assignment(const QString& ip)
{
    return "A" + kMac.toLatin1() + "//" + ip.toLatin1();
}

// One received datagram and where it arrived: "L @127.0.0.2", or "... @broadcast".
QString arrival(const QByteArray& payload, const QString& where)
{
    return QString::fromLatin1(payload) + QStringLiteral(" @") + where;
}

QStringList arrivals(const sim::SimulatedLan& lan, sim::LogEntry::Channel channel)
{
    QStringList out;
    for (const sim::LogEntry& entry : lan.log()) {
        if (entry.direction == sim::LogEntry::Direction::Received && entry.channel == channel &&
            entry.checkerMac == kMac)
            out << arrival(entry.payload, entry.broadcast ? QStringLiteral("broadcast") : entry.local);
    }
    return out;
}

struct Addresses {
    QString server;
    QString mask;
    QString router;
};

Commands addressCommands(const Addresses& a)
{
    Commands out;
    if (!a.server.isEmpty())
        out << "SDI" + a.server.toLatin1();
    if (!a.router.isEmpty())
        out << "SGI" + a.router.toLatin1();
    if (!a.mask.isEmpty())
        out << "SNM" + a.mask.toLatin1();
    return out;
}

// Every acknowledged command of a complete write after the login, in order.
Commands settingCommands(const Addresses& a)
{
    Commands out{"SRM1"};
    out << addressCommands(a);
    for (const auto& [code, value] : kFixedProfile)
        out << "S" + code + value;
    return out;
}

// The module's datagrams of a write: the login to the old address, the
// assignment broadcasts, everything else to the address the module ends at.
QStringList expectedArrivals(const Commands& settings, bool moved, bool restarted, int assignments = 3)
{
    QStringList out{arrival("L", kOldIp)};
    const QString ip = moved ? kNewIp : kOldIp;
    for (int i = 0; moved && i < assignments; ++i)
        out << arrival(assignment(kNewIp), QStringLiteral("broadcast"));
    for (const QByteArray& command : settings)
        out << arrival(command, ip);
    if (restarted)
        out << arrival("E", ip);
    return out;
}

// `command` tried `times` in a row where the complete write tries it once.
Commands repeated(Commands commands, const QByteArray& command, int times)
{
    const qsizetype at = commands.indexOf(command);
    for (int i = 1; i < times; ++i)
        commands.insert(at, command);
    return commands;
}

// The write as far as `command`, which is tried three times and is the last.
Commands endingAt(const Commands& commands, const QByteArray& command)
{
    return repeated(commands.mid(0, commands.indexOf(command) + 1), command, 3);
}

const Addresses kAll{QStringLiteral("10.0.0.100"), QStringLiteral("255.255.255.0"),
                     QStringLiteral("10.0.0.1")};

struct WriteFixture : LanFixture {
    sim::SimulatedChecker* checker;

    WriteFixture(char type, QList<AnswerRule> rules = {}, int replyTimeoutMs = 150)
        : LanFixture({configured(type, std::move(rules))}, replyTimeoutMs), checker(lan.checkerByMac(kMac))
    {
    }

    static sim::CheckerConfig configured(char type, QList<AnswerRule> rules)
    {
        sim::CheckerConfig c = checkerAt(2, type);
        c.settings = kEarlierAddresses;
        c.faults.answerRules = std::move(rules);
        return c;
    }

    int write(const Addresses& a, const QString& newIp, int modeIndex, bool modeCapable,
              const std::optional<QString>& newPassword = std::nullopt)
    {
        return config::WriteCheckerSettings(*engine, kOldIp, newIp, kMac, a.server, a.mask, a.router,
                                            modeIndex, modeCapable, newPassword);
    }
};
} // namespace

class TstProfileWriter : public QObject {
    Q_OBJECT
private slots:
    void writesTheProfile_data();
    void writesTheProfile();
    void failures_data();
    void failures();
    void silentModule();
    void protectedModules_data();
    void protectedModules();
};

void TstProfileWriter::writesTheProfile_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("router");
    QTest::addColumn<Commands>("addressCommands");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("modeIndex");

    const QString server = kAll.server, mask = kAll.mask, router = kAll.router;
    const QByteArray sdi = "SDI" + server.toLatin1(), sgi = "SGI" + router.toLatin1(),
                     snm = "SNM" + mask.toLatin1();
    const QString none;
    // Each address given is written, in the order server, router, mask; none other.
    QTest::newRow("all three") << server << mask << router << Commands{sdi, sgi, snm} << false << '1' << -1;
    QTest::newRow("server only") << server << none << none << Commands{sdi} << false << '1' << -1;
    QTest::newRow("mask only") << none << mask << none << Commands{snm} << false << '1' << -1;
    QTest::newRow("router only") << none << none << router << Commands{sgi} << false << '1' << -1;
    QTest::newRow("server and mask") << server << mask << none << Commands{sdi, snm} << false << '1' << -1;
    QTest::newRow("server and router")
        << server << none << router << Commands{sdi, sgi} << false << '1' << -1;
    QTest::newRow("mask and router") << none << mask << router << Commands{sgi, snm} << false << '1' << -1;
    QTest::newRow("none") << none << none << none << Commands{} << false << '1' << -1;

    QTest::newRow("new address, two-line checker")
        << server << mask << router << Commands{sdi, sgi, snm} << true << '1' << 0;
    QTest::newRow("mode-capable, three-line mode")
        << server << mask << router << Commands{sdi, sgi, snm} << false << '2' << 0;
    QTest::newRow("mode-capable, two-line mode, new address")
        << none << mask << none << Commands{snm} << true << '2' << 1;
}

void TstProfileWriter::writesTheProfile()
{
    QFETCH(QString, server);
    QFETCH(QString, mask);
    QFETCH(QString, router);
    QFETCH(Commands, addressCommands);
    QFETCH(bool, moved);
    QFETCH(char, type);
    QFETCH(int, modeIndex);
    const Addresses given{server, mask, router};
    QCOMPARE(::addressCommands(given), addressCommands);

    WriteFixture f(type);
    f.checker->setThreeLineMode(modeIndex != 0);
    QMap<QByteArray, QByteArray> expectedSettings = f.checker->settings();
    const QString ip = moved ? kNewIp : kOldIp;

    QCOMPARE(f.write(given, ip, modeIndex, type == '2'), 0);
    QTRY_COMPARE(f.checker->restartCount(), 1);

    QVERIFY(f.reporter.messages.isEmpty());
    const Commands settings = settingCommands(given);
    QCOMPARE(arrivals(f.lan, sim::LogEntry::Channel::Module), expectedArrivals(settings, moved, true));
    // One step per try: the login and every setting, each answered at once.
    QCOMPARE(f.reporter.progressSteps, 1 + settings.size());
    QCOMPARE(f.checker->ip(), ip);

    // The mode frame goes to a mode-capable checker only, at its new address.
    QStringList frames;
    if (type == '2')
        frames << arrival(modeIndex == 0 ? kThreeLineFrame : kTwoLineFrame, ip);
    QCOMPARE(arrivals(f.lan, sim::LogEntry::Channel::Checker), frames);
    if (type == '2')
        QCOMPARE(f.checker->threeLineMode(), modeIndex == 0);

    // The module keeps the profile, and whatever was not given as it was.
    for (const auto& [code, value] : kFixedProfile)
        expectedSettings.insert(code, value);
    if (!server.isEmpty())
        expectedSettings.insert("DI", server.toLatin1());
    if (!router.isEmpty())
        expectedSettings.insert("GI", router.toLatin1());
    if (!mask.isEmpty())
        expectedSettings.insert("NM", mask.toLatin1());
    expectedSettings.insert("RM", "1");
    QCOMPARE(f.checker->settings(), expectedSettings);
}

void TstProfileWriter::failures_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<int>("modeFrames"); // tries of the mode frame that reached the checker

    const Commands all = settingCommands(kAll);
    const QString badCommand = QStringLiteral("Niewłaściwa nazwa/parametr funkcji.");

    QTest::newRow("C to SF11 ends the write")
        << QList<AnswerRule>{{"SF11", "C", -1}} << false << 1 << QStringList{badCommand}
        << expectedArrivals(endingAt(all, "SF11"), false, false) << 0;
    QTest::newRow("C to SF20 changes nothing")
        << QList<AnswerRule>{{"SF20", "C", -1}} << false << 0 << QStringList{}
        << expectedArrivals(repeated(all, "SF20", 3), false, true) << 1;
    QTest::newRow("silent go-on steps")
        << QList<AnswerRule>{{"SU2", "", -1}, {"SF3", "", -1}} << false << 0 << QStringList{}
        << expectedArrivals(repeated(repeated(all, "SU20", 3), "SF30", 3), false, true) << 1;
    QTest::newRow("C then A: the second try succeeds")
        << QList<AnswerRule>{{"SS1", "C", 1}} << false << 0 << QStringList{}
        << expectedArrivals(repeated(all, "SS12", 2), false, true) << 1;
    QTest::newRow("F to the server ends before the router")
        << QList<AnswerRule>{{"SDI", "F", -1}} << true << 2 << QStringList{QStringLiteral("Błąd wewnętrzny.")}
        << expectedArrivals(endingAt(all, "SDI10.0.0.100"), true, false) << 0;
    QTest::newRow("silent routing mode") << QList<AnswerRule>{{"SRM", "", -1}} << false << 4
                                         << QStringList{QStringLiteral("Brak odpowiedzi ze sprawdzarki.")}
                                         << expectedArrivals(endingAt(all, "SRM1"), false, false) << 0;
    QTest::newRow("refused assignment writes nothing")
        << QList<AnswerRule>{{"A", "C", -1}} << true << 1 << QStringList{badCommand}
        << expectedArrivals({}, true, false) << 0;
    // A mode that was never acknowledged was never set: the save failed, and the
    // module is not restarted into a mode it does not have.
    QTest::newRow("unacknowledged mode frame fails the save")
        << QList<AnswerRule>{{QByteArray("\x02\x80\x39", 3), QByteArray(), -1}} << true << 4
        << QStringList{QStringLiteral("Brak odpowiedzi ze sprawdzarki.")}
        << expectedArrivals(all, true, false) << 1;
}

void TstProfileWriter::failures()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(bool, moved);
    QFETCH(QStringList, arrivals);
    WriteFixture f('2', rules, 50);
    const QString ip = moved ? kNewIp : kOldIp;

    QTEST(f.write(kAll, ip, 0, true), "code");
    QTEST(f.reporter.messages, "messages");
    const bool restarted = arrivals.last().startsWith(QStringLiteral("E @"));
    if (restarted)
        QTRY_COMPARE(f.checker->restartCount(), 1);
    else
        f.engine->ProcessMessagesFor(30); // a restart would have arrived by now
    QCOMPARE(::arrivals(f.lan, sim::LogEntry::Channel::Module), arrivals);
    QCOMPARE(f.checker->restartCount(), restarted ? 1 : 0);
    // The mode frame belongs to a complete write.
    QTEST(static_cast<int>(::arrivals(f.lan, sim::LogEntry::Channel::Checker).size()), "modeFrames");
}

void TstProfileWriter::silentModule()
{
    WriteFixture f('2', {{"", "", -1}}, 40);
    QCOMPARE(f.write(kAll, kNewIp, 0, true), 4);
    QCOMPARE(f.reporter.messages, QStringList{QStringLiteral("Brak odpowiedzi ze sprawdzarki.")});
    QCOMPARE(f.moduleReceived(kMac), (Commands{"L", "L", "L"}));
    QCOMPARE(f.reporter.progressSteps, 3);
    QVERIFY(f.checkerReceived(kMac).isEmpty());
    QCOMPARE(f.checker->restartCount(), 0);
}

// A module protected by a password is logged in with the run's password once
// it denies the empty one, and keeps a password after the write: its own, or
// the new one given. A module without one never sees the run's password.
void TstProfileWriter::protectedModules_data()
{
    QTest::addColumn<QByteArray>("modulePassword");
    QTest::addColumn<QString>("runPassword");
    QTest::addColumn<QString>("newPassword"); // null: none given
    QTest::addColumn<bool>("moved");
    QTest::addColumn<Commands>("before"); // what the module received before "SRM1"
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<int>("code");

    const QString none;
    const QByteArray assign = "A" + kMac.toLatin1();
    const QByteArray movedTo = "/" + kNewIp.toLatin1();
    QTest::newRow("no password anywhere")
        << QByteArray() << none << none << false << Commands{"L"} << QByteArray("SPW") << 0;
    QTest::newRow("the run's password, module without one")
        << QByteArray() << "tajne" << none << false << Commands{"L"} << QByteArray("SPW") << 0;
    QTest::newRow("protected module, the run's password")
        << QByteArray("tajne") << "tajne" << none << false << Commands{"L", "Ltajne"}
        << QByteArray("SPWtajne") << 0;
    QTest::newRow("protected module, a new password")
        << QByteArray("tajne") << "tajne"
        << "nowe1" << false << Commands{"L", "Ltajne"} << QByteArray("SPWnowe1") << 0;
    // The denied assignment does not count as one of the three tries.
    QTest::newRow("protected module moved by its MAC") << QByteArray("tajne") << "tajne" << none << true
                                                       << Commands{"L",
                                                                   "Ltajne",
                                                                   assign + "/" + movedTo,
                                                                   assign + "/tajne" + movedTo,
                                                                   assign + "/tajne" + movedTo,
                                                                   assign + "/tajne" + movedTo}
                                                       << QByteArray("SPWtajne") << 0;
    QTest::newRow("protected module, a wrong password")
        << QByteArray("tajne") << "inne" << none << false << Commands{"L", "Linne", "Linne", "Linne"}
        << QByteArray() << 3;
}

void TstProfileWriter::protectedModules()
{
    QFETCH(QByteArray, modulePassword);
    QFETCH(QString, runPassword);
    QFETCH(QString, newPassword);
    QFETCH(bool, moved);
    QFETCH(Commands, before);
    QFETCH(QByteArray, written);
    QFETCH(int, code);

    sim::CheckerConfig config = WriteFixture::configured('1', {});
    config.password = modulePassword;
    LanFixture f({config}, 150);
    f.engine->SetModulePassword(runPassword);
    const std::optional<QString> given =
        newPassword.isNull() ? std::nullopt : std::optional<QString>(newPassword);

    QCOMPARE(config::WriteCheckerSettings(*f.engine, kOldIp, moved ? kNewIp : kOldIp, kMac, kAll.server,
                                          kAll.mask, kAll.router, 0, false, given),
             code);

    const Commands received = f.moduleReceived(kMac);
    const qsizetype profile = received.indexOf("SRM1");
    QCOMPARE(received.mid(0, profile < 0 ? received.size() : profile), before);
    const auto passwordCommand = std::find_if(received.begin(), received.end(),
                                              [](const QByteArray& c) { return c.startsWith("SPW"); });
    QCOMPARE(passwordCommand == received.end() ? QByteArray() : *passwordCommand, written);
    if (code == 0) {
        QTRY_COMPARE(f.lan.checkerByMac(kMac)->restartCount(), 1);
        QCOMPARE(f.lan.checkerByMac(kMac)->settings().value("PW"), written.mid(3));
    }
}

QTEST_GUILESS_MAIN(TstProfileWriter)
#include "tst_profilewriter.moc"
