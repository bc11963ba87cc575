#pragma once

// What the tests of the tool share: a reporter that records what the core
// reports, and a simulated shop on loopback with an engine pointed at it.
//
// The shop is on the machine's loopback, or, with CHECKERCONF_TEST_NETWORK=memory,
// on the in-memory network the built-in shop uses, with this computer at
// 127.0.0.1/8. Wine needs the latter: it binds a socket for any loopback address
// but 127.0.0.1 as the wildcard, so a shop of several checkers cannot exist there.

#include "comm/Engine.h"
#include "comm/Reporter.h"
#include "platform/MemoryNetwork.h"
#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

class RecordingReporter : public Reporter {
public:
    QStringList events;   // everything, in order
    QStringList messages; // information boxes
    QStringList warnings; // socket warnings
    QStringList errors;   // the general error report
    QStringList backups;  // the backups the jobs wrote, apart from the events
    int progressSteps = 0;
    bool terminated = false;
    QList<DeviceRow> rows;

    void showMessage(const QString& text) override
    {
        messages << text;
        events << QStringLiteral("message: ") + text;
    }
    void showError(const QString& text) override
    {
        errors << text;
        events << QStringLiteral("error: ") + text;
    }
    void showSocketWarning(const QString& text) override
    {
        warnings << text;
        events << QStringLiteral("warning: ") + text;
    }
    void terminate() override
    {
        terminated = true;
        events << QStringLiteral("terminate");
    }
    void stepProgress() override { ++progressSteps; }
    void backupWritten(const QString& path) override { backups << path; }
    void clearRows() override
    {
        rows.clear();
        events << QStringLiteral("clear");
    }
    void appendRow(const DeviceRow& row) override
    {
        rows << row;
        events << QStringLiteral("row: ") + row.ip;
    }
    void setRowType(int row, const QString& text) override
    {
        if (row >= 0 && row < rows.size()) {
            rows[row].hasTypeText = true;
            rows[row].typeText = text;
        }
        events << QStringLiteral("type %1: %2").arg(row).arg(text);
    }
};

// The network the tests' shops are on: null for the machine's loopback.
inline platform::MemoryNetwork* testNetwork()
{
    static platform::MemoryNetwork* const network = []() -> platform::MemoryNetwork* {
        if (qgetenv("CHECKERCONF_TEST_NETWORK") != "memory")
            return nullptr;
        // Kept to the end of the program: shops of every test come and go on it.
        auto* memory = new platform::MemoryNetwork;
        memory->addInterface(QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"));
        memory->setDeviceAddressesConfined(true);
        return memory;
    }();
    return network;
}

// For a test about what only the machine's own sockets have (their buffers).
#define SKIP_UNLESS_ON_LOOPBACK()                                                                            \
    do {                                                                                                     \
        if (testNetwork())                                                                                   \
            QSKIP("needs the machine's own sockets");                                                        \
    } while (false)

// A datagram from a device of the test's own at `from` to this computer's `toPort`.
inline void sendFrom(const QString& from, quint16 toPort, const QByteArray& payload)
{
    if (platform::MemoryNetwork* network = testNetwork()) {
        int error = 0;
        const std::unique_ptr<platform::MemorySocket> socket(network->bind(from, 0, nullptr, &error));
        QVERIFY2(socket, qPrintable(QString::number(error)));
        QCOMPARE(socket->send(payload, QStringLiteral("127.0.0.1"), toPort), 0);
        return;
    }
    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress(from), 0));
    QCOMPARE(socket.writeDatagram(payload, QHostAddress::LocalHost, toPort), qint64(payload.size()));
}

// A port of this computer that another program holds, as the checkers' server
// holds the checker port on a till; 0 if none could be taken.
class HeldPort {
public:
    HeldPort()
    {
        if (platform::MemoryNetwork* network = testNetwork()) {
            // An endpoint binds with its first datagram; this one goes nowhere.
            m_endpoint.reset(network->openEndpoint(0, false));
            m_endpoint->send(QByteArray("."), QStringLiteral("127.0.0.1"), 9);
            m_port = m_endpoint->boundPort();
        } else if (m_socket.bind(QHostAddress::AnyIPv4, 0)) {
            m_port = m_socket.localPort();
        }
    }
    quint16 port() const { return m_port; }

private:
    QUdpSocket m_socket;
    std::unique_ptr<platform::NetworkEndpoint> m_endpoint;
    quint16 m_port = 0;
};

// A simulated shop on the tests' network.
class TestLan : public sim::SimulatedLan {
public:
    TestLan() { setNetwork(testNetwork()); }
};

// The reply timeout stays long unless a test is about silence and says so:
// a busy machine must not turn an answer into a timeout. The echo window is
// a fixed wait by nature; it is shrunk only as far as loopback allows.
inline constexpr int kPatientReplyMs = 3000;

// Where the tests keep the user's data (the jobs' backups and journal, the
// notes): never the user's own folder. One per test program, removed when it ends.
inline QString testDataFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}
inline QString testBackupFolder()
{
    return testDataFolder() + QStringLiteral("/kopie");
}
inline QString testNotesFile()
{
    return testDataFolder() + QStringLiteral("/opisy.json");
}

// A job that names no folder of its own does not reach the user's either.
inline const bool kStandardPathsInTestMode = (QStandardPaths::setTestModeEnabled(true), true);

inline EngineSettings fastTiming(int replyTimeoutMs = kPatientReplyMs)
{
    EngineSettings s;
    s.replyTimeoutMs = replyTimeoutMs;
    s.discoveryWaitMs = 200;
    s.routerPhaseWaitMs = 200;
    s.closeWaitMs = 1;
    s.assignSettleWaitMs = 1;
    s.saveSettleWaitMs = 20;
    s.backupFolder = testBackupFolder();
    s.notesFile = testNotesFile();
    return s;
}

inline EngineSettings fastSettings(const sim::SimulatedLan& lan, int replyTimeoutMs = kPatientReplyMs)
{
    EngineSettings s = fastTiming(replyTimeoutMs);
    s.broadcastAddress = lan.broadcastAddress();
    s.modulePort = lan.modulePort();
    s.checkerPort = lan.checkerPort();
    s.initialCommandPort = 0;
    s.localCommandPort = 0;
    s.localCheckerPort = 0;
    s.network = lan.network();
    // The tool of a loopback shop: no address of the machine the tests run on
    // may decide where a numbering goes.
    s.thisComputersAddresses = QStringList{QStringLiteral("127.0.0.1")};
    return s;
}

// A checker's network settings as the simulated shop holds them, whatever the
// tool believes: what a backup must bring back.
struct HeldSettings {
    QString ip;
    QByteArray server;
    QByteArray router;
    QByteArray mask;
    bool threeLineMode = false;

    bool operator==(const HeldSettings&) const = default;
};

inline QMap<QString, HeldSettings> heldSettings(const sim::SimulatedLan& lan)
{
    QMap<QString, HeldSettings> held;
    for (const sim::SimulatedChecker* c : lan.checkers())
        held[c->mac()] =
            HeldSettings{c->ip(), c->setting("DI"), c->setting("GI"), c->setting("NM"), c->threeLineMode()};
    return held;
}

// The demo shop with its switched-off checker switched on again, for the
// tests of jobs that need every listed checker to answer.
inline QList<sim::CheckerConfig> demoShopAllOn(const QString& firstAddress)
{
    QList<sim::CheckerConfig> shop = sim::demoShop(firstAddress);
    for (sim::CheckerConfig& checker : shop) {
        if (checker.mac == QLatin1String("2.0.0.1.0.12"))
            checker.faults = sim::CheckerFaults{};
    }
    return shop;
}

inline sim::CheckerConfig checkerAt(int lastOctet, char type = '1')
{
    sim::CheckerConfig c;
    c.mac = QStringLiteral("0.36.119.40.17.%1").arg(lastOctet);
    c.ip = QStringLiteral("127.0.0.%1").arg(lastOctet);
    c.type = type;
    return c;
}

// A started simulated LAN and an engine that talks to it.
struct LanFixture {
    TestLan lan;
    RecordingReporter reporter;
    std::unique_ptr<Engine> engine;

    explicit LanFixture(const QList<sim::CheckerConfig>& checkers, int replyTimeoutMs = kPatientReplyMs)
    {
        for (const sim::CheckerConfig& c : checkers)
            lan.addChecker(c);
        QString error;
        if (!lan.start(QStringLiteral("127.255.255.255"), 0, 0, &error))
            qFatal("simulated LAN did not start: %s", qPrintable(error));
        engine = std::make_unique<Engine>(reporter, fastSettings(lan, replyTimeoutMs));
    }

    // What the given checker's module received, in order.
    QList<QByteArray> moduleReceived(const QString& mac) const
    {
        return lan.received(mac, sim::LogEntry::Channel::Module);
    }
    QList<QByteArray> checkerReceived(const QString& mac) const
    {
        return lan.received(mac, sim::LogEntry::Channel::Checker);
    }

    // The full refresh the main window runs, without the window.
    bool discover() { return engine->RunDiscoveryCycle(); }
};
