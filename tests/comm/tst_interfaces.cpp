// Discovery on a technician's laptop: several interfaces, or a shop LAN without
// a gateway. Each case builds its own network namespaces (so the test needs
// root): a tool namespace with a veth "shopN" into each LAN namespace, where
// the checker-sim program plays two checkers with the real ports and listens
// to 255.255.255.255. LAN N is 10.214.N.0/24: the tool at .1, the checkers at
// .10 and .11, and .20 free for a checker to move to. Nothing sent there
// leaves this machine. A case may put one more checker on LAN 1's cable that
// is still addressed for another network, out of the tool's reach.
//
// The engine runs in this process. A network namespace belongs to each thread,
// not to the process: the test's main thread moves into the tool namespace
// with setns(2) before it creates the engine and moves back afterwards, so the
// engine's sockets and its question about the interfaces (a netlink socket
// Qt opens on the asking thread) see the tool's side alone. The engine and its
// event loop run on that thread only; no other thread of the test touches the
// network.
#include "../common/TestSupport.h"

#include "cli/Cli.h"
#include "config/AddressAssignment.h"

#include <QDir>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("cc-broadcast-");
constexpr int kCheckersPerLan = 2;
constexpr int kSimStartMs = 10000;

const QString kUnreachableWarning =
    QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\rNumer błędu: 10051\r"
                   "Opis błędu:  Błąd wysyłania: Sieć jest nieosiągalna\r"
                   "Sprawdź czy komputer posiada stały adres IP\ri czy lokalna sieć komputerowa jest "
                   "dostępna\r(połączenie lokalne jest włączone).");

bool runIp(const QStringList& arguments, QString* error = nullptr)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    const bool ok = ip.waitForFinished() && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    if (!ok && error) {
        *error = QStringLiteral("ip %1: %2")
                     .arg(arguments.join(QChar(u' ')),
                          QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
    }
    return ok;
}

QString checkerIp(int lan, int n)
{
    return QStringLiteral("10.214.%1.%2").arg(lan).arg(10 + n);
}

// A checker on LAN 1's cable still addressed for another network.
const QString kForeignIp = QStringLiteral("10.20.30.40");
const QString kForeignMac = QStringLiteral("0.36.119.40.1.40");

QString checkerMac(int lan, int n)
{
    return QStringLiteral("0.36.119.40.%1.%2").arg(lan).arg(10 + n);
}

QStringList checkersOf(QList<int> lans)
{
    QStringList ips;
    for (const int lan : lans) {
        for (int n = 0; n < kCheckersPerLan; ++n)
            ips << checkerIp(lan, n);
    }
    return ips;
}

// The calling thread in a named network namespace for the object's lifetime.
class EnteredNamespace {
public:
    explicit EnteredNamespace(const QString& name)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target =
            ::open(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~EnteredNamespace()
    {
        // Every later test would run on the wrong side.
        if (m_entered && ::setns(m_home, CLONE_NEWNET) != 0)
            qFatal("cannot return to the test's own network namespace");
        if (m_home >= 0)
            ::close(m_home);
    }
    EnteredNamespace(const EnteredNamespace&) = delete;
    EnteredNamespace& operator=(const EnteredNamespace&) = delete;

    bool entered() const { return m_entered; }

private:
    int m_home = -1;
    bool m_entered = false;
};

// The namespaces of one case, named after this process and a counter so that
// runs side by side never meet; all removed again by the destructor, also when
// a check failed half-way.
class NamespaceShop {
public:
    NamespaceShop(int lans, bool defaultRoute, bool foreignChecker = false)
        : m_number(++s_count), m_foreignChecker(foreignChecker)
    {
        if (!build(lans, defaultRoute))
            return;
        for (int lan = 1; lan <= lans; ++lan) {
            if (!startSimulator(lan))
                return;
        }
        m_ready = true;
    }

    ~NamespaceShop()
    {
        for (QProcess* sim : std::as_const(m_sims)) {
            sim->terminate();
            if (!sim->waitForFinished(5000)) {
                sim->kill();
                sim->waitForFinished();
            }
        }
        qDeleteAll(m_sims);
        for (const QString& name : std::as_const(m_namespaces))
            runIp({"netns", "delete", name});
    }

    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    QString toolNamespace() const { return name(QStringLiteral("tool")); }
    QString lanNamespace(int lan) const { return name(QStringLiteral("lan%1").arg(lan)); }

    // How many echo requests the checker took as broadcasts since the last forget().
    int echoBroadcastsTaken(int lan, const QString& mac)
    {
        QProcess* sim = m_sims.value(lan - 1);
        if (!sim)
            return 0;
        m_output[lan - 1] += QString::fromLocal8Bit(sim->readAllStandardOutput());
        const QString taken = QStringLiteral("(broadcast) [%1] X").arg(mac);
        const QStringList lines = m_output[lan - 1].split(QChar(u'\n'));
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const QString& line) { return line.endsWith(taken); }));
    }
    void forget()
    {
        for (int i = 0; i < m_sims.size(); ++i) {
            m_sims[i]->readAllStandardOutput();
            m_output[i].clear();
        }
    }

private:
    QString name(const QString& role) const
    {
        return QStringLiteral("%1%2-%3-%4")
            .arg(kPrefix)
            .arg(QCoreApplication::applicationPid())
            .arg(m_number)
            .arg(role);
    }

    bool addNamespace(const QString& name)
    {
        if (!runIp({"netns", "add", name}, &m_error))
            return false;
        m_namespaces << name;
        return true;
    }

    bool build(int lans, bool defaultRoute)
    {
        const QString tool = toolNamespace();
        if (!addNamespace(tool) || !runIp({"-n", tool, "link", "set", "lo", "up"}, &m_error))
            return false;
        for (int lan = 1; lan <= lans; ++lan) {
            const QString lanNs = lanNamespace(lan);
            const QString shop = QStringLiteral("shop%1").arg(lan);
            const QString subnet = QStringLiteral("10.214.%1.").arg(lan);
            if (!addNamespace(lanNs) ||
                !runIp({"link", "add", shop, "netns", tool, "type", "veth", "peer", "name", "tool0", "netns",
                        lanNs},
                       &m_error) ||
                !runIp({"-n", tool, "addr", "add", subnet + "1/24", "dev", shop}, &m_error) ||
                !runIp({"-n", tool, "link", "set", shop, "up"}, &m_error) ||
                !runIp({"-n", lanNs, "link", "set", "lo", "up"}, &m_error))
                return false;
            QStringList hosts{checkerIp(lan, 0), checkerIp(lan, 1), subnet + "20"};
            if (lan == 1 && m_foreignChecker)
                hosts << kForeignIp;
            for (const QString& host : std::as_const(hosts)) {
                if (!runIp({"-n", lanNs, "addr", "add", host + "/24", "dev", "tool0"}, &m_error))
                    return false;
            }
            if (!runIp({"-n", lanNs, "link", "set", "tool0", "up"}, &m_error))
                return false;
        }
        return !defaultRoute || runIp({"-n", tool, "route", "add", "default", "dev", "shop1"}, &m_error);
    }

    bool startSimulator(int lan)
    {
        QString json = QStringLiteral("{\"checkers\": [");
        for (int n = 0; n < kCheckersPerLan; ++n) {
            json += QStringLiteral("%1{\"mac\": \"%2\", \"ip\": \"%3\"}")
                        .arg(n ? QStringLiteral(", ") : QString(), checkerMac(lan, n), checkerIp(lan, n));
        }
        if (lan == 1 && m_foreignChecker)
            json += QStringLiteral(", {\"mac\": \"%1\", \"ip\": \"%2\"}").arg(kForeignMac, kForeignIp);
        json += QStringLiteral("]}");
        QFile scenario(m_dir.filePath(QStringLiteral("lan%1.json").arg(lan)));
        if (!m_dir.isValid() || !scenario.open(QIODevice::WriteOnly) || scenario.write(json.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(scenario.fileName());
            return false;
        }
        scenario.close();

        auto* sim = new QProcess;
        m_sims << sim;
        m_output << QString();
        // Should the test die without its destructors, the checkers go with it.
        sim->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        sim->start(QStringLiteral("ip"),
                   {"netns", "exec", lanNamespace(lan), QStringLiteral(CHECKER_SIM_PROGRAM), "--scenario",
                    scenario.fileName(), "--broadcast", "255.255.255.255"});
        const bool listening = QTest::qWaitFor(
            [&] {
                m_output.last() += QString::fromLocal8Bit(sim->readAllStandardOutput());
                return m_output.last().contains(QStringLiteral("Point the tool at them")) ||
                       sim->state() == QProcess::NotRunning;
            },
            kSimStartMs);
        if (!listening || sim->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("checker-sim in %1 did not start: %2")
                          .arg(lanNamespace(lan), QString::fromLocal8Bit(sim->readAllStandardError()));
            return false;
        }
        return true;
    }

    static inline int s_count = 0;
    int m_number;
    bool m_foreignChecker;
    bool m_ready = false;
    QString m_error;
    QStringList m_namespaces;
    QList<QProcess*> m_sims;
    QStringList m_output;
    QTemporaryDir m_dir;
};

// The real addresses and ports (each namespace has ports of its own), with
// the fixed waits shrunk: answers on a veth come within a millisecond.
EngineSettings toolSettings(bool everyInterface)
{
    EngineSettings s;
    s.replyTimeoutMs = kPatientReplyMs;
    s.discoveryWaitMs = 200;
    s.routerPhaseWaitMs = 200;
    s.closeWaitMs = 1;
    s.broadcastOnEveryInterface = everyInterface;
    return s;
}

QStringList sortedIps(const QList<DeviceRow>& rows)
{
    QStringList ips;
    for (const DeviceRow& row : rows)
        ips << row.ip;
    ips.sort();
    return ips;
}

QString describe(const DeviceRow& row)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(row.ip, row.server, row.typeText)
        .arg(static_cast<int>(row.icon));
}

} // namespace

class TstInterfaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void discovery_data();
    void discovery();
    void oneInterfaceWithADefaultRouteSendsWhatItAlwaysSent();
    void assignmentReachesTheInterfaceTheRouteDoesNotTake();
    void checkerOfAnotherNetworkIsListedAndReaddressed();

private:
    // The tool's whole refresh, from the tool's namespace.
    bool discover(const NamespaceShop& shop, bool everyInterface, RecordingReporter& reporter);
};

void TstInterfaces::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("Needs root: the tool's interfaces and the checkers' LANs are network namespaces made by the "
              "test.");
    // Left behind by a run of this test that was killed: its process is gone.
    const QStringList names = QDir(QStringLiteral("/run/netns")).entryList({kPrefix + "*"}, QDir::Files);
    for (const QString& name : names) {
        const pid_t pid = name.mid(kPrefix.size()).section(QChar(u'-'), 0, 0).toInt();
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            runIp({"netns", "delete", name});
    }
    QString error;
    const QString probe = kPrefix + QString::number(QCoreApplication::applicationPid()) + "-probe";
    if (!runIp({"netns", "add", probe}, &error))
        QSKIP(qPrintable(QStringLiteral("This machine gives no network namespaces: %1").arg(error)));
    runIp({"netns", "delete", probe});
}

bool TstInterfaces::discover(const NamespaceShop& shop, bool everyInterface, RecordingReporter& reporter)
{
    const EnteredNamespace tool(shop.toolNamespace());
    if (!tool.entered())
        return false;
    Engine engine(reporter, toolSettings(everyInterface));
    engine.RunDiscoveryCycle();
    return true;
}

void TstInterfaces::discovery_data()
{
    QTest::addColumn<int>("lans");
    QTest::addColumn<bool>("defaultRoute");
    QTest::addColumn<bool>("everyInterface");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("warning");

    QTest::newRow("two interfaces, no default route")
        << 2 << false << true << checkersOf({1, 2}) << QString();
    QTest::newRow("two interfaces, default route through the first")
        << 2 << true << true << checkersOf({1, 2}) << QString();
    QTest::newRow("one interface, no default route") << 1 << false << true << checkersOf({1}) << QString();
    // Without an interface to choose, the datagram is left to the routing table as it always was.
    QTest::newRow("loopback only") << 0 << false << true << QStringList() << kUnreachableWarning;
    // The same LANs with the broadcast sent to one address: what the rows above would show without it.
    QTest::newRow("one address, two interfaces, default route through the first")
        << 2 << true << false << checkersOf({1}) << QString();
    QTest::newRow("one address, one interface, no default route")
        << 1 << false << false << QStringList() << kUnreachableWarning;
}

void TstInterfaces::discovery()
{
    QFETCH(int, lans);
    QFETCH(bool, defaultRoute);
    QFETCH(bool, everyInterface);
    QFETCH(QStringList, found);
    QFETCH(QString, warning);

    NamespaceShop shop(lans, defaultRoute);
    QVERIFY2(shop.ready(), qPrintable(shop.error()));
    RecordingReporter reporter;
    QVERIFY(discover(shop, everyInterface, reporter));

    QCOMPARE(sortedIps(reporter.rows), found);
    QCOMPARE(reporter.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    QCOMPARE(reporter.terminated, !warning.isEmpty());
    for (const DeviceRow& row : std::as_const(reporter.rows)) {
        QVERIFY2(row.icon == DeviceRow::Icon::None, qPrintable(row.ip));
        QCOMPARE(row.typeText, QStringLiteral("KR/KS/KT"));
    }
    // One echo request per interface, and each LAN is behind one interface.
    for (int lan = 1; lan <= lans; ++lan) {
        for (int n = 0; n < kCheckersPerLan; ++n) {
            if (found.contains(checkerIp(lan, n)))
                QTRY_COMPARE(shop.echoBroadcastsTaken(lan, checkerMac(lan, n)), 1);
        }
    }
}

void TstInterfaces::oneInterfaceWithADefaultRouteSendsWhatItAlwaysSent()
{
    NamespaceShop shop(1, true);
    QVERIFY2(shop.ready(), qPrintable(shop.error()));
    // A second listener to the module port beside the checkers, which sees
    // the broadcasts with their addresses, ports and TTL as they arrived.
    QUdpSocket wire;
    {
        const EnteredNamespace lan(shop.lanNamespace(1));
        QVERIFY(lan.entered());
        QVERIFY(
            wire.bind(QHostAddress::AnyIPv4, 65535, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    }

    QList<QStringList> arrived;
    QList<QStringList> rows;
    for (const bool everyInterface : {false, true}) {
        shop.forget();
        RecordingReporter reporter;
        QVERIFY(discover(shop, everyInterface, reporter));
        QVERIFY(reporter.warnings.isEmpty());
        QStringList described;
        for (const DeviceRow& row : std::as_const(reporter.rows))
            described << describe(row);
        rows << described;
        for (int n = 0; n < kCheckersPerLan; ++n)
            QTRY_COMPARE(shop.echoBroadcastsTaken(1, checkerMac(1, n)), 1);
        QTRY_VERIFY(wire.hasPendingDatagrams());
        QStringList datagrams;
        while (wire.hasPendingDatagrams()) {
            const QNetworkDatagram d = wire.receiveDatagram();
            datagrams << QStringLiteral("%1:%2 > %3 ttl %4: %5")
                             .arg(d.senderAddress().toString())
                             .arg(d.senderPort())
                             .arg(d.destinationAddress().toString())
                             .arg(d.hopLimit())
                             .arg(QString::fromLatin1(d.data()));
        }
        arrived << datagrams;
    }
    QCOMPARE(arrived[0], QStringList{QStringLiteral("10.214.1.1:1153 > 255.255.255.255 ttl 64: X")});
    QCOMPARE(arrived[1], arrived[0]);
    QCOMPARE(rows[0].size(), kCheckersPerLan);
    QCOMPARE(rows[1], rows[0]);
}

void TstInterfaces::assignmentReachesTheInterfaceTheRouteDoesNotTake()
{
    NamespaceShop shop(2, true);
    QVERIFY2(shop.ready(), qPrintable(shop.error()));
    {
        const EnteredNamespace tool(shop.toolNamespace());
        QVERIFY(tool.entered());
        RecordingReporter reporter;
        Engine engine(reporter, toolSettings(true));
        QCOMPARE(engine.AssignIpByMac(QStringLiteral("10.214.2.20"), checkerMac(2, 0), 1), tibbo::kSuccess);
        QVERIFY(reporter.warnings.isEmpty());
    }
    RecordingReporter reporter;
    QVERIFY(discover(shop, true, reporter));
    QCOMPARE(sortedIps(reporter.rows),
             (QStringList{checkerIp(1, 0), checkerIp(1, 1), checkerIp(2, 1), QStringLiteral("10.214.2.20")}));
}

// A laptop on the shop's cable with a static address and no gateway, and one
// checker still addressed for another network: its echo answer arrives, the
// unicasts to it cannot leave. It is listed as not reachable, the rest of the
// shop as usual, nothing ends the program, and its MAC brings it home.
void TstInterfaces::checkerOfAnotherNetworkIsListedAndReaddressed()
{
    NamespaceShop shop(1, false, true);
    QVERIFY2(shop.ready(), qPrintable(shop.error()));
    const EnteredNamespace tool(shop.toolNamespace());
    QVERIFY(tool.entered());
    RecordingReporter reporter;
    Engine engine(reporter, toolSettings(true));
    QVERIFY(engine.RunDiscoveryCycle());
    QCOMPARE(reporter.warnings, QStringList());
    QVERIFY(!reporter.terminated);
    QStringList rows;
    for (const DeviceRow& row : std::as_const(reporter.rows))
        rows << QStringLiteral("%1 %2").arg(row.ip).arg(static_cast<int>(row.icon));
    rows.sort();
    QCOMPARE(rows, (QStringList{kForeignIp + " 0", checkerIp(1, 0) + " -1", checkerIp(1, 1) + " -1"}));

    // The command line says the same, with its exit code, and goes on to the end.
    const auto run = [&](const QStringList& arguments, QString& out, QString& err) {
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        cli::Environment environment;
        // Beside the engine above, which holds the tool's own ports.
        environment.settings = toolSettings(true);
        environment.settings->localCommandPort = 0;
        environment.settings->localCheckerPort = 0;
        return cli::runCli(arguments, outStream, errStream, environment);
    };
    QString out, err;
    QCOMPARE(run({QStringLiteral("scan"), QStringLiteral("--csv")}, out, err), 0);
    QVERIFY2(out.contains(kForeignIp + QStringLiteral(",")) && out.contains(QStringLiteral(",not-reachable")),
             qPrintable(out));
    out.clear();
    err.clear();
    // Straight to the module, past the search that would refuse a module not marked erroneous.
    QCOMPARE(run({QStringLiteral("repair"), kForeignIp, QStringLiteral("--force")}, out, err),
             tibbo::kNoAnswer);
    QCOMPARE(err.trimmed(), kForeignIp + QStringLiteral(": Brak odpowiedzi ze sprawdzarki."));

    // Re-addressed by its MAC, it answers at its new address, and so nothing is reported.
    config::AssignmentOutcome moved =
        config::ChangeCheckerIp(engine, QStringLiteral("10.214.1.20"), kForeignMac);
    QCOMPARE(moved.message, QString());
    QVERIFY(engine.RunDiscoveryCycle());
    QCOMPARE(config::UnansweredAssignments(moved, engine.Devices), QString());
    QVERIFY(config::AnswersAt(engine.Devices, kForeignMac, QStringLiteral("10.214.1.20")));
    QCOMPARE(reporter.warnings, QStringList());

    // Another listed checker's address is refused before anything is sent.
    const config::AssignmentOutcome clash = config::ChangeCheckerIp(engine, checkerIp(1, 0), kForeignMac);
    QVERIFY(clash.refused);
    QCOMPARE(clash.message,
             QStringLiteral("Adres %1 ma już sprawdzarka o MAC %2.").arg(checkerIp(1, 0), checkerMac(1, 0)));
}

QTEST_GUILESS_MAIN(TstInterfaces)
#include "tst_interfaces.moc"
