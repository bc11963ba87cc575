// Figures, not verdicts: the refresh after the echo window (the address and
// type exchanges with every checker) done by the engine, against a plain
// sockets loop that sends exactly the same datagrams to the same simulated
// shop, in the same run, alternating. The shop runs in a thread of its own so
// that the blocking loop can be answered; the tool's CPU is its own thread's.
//
//   refresh_vs_script_bench [checkers=100] [rounds=7]
#include "comm/Engine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
class QuietReporter : public Reporter {
public:
    void showMessage(const QString&) override {}
    void showSocketWarning(const QString&) override {}
    void terminate() override {}
};

double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Shop {
    QString broadcast;
    quint16 modulePort = 0;
    quint16 checkerPort = 0;
};

// The simulated shop, alive in its own thread for the whole run.
class ShopThread : public QThread {
public:
    explicit ShopThread(int count) : m_count(count) {}
    Shop waitStarted()
    {
        start();
        m_ready.acquire();
        return m_shop;
    }

protected:
    void run() override
    {
        sim::SimulatedLan lan;
        for (const sim::CheckerConfig& c : sim::plainShop(m_count))
            lan.addChecker(c);
        lan.setLogKept(false);
        lan.start();
        m_shop = {lan.broadcastAddress(), lan.modulePort(), lan.checkerPort()};
        m_ready.release();
        exec();
    }

private:
    int m_count;
    Shop m_shop;
    QSemaphore m_ready;
};

// The plain-sockets side: blocking sends and a poll for the addressed peer's answer.
class PlainExchanges {
public:
    explicit PlainExchanges(const Shop& shop) : m_shop(shop)
    {
        m_command = openSocket();
        m_checker = openSocket();
    }
    ~PlainExchanges()
    {
        ::close(m_command);
        ::close(m_checker);
    }

    // What the engine does per checker: login and the server's address, login
    // and the router's address, the type query and its acknowledgement.
    int refresh(const QList<QByteArray>& ips)
    {
        int answered = 0;
        for (const QByteArray& ip : ips)
            answered += commandExchange(ip, "L", 3) && commandExchange(ip, "GDI", 2);
        for (const QByteArray& ip : ips)
            answered += commandExchange(ip, "L", 3) && commandExchange(ip, "GGI", 2);
        for (const QByteArray& ip : ips) {
            const QByteArray answer =
                exchange(m_checker, ip, m_shop.checkerPort, QByteArray("\x02\x80\x33\x03", 4));
            if (answer.size() > 10 && answer.at(0) == 0x02 && answer.at(2) == '3') {
                const char ack[] = {0x02, answer.at(1), 0x06, 0x03};
                sendTo(m_checker, ip, m_shop.checkerPort, QByteArray(ack, 4));
                ++answered;
            }
        }
        return answered;
    }

private:
    static int openSocket()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
        return fd;
    }

    bool commandExchange(const QByteArray& ip, const char* command, int tries)
    {
        for (int attempt = 0; attempt < tries; ++attempt) {
            if (exchange(m_command, ip, m_shop.modulePort, command).startsWith('A'))
                return true;
        }
        return false;
    }

    static void sendTo(int fd, const QByteArray& ip, quint16 port, const QByteArray& payload)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.constData(), &to.sin_addr);
        ::sendto(fd, payload.constData(), static_cast<size_t>(payload.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

    static QByteArray exchange(int fd, const QByteArray& ip, quint16 port, const QByteArray& payload)
    {
        sendTo(fd, ip, port, payload);
        in_addr peer{};
        ::inet_pton(AF_INET, ip.constData(), &peer);
        pollfd wait{fd, POLLIN, 0};
        char buffer[4096];
        while (::poll(&wait, 1, 2000) > 0) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const auto read =
                ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (read > 0 && from.sin_addr.s_addr == peer.s_addr)
                return QByteArray(buffer, static_cast<qsizetype>(read));
        }
        return QByteArray();
    }

    Shop m_shop;
    int m_command = -1;
    int m_checker = -1;
};

struct Figure {
    double wallMs;
    double cpuMs;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100;
    const int rounds = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 7;

    ShopThread shopThread(count);
    const Shop shop = shopThread.waitStarted();
    QuietReporter reporter;
    EngineSettings settings;
    settings.broadcastAddress = shop.broadcast;
    settings.modulePort = shop.modulePort;
    settings.checkerPort = shop.checkerPort;
    settings.initialCommandPort = settings.localCommandPort = settings.localCheckerPort = 0;
    // The echo window is waited for outside the timed part.
    settings.discoveryWaitMs = 0;
    Engine engine(reporter, settings);
    PlainExchanges script(shop);

    QList<double> toolWall, toolCpu, scriptWall, scriptCpu, ratios;
    int found = 0;
    for (int round = 0; round < rounds; ++round) {
        engine.StartDiscovery();
        engine.ProcessMessagesFor(300);
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = threadCpuSeconds();
        engine.QueryServerAddresses();
        engine.QueryRouterAddresses();
        engine.FillDeviceList();
        engine.QueryCheckerTypes();
        const double tool = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        toolCpu << (threadCpuSeconds() - cpu0) * 1000;
        toolWall << tool;

        QList<QByteArray> ips;
        for (int i = 1; i <= kSlotCount && engine.Devices[i].inUse(); ++i)
            ips << engine.Devices[i].IP.toLatin1();
        found = static_cast<int>(ips.size());
        wall.restart();
        const double scriptCpu0 = threadCpuSeconds();
        script.refresh(ips);
        const double plain = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        scriptCpu << (threadCpuSeconds() - scriptCpu0) * 1000;
        scriptWall << plain;
        ratios << tool / plain;
        out << "round " << round + 1 << ": tool " << QString::number(tool, 'f', 1) << " ms, script "
            << QString::number(plain, 'f', 1) << " ms, ratio " << QString::number(tool / plain, 'f', 2)
            << "\n";
        out.flush();
    }
    const double cpuShare = median(toolCpu) / median(toolWall) * 100;
    out << "checkers: " << found << " of " << count << ", datagrams sent per refresh: " << found * 6 << "\n"
        << "median: tool " << QString::number(median(toolWall), 'f', 1) << " ms, script "
        << QString::number(median(scriptWall), 'f', 1) << " ms, ratio "
        << QString::number(median(ratios), 'f', 2) << " (target 1.25)\n"
        << "tool CPU during the refresh: " << QString::number(median(toolCpu), 'f', 1) << " ms, "
        << QString::number(cpuShare, 'f', 1)
        << " % of wall (target 5 %); the script's: " << QString::number(median(scriptCpu), 'f', 1) << " ms\n";
    shopThread.quit();
    shopThread.wait();
    return 0;
}
