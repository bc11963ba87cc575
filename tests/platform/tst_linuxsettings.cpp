// The Linux system layer against interfaces with known addresses and masks.
// The test makes them in network, host-name and mount namespaces of its own
// (so it needs root): a veth pair cc0 (10.11.12.13/20 and 192.168.50.1/24) and
// cc1 (172.20.0.5/16), with its own /etc/hosts naming this computer.
#include "../common/TestSupport.h"
#include "config/LocalNetwork.h"
#include "platform/DefaultGateway.h"
#include "platform/LinuxSystemSettings.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Moves the test process into private namespaces once, then asks the settings layer what it sees
// there. initTestCase has to succeed first, because every case relies on its bind mounts and on
// the cc0/cc1 pair. Each case then calls configure, which resets the hosts file, the address of
// cc1 and the default route, so that no row depends on what the one before it left. The cases go
// from the raw interface table, through the choice of this computer's address, to the whole
// detection and the list of gateways.
const char kHostName[] = "checkerconf-test";

// True only if ip ran to a normal end with code 0: a program that does not start, a time-out and a
// crash all give false. The child inherits the namespaces of this process, so after the unshare it
// changes only the private ones.
bool run(const QStringList& arguments, bool quiet = false)
{
    QProcess ip;
    if (quiet)
        ip.setStandardErrorFile(QProcess::nullDevice());
    ip.start(QStringLiteral("ip"), arguments);
    return ip.waitForFinished() && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

} // namespace

class TstLinuxSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void interfaceTable();
    void thisComputer_data();
    void thisComputer();
    void detectsThisComputer();
    void defaultGateways_data();
    void defaultGateways();

private:
    // The computer's name in /etc/hosts (an empty address: not there), whether
    // cc1 has its address, and the interface of the default route (none if empty).
    bool configure(const QString& nameAddress, bool cc1HasAddress, const QString& defaultRoute);

    // Holds the files bound over /etc/resolv.conf and /etc/hosts; configure finds the hosts file
    // again by its path here, so the folder has to last through all cases.
    QTemporaryDir m_dir;
};

void TstLinuxSettings::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("Needs root: the interfaces with a known address and mask are made in a network namespace.");
    // A kernel or container may refuse this even to root, so it skips. A QSKIP in initTestCase
    // skips all the cases.
    if (unshare(CLONE_NEWNET | CLONE_NEWUTS | CLONE_NEWNS) != 0)
        QSKIP(qPrintable(QStringLiteral("This machine gives no network namespace of its own: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    // Mounts copied from a shared tree would pass the bind mounts below back to the machine's own
    // /etc; making the whole tree private keeps them in here.
    QVERIFY(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    QVERIFY(m_dir.isValid());
    // Names nobody knows fail at once on the namespace's own loopback instead of waiting for a server.
    const QString resolver = m_dir.filePath(QStringLiteral("resolv.conf"));
    QFile file(resolver);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    file.close();
    // Left empty for now: a bind mount needs an existing file as its source, and configure fills
    // it for each case.
    QFile hosts(m_dir.filePath(QStringLiteral("hosts")));
    QVERIFY(hosts.open(QIODevice::WriteOnly));
    hosts.close();
    QVERIFY(mount(QFile::encodeName(resolver).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) ==
            0);
    QVERIFY(mount(QFile::encodeName(hosts.fileName()).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) ==
            0);
    QVERIFY(sethostname(kHostName, std::strlen(kHostName)) == 0);

    QVERIFY(run({"link", "set", "lo", "up"}));
    QVERIFY(run({"link", "add", "cc0", "type", "veth", "peer", "name", "cc1"}));
    QVERIFY(run({"addr", "add", "10.11.12.13/20", "dev", "cc0"}));
    QVERIFY(run({"addr", "add", "192.168.50.1/24", "dev", "cc0"}));
    // Both ends have to be up before configure runs: the kernel refuses a route through an
    // interface that is down.
    QVERIFY(run({"link", "set", "cc0", "up"}));
    QVERIFY(run({"link", "set", "cc1", "up"}));
}

bool TstLinuxSettings::configure(const QString& nameAddress, bool cc1HasAddress, const QString& defaultRoute)
{
    // Written in place: the bind mount holds on to this very file.
    QFile hosts(m_dir.filePath(QStringLiteral("hosts")));
    if (!hosts.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    hosts.write("127.0.0.1 localhost\n");
    // Without this line the name is unknown to the hosts file, and the lookup goes on to the
    // resolver on loopback.
    if (!nameAddress.isEmpty())
        hosts.write(QStringLiteral("%1 %2\n").arg(nameAddress, QLatin1String(kHostName)).toLatin1());
    hosts.close();

    // Flushed even when the address is wanted, since adding one that is already there fails.
    // Losing its last address also costs cc1 the routes through it, so the default route may be
    // gone before it is deleted below.
    if (!run({"-4", "addr", "flush", "dev", "cc1"}))
        return false;
    if (cc1HasAddress && !run({"addr", "add", "172.20.0.5/16", "dev", "cc1"}))
        return false;
    run({"route", "del", "default"}, true); // fails when there is none
    // Comes last because the flush above would take a route through cc1 with it. Given only a
    // device, the route has no gateway.
    return defaultRoute.isEmpty() || run({"route", "add", "default", "dev", defaultRoute});
}

void TstLinuxSettings::interfaceTable()
{
    QVERIFY(configure(QString(), true, QString()));
    platform::LinuxSystemSettings system;
    const auto table = system.openKey(platform::kNtInterfacesKey);
    QVERIFY(table);
    const std::vector<std::string> names = table->subkeyNames();
    for (const char* name : {"lo", "cc0", "cc0:1", "cc1"})
        QVERIFY2(std::find(names.begin(), names.end(), name) != names.end(), name);

    // Each value as Windows keeps it there: a multi-string list of one address.
    const auto cc0 = system.openKey(platform::kNtInterfacesKey + std::string("cc0"));
    QVERIFY(cc0);
    const platform::RegistryValue ip = cc0->value("IPAddress");
    QCOMPARE(ip.type, static_cast<unsigned long>(platform::RegistryType::MultiString));
    // The length is given so that the zeros count: 11 characters, one zero ending the string and
    // one ending the list make 13.
    QCOMPARE(ip.data, std::string("10.11.12.13\0\0", 13));
    // A prefix of 20 bits is 8 + 8 + 4, so the third byte is 11110000, or 240; 13 characters and
    // two zeros make 15.
    QCOMPARE(cc0->value("SubnetMask").data, std::string("255.255.240.0\0\0", 15));

    const QList<std::pair<QString, QString>> masks = {{"10.11.12.13", "255.255.240.0"},
                                                      {"192.168.50.1", "255.255.255.0"},
                                                      {"172.20.0.5", "255.255.0.0"},
                                                      {"127.0.0.1", "255.0.0.0"},
                                                      {"10.11.12.14", ""}};
    // The last address lies in the subnet of cc0 but belongs to no interface, so its mask stays
    // empty. The call returns false for it as for the others; only the mask tells them apart.
    for (const auto& [address, expected] : masks) {
        QString mask;
        QVERIFY(!config::ReadNtSubnetMask(system, mask, address));
        QCOMPARE(mask, expected);
    }
}

void TstLinuxSettings::thisComputer_data()
{
    QTest::addColumn<QString>("nameAddress");
    QTest::addColumn<bool>("cc1HasAddress");
    QTest::addColumn<QString>("defaultRoute");
    QTest::addColumn<QString>("expected");

    // An address outside loopback is taken as the hosts file gives it, although no interface holds
    // it and the route leaves by cc1.
    QTest::newRow("name of another address") << "10.11.12.99" << true << "cc1"
                                             << "10.11.12.99";
    QTest::newRow("loopback name, route via cc1") << "127.0.1.1" << true << "cc1"
                                                  << "172.20.0.5";
    // Differs from the row above only in the route, so it is the route's interface that decides
    // once the name leads to loopback.
    QTest::newRow("loopback name, route via cc0") << "127.0.1.1" << true << "cc0"
                                                  << "10.11.12.13";
    // With no route and no address on cc1, the first address of cc0 is what remains.
    QTest::newRow("loopback name, no route") << "127.0.1.1" << false << ""
                                             << "10.11.12.13";
    QTest::newRow("unknown name, route via cc1") << "" << true << "cc1"
                                                 << "172.20.0.5";
}

void TstLinuxSettings::thisComputer()
{
    QFETCH(QString, nameAddress);
    QFETCH(bool, cc1HasAddress);
    QFETCH(QString, defaultRoute);
    QFETCH(QString, expected);

    QVERIFY(configure(nameAddress, cc1HasAddress, defaultRoute));
    platform::LinuxSystemSettings system;
    // The whole list is compared, so the second address of cc0 turning up beside the first would
    // fail the row.
    QCOMPARE(config::ResolveHostAddress(system, QString()), QStringList{expected});
}

void TstLinuxSettings::detectsThisComputer()
{
    QVERIFY(configure(QStringLiteral("127.0.1.1"), true, QStringLiteral("cc1")));
    // Taken from the factory rather than built directly, so the choice of the system layer is
    // tested along with the detection.
    const auto system = platform::makeSystemSettings();
    RecordingReporter reporter;
    const config::DialogDetection detected = config::DetectForDialog({}, *system, reporter);
    QCOMPARE(detected.ip, QStringLiteral("172.20.0.5"));
    QCOMPARE(detected.mask, QStringLiteral("255.255.0.0"));
    QCOMPARE(detected.message, QString());
    QCOMPARE(detected.failure, QString());
    QVERIFY(reporter.messages.isEmpty());
}

// The gateway of the default route, which no checker may be given: read from
// the kernel's table as the namespace's routes leave it.
void TstLinuxSettings::defaultGateways_data()
{
    QTest::addColumn<QStringList>("route"); // after "ip route add default"; none: no default route
    QTest::addColumn<QStringList>("gateways");

    QTest::newRow("through a router") << QStringList{"via", "10.11.0.1"} << QStringList{"10.11.0.1"};
    QTest::newRow("straight out of an interface") << QStringList{"dev", "cc0"} << QStringList{};
    QTest::newRow("no default route") << QStringList{} << QStringList{};
}

void TstLinuxSettings::defaultGateways()
{
    QFETCH(QStringList, route);
    QFETCH(QStringList, gateways);
    // Clears the default route of the row before; the row's own is added below, since configure
    // can only name a device and not a router.
    QVERIFY(configure(QString(), false, QString()));
    if (!route.isEmpty())
        QVERIFY(run(QStringList{"route", "add", "default"} + route));
    QCOMPARE(platform::defaultGateways(), gateways);
}

QTEST_GUILESS_MAIN(TstLinuxSettings)
#include "tst_linuxsettings.moc"
