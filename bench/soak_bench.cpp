// Figures, not verdicts: a full shop refreshed again and again while a
// stranger on the same machine floods both of the tool's ports with junk.
//
//   soak_bench [SECONDS] [JUNK_PER_SECOND]    default: 180 s, 50000 datagrams a second
//
// 254 simulated checkers on loopback, some of them faulty: two silent (never
// listed), some with erroneous settings, some mode-capable, some whose checker
// is silent on frames or answers a malformed type, some answering late. The
// junk never starts with "A": such a datagram is an echo answer to the tool,
// and a forged checker would be listed as the protocol has it.
#include "BenchSupport.h"
#include "comm/Engine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTextStream>
#include <QUdpSocket>

#ifndef __linux__
#error "the soak reads its figures from /proc: Linux only"
#endif

#include <atomic>
#include <chrono>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QList<sim::CheckerConfig> faultyShop()
{
    QList<sim::CheckerConfig> shop = sim::plainShop(254);
    // The first checker stays plain: every broadcast is counted where it arrives.
    for (int i = 1; i < shop.size(); ++i) {
        sim::CheckerConfig& c = shop[i];
        switch (i % 25) {
        case 3:
            c.settingsError = true;
            break;
        case 7:
            c.type = '2';
            c.threeLineMode = i % 2 == 0;
            break;
        // Every unanswered type query costs a reply timeout: fewer of these.
        case 11:
            c.faults.silentOnFrames = i % 50 == 11;
            break;
        case 13:
            c.faults.malformedTypeAnswer = i % 50 == 13;
            break;
        case 17:
            c.faults.answerDelayMs = 30;
            break;
        default:
            break;
        }
    }
    shop[100].faults.silent = true;
    shop[200].faults.silent = true;
    return shop;
}

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// What the kernel dropped because a socket's receive buffer was full, per local port.
qint64 kernelDrops(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    qint64 drops = 0;
    for (const QByteArray& line : table.readAll().split('\n').mid(1)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 13)
            continue;
        if (fields[1].split(':').value(1).toUShort(nullptr, 16) == port)
            drops += fields.last().toLongLong();
    }
    return drops;
}

// The receive buffer the system granted the tool's socket on `port`, found
// among this process's descriptors: the socket itself, not one like it.
int grantedReceiveBuffer(quint16 port)
{
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int descriptor = fd.toInt();
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_DGRAM)
            continue;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        int size = 0;
        socklen_t sizeLength = sizeof size;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &size, &sizeLength) == 0)
            return size;
    }
    return -1;
}

// The stranger: junk of 1 to 600 bytes to both ports, paced to the rate asked.
class Flood {
public:
    Flood(QList<quint16> ports, int perSecond) : m_ports(std::move(ports)), m_perSecond(perSecond) {}

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 sent() const { return m_sent; }
    qint64 refused() const { return m_refused; }

private:
    // Plain sockets: a thread without an event loop has no use for Qt's.
    void run()
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        QRandomGenerator random(26);
        const auto begin = std::chrono::steady_clock::now();
        char junk[600];
        while (!m_stop) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            if (m_sent + m_refused >= static_cast<qint64>(elapsed * m_perSecond)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const auto size = static_cast<size_t>(random.bounded(1, 601));
            for (size_t i = 0; i < size; ++i)
                junk[i] = static_cast<char>(random.bounded(256));
            if (junk[0] == 'A')
                junk[0] = 'a';
            sockaddr_in to = from;
            to.sin_port = htons(m_ports[static_cast<qsizetype>(random.bounded(m_ports.size()))]);
            if (::sendto(socket, junk, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(size))
                ++m_sent;
            else
                ++m_refused;
        }
        ::close(socket);
    }

    QList<quint16> m_ports;
    int m_perSecond;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_refused{0};
    std::thread m_thread;
};
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 180;
    const int junkPerSecond = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 50000;

    const QList<sim::CheckerConfig> shop = faultyShop();
    sim::SimulatedLan lan;
    for (const sim::CheckerConfig& c : shop)
        lan.addChecker(c);
    lan.setLogKept(false);
    qint64 unicastsToCheckers = 0;
    qint64 broadcasts = 0;
    qint64 answers = 0;
    const QString firstMac = shop.first().mac;
    QObject::connect(&lan, &sim::SimulatedLan::logged, &lan, [&](const sim::LogEntry& entry) {
        if (entry.direction == sim::LogEntry::Direction::Sent)
            ++answers;
        else if (!entry.broadcast)
            ++unicastsToCheckers;
        else if (entry.checkerMac == firstMac)
            ++broadcasts;
    });
    if (!lan.start()) {
        out << "simulated LAN did not start\n";
        return 1;
    }
    QuietReporter reporter;
    EngineSettings settings = settingsFor(lan);
    // Fixed ports so that the stranger knows where to aim; a shorter reply
    // timeout than the real one so that the faulty checkers cost less time.
    settings.initialCommandPort = settings.localCommandPort = freePort();
    settings.localCheckerPort = freePort();
    settings.replyTimeoutMs = 250;
    Engine engine(reporter, settings);

    const qint64 rssAtStart = residentKiB();
    Flood flood({settings.localCommandPort, settings.localCheckerPort}, junkPerSecond);
    flood.start();
    QElapsedTimer wall;
    wall.start();
    int refreshes = 0;
    int completed = 0;
    qsizetype fewest = kSlotCount;
    qsizetype most = 0;
    qint64 rssAfterFirst = 0;
    qint64 rssHighest = 0;
    while (wall.elapsed() < seconds * 1000LL && !reporter.terminated) {
        completed += engine.RunDiscoveryCycle() ? 1 : 0;
        ++refreshes;
        const qsizetype listed = engine.ScanResult().size();
        fewest = std::min(fewest, listed);
        most = std::max(most, listed);
        const qint64 rss = residentKiB();
        if (refreshes == 1)
            rssAfterFirst = rss;
        rssHighest = std::max(rssHighest, rss);
    }
    const int commandBuffer = grantedReceiveBuffer(settings.localCommandPort);
    const int checkerBuffer = grantedReceiveBuffer(settings.localCheckerPort);
    const qint64 commandDrops = kernelDrops(settings.localCommandPort);
    const qint64 checkerDrops = kernelDrops(settings.localCheckerPort);
    flood.stop();
    const double elapsed = wall.elapsed() / 1000.0;
    const qint64 rssAtEnd = residentKiB();
    rssHighest = std::max(rssHighest, rssAtEnd);

    out << "checkers simulated: " << shop.size() << " (2 silent, so at most " << shop.size() - 2
        << " to list)\n"
        << "run: " << QString::number(elapsed, 'f', 1) << " s, junk asked: " << junkPerSecond << "/s\n"
        << "refreshes: " << refreshes << " (completed: " << completed << ")\n"
        << "checkers listed per refresh: min " << fewest << ", max " << most << "\n"
        << "datagrams the tool sent: " << unicastsToCheckers + broadcasts << " (" << broadcasts
        << " broadcasts), answers from the checkers: " << answers << "\n"
        << "flood datagrams sent: " << flood.sent() << " (" << QString::number(flood.sent() / elapsed, 'f', 0)
        << "/s), refused by the system: " << flood.refused() << "\n"
        << "receive buffer granted: command socket " << commandBuffer << " B, checker socket "
        << checkerBuffer << " B\n"
        << "dropped by the kernel for a full buffer: command socket " << commandDrops << ", checker socket "
        << checkerDrops << "\n"
        << "messages shown: " << reporter.messages << "\n"
        << "RSS: start " << rssAtStart << " KiB, after the first refresh " << rssAfterFirst << " KiB, end "
        << rssAtEnd << " KiB, highest " << rssHighest << " KiB\n";
    return 0;
}
