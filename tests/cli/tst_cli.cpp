// The command line against a simulated shop, in-process with its streams
// swapped for buffers: what each command prints, what it leaves in the
// checkers and the exit code a script sees. One case runs the real program.
#include "../common/TestSupport.h"
#include "app/SimulatedShop.h"
#include "cli/Cli.h"
#include "comm/TibboProtocol.h"
#include "platform/MemorySystemSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

using sim::AnswerRule;
using sim::CheckerConfig;
using sim::LogEntry;

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;

    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// A simulated shop and the command line pointed at it.
struct Shop {
    sim::SimulatedLan lan;
    int replyTimeoutMs;
    bool progress = false;
    std::function<std::unique_ptr<platform::SystemSettings>()> system;

    explicit Shop(const QList<CheckerConfig>& checkers, int replyMs = kPatientReplyMs)
        : replyTimeoutMs(replyMs)
    {
        for (const CheckerConfig& c : checkers)
            lan.addChecker(c);
        QString error;
        if (!lan.start(QStringLiteral("127.255.255.255"), 0, 0, &error))
            qFatal("simulated LAN did not start: %s", qPrintable(error));
    }

    Result run(const QStringList& arguments, std::optional<EngineSettings> settings = std::nullopt)
    {
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        cli::Environment environment;
        environment.progress = progress;
        environment.settings = settings ? *settings : fastSettings(lan, replyTimeoutMs);
        environment.systemSettings = system;
        r.code = cli::runCli(arguments, out, err, environment);
        return r;
    }

    sim::SimulatedChecker* checker(const CheckerConfig& c) const { return lan.checkerByMac(c.mac); }
    QList<QByteArray> moduleReceived(const CheckerConfig& c) const
    {
        return lan.received(c.mac, LogEntry::Channel::Module);
    }
    QList<QByteArray> checkerReceived(const CheckerConfig& c) const
    {
        return lan.received(c.mac, LogEntry::Channel::Checker);
    }
    // Every command a module took that changes something: settings, addresses, restarts.
    QList<QByteArray> changesSent() const
    {
        QList<QByteArray> changes;
        for (const LogEntry& e : lan.log()) {
            if (e.direction == LogEntry::Direction::Received && e.channel == LogEntry::Channel::Module &&
                !e.payload.isEmpty() && QByteArray("SAIE").contains(e.payload[0]))
                changes << e.payload;
        }
        return changes;
    }
};

CheckerConfig withRules(CheckerConfig c, QList<AnswerRule> rules)
{
    c.faults.answerRules = std::move(rules);
    return c;
}

CheckerConfig modeCapable(int lastOctet, bool threeLine)
{
    CheckerConfig c = checkerAt(lastOctet, '2');
    c.threeLineMode = threeLine;
    return c;
}

CheckerConfig erroneous(int lastOctet)
{
    CheckerConfig c = checkerAt(lastOctet);
    c.settingsError = true;
    return c;
}

QList<QByteArray> commandsStartingWith(const QList<QByteArray>& sent, char letter)
{
    QList<QByteArray> found;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                 [&](const QByteArray& p) { return p.startsWith(letter); });
    return found;
}

// The fixed part of the profile, as a module holds it once written.
const QList<QPair<QByteArray, QByteArray>> kFixedProfile{
    {"RM", "1"}, {"TP", "0"},    {"CT", "255"},  {"RC", "0"}, {"SE", "0"}, {"PW", ""},
    {"BR", "4"}, {"PN", "1001"}, {"DP", "1001"}, {"PR", "0"}, {"BB", "1"}, {"FC", "0"},
    {"MD", "0"}, {"SA", "0"},    {"F1", "1"},    {"F2", "0"}, {"F3", "0"}, {"S1", "2"},
    {"U1", "1"}, {"U2", "0"},    {"U3", "0"},    {"E1", "3"},
};

bool holdsFixedProfile(const sim::SimulatedChecker* checker)
{
    return std::all_of(kFixedProfile.begin(), kFixedProfile.end(), [&](const auto& setting) {
        return checker->setting(setting.first) == setting.second;
    });
}

// Splits an aligned table into its cells (cells hold no double space).
QList<QStringList> tableCells(const QStringList& lines)
{
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QList<QStringList> cells;
    for (const QString& line : lines)
        cells << line.split(gap);
    return cells;
}

// For cases where silence is part of the outcome (an address taken, a module
// restarting, a checker that does not answer frames): each silence costs one
// reply timeout, while answers on loopback come within microseconds.
constexpr int kSilenceMs = 500;

const QString kDenied = QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");

} // namespace

class TstCli : public QObject {
    Q_OBJECT
private slots:
    void scanMatchesTheSimulatedShop();
    void scanFormatsAgree_data();
    void scanFormatsAgree();
    void scanChangesNothing();
    void badUsageSendsNothing_data();
    void badUsageSendsNothing();
    void help();
    void setIp_data();
    void setIp();
    void numberMendsTheWalk();
    void numberStopsAtTheFirstFailure();
    void commandsThatNeedCheckersFindNone_data();
    void commandsThatNeedCheckersFindNone();
    void configureAllLeavesTheProfile();
    void configureAllWritesOnlyWhatIsGiven();
    void configureAllGoesOnAfterAFailure();
    void configureAllRefusedWithAnUnreachableChecker();
    void configureOne_data();
    void configureOne();
    void configureOneRefusals_data();
    void configureOneRefusals();
    void configureOneFailure();
    void repair_data();
    void repair();
    void restart_data();
    void restart();
    void restartAll();
    void detect_data();
    void detect();
    void progressOnlyWhenWanted_data();
    void progressOnlyWhenWanted();
    void socketFailureEndsWithCodeFive();
    void aWholeJobOnTheBuiltInShop();
    void theProgram();
};

void TstCli::scanMatchesTheSimulatedShop()
{
    Shop shop(sim::demoShop(), kSilenceMs);
    const Result r = shop.run({QStringLiteral("scan"), QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    const QJsonArray records = document.array();
    QCOMPARE(records.size(), shop.lan.checkers().size());

    // The list's order: descending addresses, the two sharing one address last.
    struct Expected {
        int mac;
        QString type;
        QString state;
    };
    const QList<Expected> expected{
        {7, QStringLiteral("????"), QStringLiteral("reachable")}, // silent on frames
        {6, QStringLiteral("KR/KS/KT"), QStringLiteral("settings-error")},
        {5, QStringLiteral("KTM (tryb 3-liniowy/swobodny)"), QStringLiteral("reachable")},
        {4, QStringLiteral("KTM (tryb 2-liniowy)"), QStringLiteral("reachable")},
        {3, QStringLiteral("KR/KS/KT"), QStringLiteral("reachable")},
        {2, QStringLiteral("KR/KS/KT"), QStringLiteral("reachable")},
        {1, QStringLiteral("KR/KS/KT"), QStringLiteral("reachable")},
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject record = records[i].toObject();
        QCOMPARE(record.keys(), (QStringList{"ip", "mac", "router", "server", "state", "type"}));
        const sim::SimulatedChecker* checker = shop.lan.checkerByMac(record["mac"].toString());
        QVERIFY2(checker, qPrintable(record["mac"].toString()));
        QCOMPARE(record["ip"].toString(), checker->ip());
        QCOMPARE(record["server"].toString(), QString::fromLatin1(checker->setting("DI")));
        QCOMPARE(record["router"].toString(), QString::fromLatin1(checker->setting("GI")));
        if (i < expected.size()) {
            QCOMPARE(record["mac"].toString(), QStringLiteral("2.0.0.1.0.%1").arg(expected[i].mac));
            QCOMPARE(record["type"].toString(), expected[i].type);
            QCOMPARE(record["state"].toString(), expected[i].state);
        } else {
            // The type phase stops at the first checker that is not reachable: the pair sharing an address.
            QCOMPARE(record["ip"].toString(), QStringLiteral("127.0.0.2"));
            QCOMPARE(record["type"].toString(), QString());
        }
    }
    QCOMPARE(records[expected.size()].toObject()["state"].toString(), QStringLiteral("not-reachable"));
    QVERIFY(r.err.isEmpty());
}

void TstCli::scanFormatsAgree_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("table") << QString();
    QTest::newRow("json") << "--json";
    QTest::newRow("csv") << "--csv";
}

void TstCli::scanFormatsAgree()
{
    QFETCH(QString, format);
    CheckerConfig working = checkerAt(5);
    working.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}};
    Shop shop({working, modeCapable(4, true), erroneous(3)});
    QStringList arguments{QStringLiteral("scan")};
    if (!format.isEmpty())
        arguments << format;
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, 0);

    // ip, server, router, mac, type, state
    QList<QStringList> rows;
    if (format == QLatin1String("--json")) {
        for (const QJsonValue& value : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
            const QJsonObject o = value.toObject();
            rows << QStringList{o["ip"].toString(),  o["server"].toString(), o["router"].toString(),
                                o["mac"].toString(), o["type"].toString(),   o["state"].toString()};
        }
    } else if (format == QLatin1String("--csv")) {
        QStringList lines = r.outLines();
        QCOMPARE(lines.takeFirst(), QStringLiteral("ip,server,router,mac,type,state"));
        for (const QString& line : lines)
            rows << line.split(QLatin1Char(','));
    } else {
        QStringList lines = r.outLines();
        QCOMPARE(lines.takeLast(), QStringLiteral("Sprawdzarek: 3"));
        const QList<QStringList> cells = tableCells(lines);
        QCOMPARE(cells[0], (QStringList{"IP sprawdzarki", "IP serwera", "IP routera", "MAC",
                                        "Typ sprawdzarki", "Stan"}));
        rows = cells.mid(1);
    }
    const QString mac = QStringLiteral("0.36.119.40.17.%1");
    const bool people = format.isEmpty();
    QCOMPARE(rows, (QList<QStringList>{
                       {"127.0.0.5", "192.168.1.10", "192.168.1.1", mac.arg(5), "KR/KS/KT",
                        people ? "dostępna" : "reachable"},
                       {"127.0.0.4", "0.0.0.1", "0.0.0.1", mac.arg(4), "KTM (tryb 3-liniowy/swobodny)",
                        people ? "dostępna" : "reachable"},
                       {"127.0.0.3", "0.0.0.1", "0.0.0.1", mac.arg(3), "KR/KS/KT",
                        people ? "błędne ustawienia" : "settings-error"},
                   }));
}

void TstCli::scanChangesNothing()
{
    const QList<CheckerConfig> checkers{checkerAt(3), modeCapable(2, false)};
    Shop shop(checkers);
    QCOMPARE(shop.run({QStringLiteral("scan")}).code, 0);
    for (const CheckerConfig& c : checkers) {
        QVERIFY(!shop.moduleReceived(c).isEmpty());
        QCOMPARE(shop.checker(c)->restartCount(), 0);
    }
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

void TstCli::badUsageSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << "Najpierw podaj polecenie. Pomoc: checkerconf-cli --help";
    QTest::newRow("option first") << QStringList{"--simulate", "scan"}
                                  << "Najpierw podaj polecenie. Pomoc: checkerconf-cli --help";
    QTest::newRow("unknown command") << QStringList{"format"} << "Nieznane polecenie: format";
    QTest::newRow("the old list command") << QStringList{"list"} << "Nieznane polecenie: list";
    QTest::newRow("json and csv") << QStringList{"scan", "--json", "--csv"}
                                  << "--json i --csv wykluczają się";
    QTest::newRow("argument too many")
        << QStringList{"scan", "10.0.0.1"} << "Użycie: checkerconf-cli scan [--json|--csv]";
    QTest::newRow("set-ip without address")
        << QStringList{"set-ip", "0.36.119.40.17.3"} << "Użycie: checkerconf-cli set-ip MAC ADRES";
    QTest::newRow("set-ip, MAC in hex") << QStringList{"set-ip", "00:24:77:28:11:03", "10.0.0.5"}
                                        << "Nieprawidłowy MAC: 00:24:77:28:11:03 (sześć liczb od 0 do 255 "
                                           "rozdzielonych kropkami)";
    QTest::newRow("set-ip, MAC out of range") << QStringList{"set-ip", "0.36.119.40.17.256", "10.0.0.5"}
                                              << "Nieprawidłowy MAC: 0.36.119.40.17.256 (sześć liczb od 0 do "
                                                 "255 rozdzielonych kropkami)";
    QTest::newRow("set-ip, loopback")
        << QStringList{"set-ip", "0.36.119.40.17.3", "127.0.0.1"} << "Bad price checker's IP";
    QTest::newRow("set-ip, broadcast host")
        << QStringList{"set-ip", "0.36.119.40.17.3", "192.168.1.255"} << "Bad price checker's IP";
    QTest::newRow("number, network address")
        << QStringList{"number", "192.168.1.0"} << "Błędny początkowy adres IP";
    QTest::newRow("number, not an address") << QStringList{"number", "abc"} << "Błędny początkowy adres IP";
    QTest::newRow("configure, no checker named")
        << QStringList{"configure", "--server", "10.0.0.1"} << "Podaj ADRES sprawdzarki albo --all";
    QTest::newRow("configure, both") << QStringList{"configure", "127.0.0.3", "--all", "--server", "10.0.0.1"}
                                     << "Podaj ADRES sprawdzarki albo --all";
    QTest::newRow("configure --all, a mode") << QStringList{"configure", "--all", "--mode", "2-line"}
                                             << "--mode i --new-ip dotyczą jednej sprawdzarki, nie --all";
    QTest::newRow("configure, unknown mode")
        << QStringList{"configure", "127.0.0.3", "--mode", "free"} << "--mode: 3-line albo 2-line, nie free";
    QTest::newRow("configure --all, nothing given")
        << QStringList{"configure", "--all"} << "Brak danych do zapisania";
    // Checked as the dialog checks them: mask, server, router.
    QTest::newRow("configure --all, mask first")
        << QStringList{"configure", "--all",   "--router", "x",
                       "--server",  "0.0.0.0", "--mask",   "255.255.255.255"}
        << "Błędna maska podsieci";
    QTest::newRow("configure --all, then server")
        << QStringList{"configure", "--all",   "--router", "x",
                       "--server",  "0.0.0.0", "--mask",   "255.255.255.0"}
        << "Błędny numer IP serwera sprawdzarek";
    QTest::newRow("configure --all, then router")
        << QStringList{"configure", "--all", "--router", "x", "--server", "10.0.0.1"}
        << "Błędny numer IP routera";
    QTest::newRow("repair, not an address")
        << QStringList{"repair", "checker"} << "Nieprawidłowy adres: checker";
    QTest::newRow("restart, nothing named") << QStringList{"restart"} << "Podaj ADRES sprawdzarki albo --all";
    QTest::newRow("restart, not an address")
        << QStringList{"restart", "0.0.0.0"} << "Nieprawidłowy adres: 0.0.0.0";
    QTest::newRow("port out of range")
        << QStringList{"scan", "--module-port", "70000"} << "Nieprawidłowy numer portu --module-port: 70000";
    QTest::newRow("count without a simulation")
        << QStringList{"scan", "--count", "3"} << "--scenario i --count działają tylko z --simulate";
    QTest::newRow("LAN option to detect")
        << QStringList{"detect", "--count", "3"} << "Unknown option 'count'.";
}

void TstCli::badUsageSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Shop shop({checkerAt(3)});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, cli::kExitUsage);
    QCOMPARE(r.err.trimmed(), message);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(shop.lan.log().size(), 0);
}

void TstCli::help()
{
    Shop shop({});
    const Result general = shop.run({QStringLiteral("--help")});
    QCOMPARE(general.code, 0);
    QVERIFY(general.out.startsWith(QStringLiteral("Użycie: checkerconf-cli POLECENIE [opcje]\n")));
    for (const char* command : {"scan", "set-ip MAC ADRES", "number START", "configure ADRES|--all",
                                "repair ADRES", "restart ADRES|--all", "detect [IP MASKA]"})
        QVERIFY2(general.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(command)), command);
    QVERIFY(general.out.contains(QStringLiteral("64 błędne użycie")));

    const Result configure = shop.run({QStringLiteral("configure"), QStringLiteral("--help")});
    QCOMPARE(configure.code, 0);
    QVERIFY(
        configure.out.startsWith(QStringLiteral("Użycie: checkerconf-cli configure ADRES|--all [opcje]\n")));
    for (const char* option :
         {"--all", "--server <adres>", "--mask <maska>", "--router <adres>", "--mode <tryb>",
          "--new-ip <adres>", "--quiet", "--simulate", "--broadcast <adres>"})
        QVERIFY2(configure.out.contains(QString::fromLatin1(option)), option);
    QVERIFY(!configure.out.contains(QStringLiteral("--json")));
    QCOMPARE(shop.lan.log().size(), 0);
}

void TstCli::setIp_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("moved");
    const QByteArray assignment = "A0.36.119.40.17.3";
    QTest::newRow("taken") << QList<AnswerRule>{} << 0 << QString() << true;
    QTest::newRow("refused once, then taken")
        << QList<AnswerRule>{{assignment, "C", 1}} << 0 << QString() << true;
    QTest::newRow("refused every time")
        << QList<AnswerRule>{{assignment, "C", -1}} << 1 << tibbo::ErrorText(1) << false;
    QTest::newRow("denied every time") << QList<AnswerRule>{{assignment, "D", -1}} << 3 << kDenied << false;
}

void TstCli::setIp()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, moved);
    const CheckerConfig c = withRules(checkerAt(3), rules);
    Shop shop({c, checkerAt(4)}, kSilenceMs);
    const Result r = shop.run({QStringLiteral("set-ip"), c.mac, QStringLiteral("10.1.1.5")});
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed(), message);
    QCOMPARE(shop.checker(c)->ip(), moved ? QStringLiteral("10.1.1.5") : c.ip);
    QCOMPARE(shop.checker(checkerAt(4))->ip(), checkerAt(4).ip);
    const QList<QStringList> cells = tableCells(r.outLines());
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[1], (QStringList{c.mac, "-", "10.1.1.5", code == 0 ? "OK" : message}));
    // Only the assignment goes out, by broadcast: no search, no login.
    for (const LogEntry& e : shop.lan.log()) {
        if (e.direction == LogEntry::Direction::Received)
            QVERIFY2(e.broadcast && e.payload.startsWith("A" + c.mac.toLatin1() + "//10.1.1.5"),
                     e.payload.constData());
    }
}

void TstCli::numberMendsTheWalk()
{
    const QList<CheckerConfig> checkers{checkerAt(4), checkerAt(3), checkerAt(2)};
    Shop shop(checkers, kSilenceMs);
    const Result r = shop.run({QStringLiteral("number"), QStringLiteral("192.168.1.253")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    // In the list's order, past the subnet's broadcast and network addresses.
    const QStringList given{"192.168.1.253", "192.168.1.254", "192.168.1.1"};
    QList<QStringList> expected{{"MAC", "Stary IP", "Nowy IP", "Wynik"}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(shop.checker(checkers[i])->ip(), given[i]);
        expected << QStringList{checkers[i].mac, checkers[i].ip, given[i], "OK"};
    }
    QCOMPARE(tableCells(r.outLines()), expected);
}

void TstCli::numberStopsAtTheFirstFailure()
{
    const CheckerConfig first = checkerAt(4);
    const CheckerConfig denying = withRules(checkerAt(3), {{"A" + checkerAt(3).mac.toLatin1(), "D", -1}});
    const CheckerConfig last = checkerAt(2);
    Shop shop({first, denying, last}, kSilenceMs);
    const Result r = shop.run({QStringLiteral("number"), QStringLiteral("10.1.1.1")});
    QCOMPARE(r.code, tibbo::kAccessDenied);
    QCOMPARE(r.err.trimmed(), kDenied);
    QCOMPARE(shop.checker(first)->ip(), QStringLiteral("10.1.1.1"));
    QCOMPARE(shop.checker(denying)->ip(), denying.ip);
    QCOMPARE(shop.checker(last)->ip(), last.ip);
    QCOMPARE(tableCells(r.outLines()).mid(1),
             (QList<QStringList>{{first.mac, first.ip, "10.1.1.1", "OK"},
                                 {denying.mac, denying.ip, "10.1.1.2", kDenied}}));
}

void TstCli::commandsThatNeedCheckersFindNone_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("number") << QStringList{"number", "10.1.1.1"};
    QTest::newRow("configure --all") << QStringList{"configure", "--all", "--server", "10.0.0.1"};
    QTest::newRow("restart --all") << QStringList{"restart", "--all"};
}

void TstCli::commandsThatNeedCheckersFindNone()
{
    QFETCH(QStringList, arguments);
    Shop shop({});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, tibbo::kNoAnswer);
    QCOMPARE(r.err.trimmed(), QStringLiteral("Nie znaleziono żadnej sprawdzarki."));
    QVERIFY(r.out.isEmpty());
}

void TstCli::configureAllLeavesTheProfile()
{
    const QList<CheckerConfig> checkers{checkerAt(4), modeCapable(3, true), checkerAt(2)};
    Shop shop(checkers);
    const Result r =
        shop.run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                  QStringLiteral("192.168.1.10"), QStringLiteral("--mask"), QStringLiteral("255.255.255.0"),
                  QStringLiteral("--router"), QStringLiteral("192.168.1.1")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    QList<QStringList> expected{{"IP sprawdzarki", "MAC", "Wynik"}};
    for (const CheckerConfig& c : checkers) {
        const sim::SimulatedChecker* checker = shop.checker(c);
        QCOMPARE(checker->setting("DI"), QByteArray("192.168.1.10"));
        QCOMPARE(checker->setting("NM"), QByteArray("255.255.255.0"));
        QCOMPARE(checker->setting("GI"), QByteArray("192.168.1.1"));
        QVERIFY(holdsFixedProfile(checker));
        QTRY_COMPARE(checker->restartCount(), 1);
        // No mode for a whole shop: the checkers hear only the search's type query and its acknowledgement.
        QCOMPARE(shop.checkerReceived(c).size(), 2);
        expected << QStringList{c.ip, c.mac, "OK"};
    }
    QVERIFY(shop.checker(checkers[1])->threeLineMode());
    QCOMPARE(tableCells(r.outLines()), expected);
}

void TstCli::configureAllWritesOnlyWhatIsGiven()
{
    CheckerConfig c = checkerAt(3);
    c.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}};
    Shop shop({c});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--mask"),
                               QStringLiteral("255.255.0.0")});
    QCOMPARE(r.code, 0);
    const QList<QByteArray> sets = commandsStartingWith(shop.moduleReceived(c), 'S');
    QVERIFY(sets.contains("SNM255.255.0.0"));
    for (const QByteArray& command : sets)
        QVERIFY2(!command.startsWith("SDI") && !command.startsWith("SGI"), command.constData());
    QCOMPARE(shop.checker(c)->setting("DI"), QByteArray("192.168.1.10"));
    QCOMPARE(shop.checker(c)->setting("GI"), QByteArray("192.168.1.1"));
    QVERIFY(holdsFixedProfile(shop.checker(c)));
}

void TstCli::configureAllGoesOnAfterAFailure()
{
    const CheckerConfig refusing = withRules(checkerAt(4), {{"SBR", "C", -1}});
    const CheckerConfig fine = checkerAt(3);
    Shop shop({refusing, fine});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"),
                               QStringLiteral("--server"), QStringLiteral("192.168.1.10")});
    QCOMPARE(r.code, tibbo::kBadCommand);
    QCOMPARE(r.err.trimmed(), tibbo::ErrorText(tibbo::kBadCommand));
    // Three tries of the refused setting, then nothing more to that checker; the next one is written whole.
    const QList<QByteArray> toRefusing = shop.moduleReceived(refusing);
    QCOMPARE(toRefusing.count("SBR4"), 3);
    QVERIFY(!toRefusing.contains("SPN1001"));
    QCOMPARE(shop.checker(refusing)->restartCount(), 0);
    QVERIFY(holdsFixedProfile(shop.checker(fine)));
    QTRY_COMPARE(shop.checker(fine)->restartCount(), 1);
    QCOMPARE(
        tableCells(r.outLines()).mid(1),
        (QList<QStringList>{{refusing.ip, refusing.mac, tibbo::ErrorText(1)}, {fine.ip, fine.mac, "OK"}}));
}

void TstCli::configureAllRefusedWithAnUnreachableChecker()
{
    // Two checkers at one address: the window refuses a save to all of them then.
    CheckerConfig twin = checkerAt(3);
    twin.mac = QStringLiteral("0.36.119.40.18.3");
    Shop shop({checkerAt(4), checkerAt(3), twin});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"),
                               QStringLiteral("--server"), QStringLiteral("192.168.1.10")});
    QCOMPARE(r.code, tibbo::kNoAnswer);
    QCOMPARE(r.err.trimmed(),
             QStringLiteral("Funkcja niedostępna ponieważ nie wszystkie sprawdzarki mają prawidłowe IP."));
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

void TstCli::configureOne_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("ip"); // where the checker ends up
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QByteArray>("router");
    QTest::addColumn<bool>("threeLine");
    QTest::newRow("everything given") << QStringList{"--server", "10.0.0.1",   "--mask", "255.0.0.0",
                                                     "--router", "10.0.0.254", "--mode", "2-line"}
                                      << "127.0.0.3" << QByteArray("10.0.0.1") << QByteArray("255.0.0.0")
                                      << QByteArray("10.0.0.254") << false;
    // What is not given is written back as the checker has it, the mode too.
    QTest::newRow("nothing given") << QStringList{} << "127.0.0.3" << QByteArray("192.168.1.10")
                                   << QByteArray("255.255.255.0") << QByteArray("192.168.1.1") << true;
    QTest::newRow("a new address") << QStringList{"--new-ip", "127.0.0.9", "--server", "10.0.0.1"}
                                   << "127.0.0.9" << QByteArray("10.0.0.1") << QByteArray("255.255.255.0")
                                   << QByteArray("192.168.1.1") << true;
}

void TstCli::configureOne()
{
    QFETCH(QStringList, options);
    QFETCH(QString, ip);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, mask);
    QFETCH(QByteArray, router);
    QFETCH(bool, threeLine);
    CheckerConfig c = modeCapable(3, true);
    c.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}, {"NM", "255.255.255.0"}};
    const CheckerConfig other = checkerAt(4);
    Shop shop({c, other});
    const Result r =
        shop.run(QStringList{QStringLiteral("configure"), QStringLiteral("127.0.0.3")} + options);
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    const sim::SimulatedChecker* checker = shop.checker(c);
    QCOMPARE(checker->ip(), ip);
    QCOMPARE(checker->setting("DI"), server);
    QCOMPARE(checker->setting("NM"), mask);
    QCOMPARE(checker->setting("GI"), router);
    QCOMPARE(checker->threeLineMode(), threeLine);
    QVERIFY(holdsFixedProfile(checker));
    QTRY_COMPARE(checker->restartCount(), 1);
    QCOMPARE(shop.checker(other)->restartCount(), 0);
    QCOMPARE(commandsStartingWith(shop.moduleReceived(other), 'S'), QList<QByteArray>());
    QCOMPARE(tableCells(r.outLines()),
             (QList<QStringList>{{"IP sprawdzarki", "MAC", "Wynik"}, {ip, c.mac, "OK"}}));
}

void TstCli::configureOneRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QStringList full{"--server", "10.0.0.1", "--mask", "255.0.0.0", "--router", "10.0.0.254"};
    QTest::newRow("not in the list") << QStringList{"configure", "127.0.0.99"} + full << 4
                                     << "127.0.0.99: Brak odpowiedzi ze sprawdzarki.";
    QTest::newRow("settings erroneous")
        << QStringList{"configure", "127.0.0.5"} + full << 2
        << "127.0.0.5: niektóre z ustawień są błędne; najpierw: checkerconf-cli "
           "repair 127.0.0.5";
    // In the dialog's order: the checker's address, mask, router, server.
    QTest::newRow("new address") << QStringList{"configure", "127.0.0.3", "--new-ip",
                                                "0.0.0.0",   "--mask",    "x"}
                                 << 64 << "Błędny numer IP sprawdzarki";
    QTest::newRow("mask") << QStringList{"configure", "127.0.0.3", "--mask", "0.0.0.0", "--router", "x"} << 64
                          << "Błędna maska podsieci";
    QTest::newRow("router") << QStringList{"configure", "127.0.0.3", "--router", "x", "--server", "x"} << 64
                            << "Błędny numer IP routera";
    // The checker has no server yet: its factory 0.0.0.1 passes, an empty one would not.
    QTest::newRow("server") << QStringList{"configure", "127.0.0.3", "--server", "255.255.255.255"} << 64
                            << "Błędny numer IP serwera sprawdzarek";
}

void TstCli::configureOneRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    CheckerConfig c = checkerAt(3);
    c.settings = {{"NM", "255.255.255.0"}};
    Shop shop({c, erroneous(5)});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed(), message);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

void TstCli::configureOneFailure()
{
    // Denied only after the search has logged in.
    const CheckerConfig c = withRules(checkerAt(3), {{"SRM", "D", -1}});
    Shop shop({c});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("127.0.0.3"),
                               QStringLiteral("--mask"), QStringLiteral("255.255.255.0")});
    QCOMPARE(r.code, tibbo::kAccessDenied);
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{kDenied, QStringLiteral("Parametry sprawdzarki nie zostały zapisane prawidłowo")}));
    QCOMPARE(tableCells(r.outLines()).value(1), (QStringList{c.ip, c.mac, kDenied}));
    QCOMPARE(shop.checker(c)->restartCount(), 0);
}

void TstCli::repair_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("sent");
    const QList<QByteArray> all{"L", "I", "E"};
    QTest::newRow("repaired") << QList<AnswerRule>{} << false << 0 << all;
    QTest::newRow("login denied") << QList<AnswerRule>{{"L", "D", -1}} << false << 3
                                  << QList<QByteArray>{"L"};
    QTest::newRow("restore failed") << QList<AnswerRule>{{"I", "F", -1}} << false << 2
                                    << QList<QByteArray>{"L", "I"};
    QTest::newRow("silent") << QList<AnswerRule>{} << true << 4 << QList<QByteArray>{"L"};
}

void TstCli::repair()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, sent);
    CheckerConfig c = withRules(erroneous(3), rules);
    c.faults.silent = silent;
    Shop shop({c}, kSilenceMs);
    const Result r = shop.run({QStringLiteral("repair"), c.ip});
    QCOMPARE(r.code, code);
    // Once each, and nothing else: no search.
    QCOMPARE(shop.moduleReceived(c), sent);
    QCOMPARE(shop.checker(c)->settingsError(), code != 0);
    if (code == 0) {
        QVERIFY(r.err.isEmpty());
        QCOMPARE(tableCells(r.outLines()), (QList<QStringList>{{"IP sprawdzarki", "Wynik"}, {c.ip, "OK"}}));
    } else {
        QCOMPARE(r.err.trimmed(), c.ip + QStringLiteral(": ") + tibbo::ErrorText(code));
        QVERIFY(r.out.isEmpty());
    }
}

void TstCli::restart_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::newRow("restarted") << false << 0 << QList<QByteArray>{"L", "E"};
    // Refused outside a session, so not sent without one.
    QTest::newRow("silent") << true << 4 << QList<QByteArray>{"L", "L", "L"};
}

void TstCli::restart()
{
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, sent);
    CheckerConfig c = checkerAt(3);
    c.faults.silent = silent;
    Shop shop({c, checkerAt(4)}, silent ? kSilenceMs : kPatientReplyMs);
    const Result r = shop.run({QStringLiteral("restart"), c.ip});
    QCOMPARE(r.code, code);
    // The restart is not waited for: the module takes it once the event loop runs again.
    QTRY_COMPARE(shop.moduleReceived(c), sent);
    QCOMPARE(shop.checker(c)->restartCount(), silent ? 0 : 1);
    QCOMPARE(shop.moduleReceived(checkerAt(4)), QList<QByteArray>());
    if (silent)
        QCOMPARE(r.err.trimmed(), c.ip + QStringLiteral(": Brak odpowiedzi ze sprawdzarki."));
    else
        QCOMPARE(tableCells(r.outLines()).value(1), (QStringList{c.ip, "-", "OK"}));
}

void TstCli::restartAll()
{
    const QList<CheckerConfig> checkers{checkerAt(4), checkerAt(3), erroneous(2)};
    Shop shop(checkers);
    const Result r = shop.run({QStringLiteral("restart"), QStringLiteral("--all")});
    QCOMPARE(r.code, 0);
    QList<QStringList> expected{{"IP sprawdzarki", "MAC", "Wynik"}};
    for (const CheckerConfig& c : checkers) {
        QTRY_COMPARE(shop.checker(c)->restartCount(), 1);
        QCOMPARE(shop.moduleReceived(c).last(), QByteArray("E"));
        expected << QStringList{c.ip, c.mac, "OK"};
    }
    QCOMPARE(tableCells(r.outLines()), expected);
}

void TstCli::detect_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("platformId");
    QTest::addColumn<QString>("hostAddress");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QStringList>>("out");
    QTest::addColumn<QStringList>("err");
    const int nt = static_cast<int>(platform::kPlatformNt);
    const QStringList noMask{"Maska podsieci nie została wykryta.", "Należy wpisać je ręcznie."};
    QTest::newRow("given") << QStringList{"192.168.1.5", "255.255.255.0"} << nt << "10.0.0.5" << 0
                           << QList<QStringList>{{"Adres IP:", "192.168.1.5", "parametry polecenia"},
                                                 {"Maska podsieci:", "255.255.255.0", "parametry polecenia"}}
                           << QStringList{};
    QTest::newRow("given address refused")
        << QStringList{"192.168.1.0", "255.255.255.0"} << nt << "10.0.0.5" << 69
        << QList<QStringList>{{"Adres IP:", "10.0.0.5", "adres nazwy tego komputera"},
                              {"Maska podsieci:", "-", "nie wykryto"}}
        << QStringList{"IP komputera (192.168.1.0) poza zakresem"} + noMask;
    QTest::newRow("nothing found") << QStringList{} << 0 << QString() << 69
                                   << QList<QStringList>{{"Adres IP:", "-", "nie wykryto"},
                                                         {"Maska podsieci:", "-", "nie wykryto"}}
                                   << QStringList{"Adres IP nie został wykryty.",
                                                  "Maska podsieci nie została wykryta.",
                                                  "Należy wpisać je ręcznie."};
}

void TstCli::detect()
{
    QFETCH(QStringList, parameters);
    QFETCH(int, platformId);
    QFETCH(QString, hostAddress);
    QFETCH(int, code);
    QFETCH(QList<QStringList>, out);
    QFETCH(QStringList, err);
    Shop shop({});
    shop.system = [=] {
        auto system = std::make_unique<platform::MemorySystemSettings>();
        system->setVersion({static_cast<unsigned long>(platformId), 5, 1});
        if (!hostAddress.isEmpty())
            system->setHostAddress("", hostAddress.toStdString());
        return system;
    };
    const Result r = shop.run(QStringList{QStringLiteral("detect")} + parameters);
    QCOMPARE(r.code, code);
    QCOMPARE(tableCells(r.outLines()), out);
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), err);
}

void TstCli::progressOnlyWhenWanted_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("shown");
    QTest::newRow("terminal") << true << false << true;
    QTest::newRow("terminal, --quiet") << true << true << false;
    QTest::newRow("not a terminal") << false << false << false;
}

void TstCli::progressOnlyWhenWanted()
{
    QFETCH(bool, terminal);
    QFETCH(bool, quiet);
    QFETCH(bool, shown);
    Shop shop({checkerAt(3), checkerAt(2)});
    shop.progress = terminal;
    QStringList arguments{QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                          QStringLiteral("10.0.0.1")};
    if (quiet)
        arguments << QStringLiteral("--quiet");
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, 0);
    if (!shown) {
        QVERIFY(r.err.isEmpty());
        return;
    }
    // The search, then each checker with a dot per command try: 24 commands, one try each.
    const QString dots(24, QLatin1Char('.'));
    QCOMPARE(r.err,
             QStringLiteral("Wyszukiwanie sprawdzarek…\n[1/2] 127.0.0.3 %1\n[2/2] 127.0.0.2 %1\n").arg(dots));
    QCOMPARE(tableCells(r.outLines()).size(), 3);
}

void TstCli::socketFailureEndsWithCodeFive()
{
    Shop shop({checkerAt(3)});
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
    EngineSettings settings = fastSettings(shop.lan);
    settings.localCommandPort = holder.localPort();
    const Result r = shop.run({QStringLiteral("scan")}, settings);
    QCOMPARE(r.code, tibbo::kFrameNotSent);
    QVERIFY2(r.err.startsWith(QStringLiteral("UWAGA: ")), qPrintable(r.err));
    QVERIFY(!r.err.contains(QLatin1Char('\r')));
    QVERIFY(r.out.isEmpty());
}

// A technician's whole job on the shop built into the program, one command
// after another as from a terminal: the checkers keep what each command did,
// and the last list shows every one at its new address with its new settings.
void TstCli::aWholeJobOnTheBuiltInShop()
{
    SimulatedShop shop(sim::demoShop(SimulatedShop::kFirstChecker));
    QString error;
    QVERIFY2(shop.start(&error), qPrintable(error));
    const auto run = [&shop](const QStringList& arguments) {
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        cli::Environment environment;
        environment.settings = shop.settings(fastTiming(kSilenceMs));
        r.code = cli::runCli(arguments, out, err, environment);
        return r;
    };
    const auto list = [&run] {
        const Result r = run({QStringLiteral("scan"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    };
    const auto checker = [&shop](int number) {
        return shop.lan().checkerByMac(QStringLiteral("2.0.0.1.0.%1").arg(number));
    };

    const Result detected = run({QStringLiteral("detect"), QStringLiteral("--simulate")});
    QCOMPARE(detected.code, 0);
    QVERIFY2(detected.out.contains(QStringLiteral("192.168.1.2")) &&
                 detected.out.contains(QStringLiteral("255.255.255.0")),
             qPrintable(detected.out));

    QJsonArray records = list();
    QCOMPARE(records.size(), 9);
    for (const QJsonValue& record : records)
        QVERIFY(record[QStringLiteral("ip")].toString().startsWith(QStringLiteral("192.168.1.")));

    QCOMPARE(
        run({QStringLiteral("set-ip"), QStringLiteral("2.0.0.1.0.3"), QStringLiteral("192.168.1.50")}).code,
        0);
    QCOMPARE(checker(3)->ip(), QStringLiteral("192.168.1.50"));
    records = list();
    const auto moved = std::find_if(records.begin(), records.end(), [](const QJsonValue& record) {
        return record[QStringLiteral("mac")].toString() == QStringLiteral("2.0.0.1.0.3");
    });
    QVERIFY(moved != records.end());
    QCOMPARE((*moved)[QStringLiteral("ip")].toString(), QStringLiteral("192.168.1.50"));
    QCOMPARE((*moved)[QStringLiteral("state")].toString(), QStringLiteral("reachable"));

    QCOMPARE(run({QStringLiteral("number"), QStringLiteral("192.168.1.100")}).code, 0);
    QCOMPARE(run({QStringLiteral("repair"), checker(6)->ip()}).code, 0);
    QVERIFY(!checker(6)->settingsError());
    QCOMPARE(run({QStringLiteral("configure"), checker(5)->ip(), QStringLiteral("--mode"),
                  QStringLiteral("2-line"), QStringLiteral("--server"), QStringLiteral("192.168.1.9"),
                  QStringLiteral("--mask"), SimulatedShop::kMask, QStringLiteral("--router"),
                  SimulatedShop::kRouter})
                 .code,
             0);
    QVERIFY(!checker(5)->threeLineMode());
    QCOMPARE(checker(5)->setting("DI"), QByteArray("192.168.1.9"));
    QCOMPARE(run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                  QStringLiteral("192.168.1.10"), QStringLiteral("--mask"), QStringLiteral("255.255.255.0"),
                  QStringLiteral("--router"), QStringLiteral("192.168.1.1")})
                 .code,
             0);

    records = list();
    QCOMPARE(records.size(), 9);
    QSet<QString> addresses;
    for (const QJsonValue& record : records) {
        const sim::SimulatedChecker* listed =
            shop.lan().checkerByMac(record[QStringLiteral("mac")].toString());
        QVERIFY(listed);
        QCOMPARE(record[QStringLiteral("ip")].toString(), listed->ip());
        QCOMPARE(record[QStringLiteral("server")].toString(), QStringLiteral("192.168.1.10"));
        QCOMPARE(record[QStringLiteral("router")].toString(), QStringLiteral("192.168.1.1"));
        QCOMPARE(record[QStringLiteral("state")].toString(), QStringLiteral("reachable"));
        QCOMPARE(listed->setting("NM"), QByteArray("255.255.255.0"));
        addresses << listed->ip();
    }
    QSet<QString> numbered;
    for (int host = 100; host <= 108; ++host)
        numbered << QStringLiteral("192.168.1.%1").arg(host);
    QCOMPARE(addresses, numbered);
    const auto mode = std::find_if(records.begin(), records.end(), [](const QJsonValue& record) {
        return record[QStringLiteral("mac")].toString() == QStringLiteral("2.0.0.1.0.5");
    });
    QCOMPARE((*mode)[QStringLiteral("type")].toString(), QStringLiteral("KTM (tryb 2-liniowy)"));
}

void TstCli::theProgram()
{
    QProcess process;
    // Text: Windows ends the program's lines with CR LF, read here as LF.
    process.start(QStringLiteral(CHECKERCONF_CLI),
                  {QStringLiteral("scan"), QStringLiteral("--simulate"), QStringLiteral("--count"),
                   QStringLiteral("3")},
                  QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[1].startsWith(QStringLiteral("192.168.1.22")));
    QCOMPARE(lines[4], QStringLiteral("Sprawdzarek: 3"));
    // Not a terminal: no progress, and nothing went wrong.
    QCOMPARE(process.readAllStandardError(), QByteArray());

    process.start(QStringLiteral(CHECKERCONF_CLI), {QStringLiteral("list")},
                  QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), cli::kExitUsage);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
             QStringLiteral("Nieznane polecenie: list"));
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
