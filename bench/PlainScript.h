#pragma once

// What a technician's script written straight against the wire would do:
// blocking sends on plain sockets and a poll for the answer, nothing of the
// tool's. The benchmarks run it against the same simulated shop as the tool
// to show what the protocol itself costs.

#include "ShopThread.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

class PlainSocket {
public:
    PlainSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        ::bind(m_fd, reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
    ~PlainSocket() { ::close(m_fd); }
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    void send(const QByteArray& ip, quint16 port, const QByteArray& payload)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.constData(), &to.sin_addr);
        ::sendto(m_fd, payload.constData(), static_cast<size_t>(payload.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++m_sent;
    }

    // The first datagram from `peer` (from anyone when it is empty) within the
    // time, others dropped; empty when none came. `source` gets its sender.
    QByteArray receive(const QByteArray& peer, int timeoutMs, QByteArray* source = nullptr)
    {
        in_addr wanted{};
        ::inet_pton(AF_INET, peer.constData(), &wanted);
        const double deadline = nowMs() + timeoutMs;
        char buffer[4096];
        for (double left = timeoutMs; left > 0; left = deadline - nowMs()) {
            pollfd wait{m_fd, POLLIN, 0};
            if (::poll(&wait, 1, static_cast<int>(std::ceil(left))) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const auto read =
                ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (read <= 0 || (!peer.isEmpty() && from.sin_addr.s_addr != wanted.s_addr))
                continue;
            if (source) {
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                *source = text;
            }
            return QByteArray(buffer, static_cast<qsizetype>(read));
        }
        return QByteArray();
    }

    QByteArray exchange(const QByteArray& ip, quint16 port, const QByteArray& payload, int timeoutMs = 2000)
    {
        send(ip, port, payload);
        return receive(ip, timeoutMs);
    }

    int sent() const { return m_sent; }

    static double nowMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

private:
    int m_fd = -1;
    int m_sent = 0;
};

class PlainScript {
public:
    struct Checker {
        QByteArray mac;
        QByteArray ip;
    };

    explicit PlainScript(const ShopThread::Shop& shop) : m_shop(shop) {}

    int sent() const { return m_commands.sent() + m_frames.sent(); }

    // The echo broadcast, and every checker that answers it within the wait,
    // once each, in the order of their addresses.
    QList<Checker> discover(int waitMs)
    {
        m_commands.send(m_shop.broadcast.toLatin1(), m_shop.modulePort, "X");
        QList<Checker> found;
        const double deadline = PlainSocket::nowMs() + waitMs;
        for (double left = waitMs; left > 0; left = deadline - PlainSocket::nowMs()) {
            QByteArray source;
            const QByteArray answer = m_commands.receive(QByteArray(), static_cast<int>(left), &source);
            if (!answer.startsWith('A'))
                continue;
            const QByteArray mac = answer.mid(1).split('/').constFirst();
            if (std::none_of(found.cbegin(), found.cend(), [&](const Checker& c) { return c.mac == mac; }))
                found << Checker{mac, source};
        }
        std::sort(found.begin(), found.end(), [](const Checker& a, const Checker& b) {
            return ntohl(::inet_addr(a.ip.constData())) < ntohl(::inet_addr(b.ip.constData()));
        });
        return found;
    }

    // Per checker: login and the server's address, login and the router's
    // address, the type query and its acknowledgement. The number that answered all.
    int readAddressesAndTypes(const QList<Checker>& checkers)
    {
        int answered = 0;
        for (const Checker& c : checkers)
            answered += command(c.ip, "L", 3) && command(c.ip, "GDI", 2);
        for (const Checker& c : checkers)
            answered += command(c.ip, "L", 3) && command(c.ip, "GGI", 2);
        for (const Checker& c : checkers) {
            const QByteArray answer =
                m_frames.exchange(c.ip, m_shop.checkerPort, QByteArray("\x02\x80\x33\x03", 4));
            if (answer.size() > 10 && answer.at(0) == 0x02 && answer.at(2) == '3') {
                const char ack[] = {0x02, answer.at(1), 0x06, 0x03};
                m_frames.send(c.ip, m_shop.checkerPort, QByteArray(ack, 4));
                ++answered;
            }
        }
        return answered;
    }

    // A refresh as the window runs it: the echo window, then the reads.
    QList<Checker> refresh(int echoWaitMs)
    {
        const QList<Checker> found = discover(echoWaitMs);
        readAddressesAndTypes(found);
        return found;
    }

    // The new address by the MAC, as a broadcast, repeated while the module
    // still answers (it may answer from the old address); five times at most.
    void assign(const QByteArray& mac, const QByteArray& newIp)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_commands.send(m_shop.broadcast.toLatin1(), m_shop.modulePort, "A" + mac + "//" + newIp);
            if (m_commands.receive(QByteArray(), 2000).isEmpty())
                return;
        }
    }

    // Login, the programming mode, the three addresses, the serial profile,
    // and the restart that makes it all take effect. False at the first
    // refused step, as the tool stops there too.
    bool writeProfile(const QByteArray& ip, const QByteArray& server, const QByteArray& mask,
                      const QByteArray& router)
    {
        static const char* const profile[] = {"TP0",    "CT255", "RC0", "SE0", "PW",  "BR4", "PN1001",
                                              "DP1001", "PR0",   "BB1", "FC0", "MD0", "SA0", "F11",
                                              "F20",    "F30",   "S12", "U11", "U20", "U30", "E13"};
        static const QList<QByteArray> goOn{"F20", "F30", "U20", "U30"};
        if (!command(ip, "L", 3) || !command(ip, "SRM1", 3) || !command(ip, "SDI" + server, 3) ||
            !command(ip, "SGI" + router, 3) || !command(ip, "SNM" + mask, 3))
            return false;
        for (const char* setting : profile) {
            if (!command(ip, QByteArray("S") + setting, 3) && !goOn.contains(setting))
                return false;
        }
        m_commands.send(ip, m_shop.modulePort, "E");
        return true;
    }

    // Lets the time pass without a word on the wire; whatever comes is dropped.
    void quiet(int ms)
    {
        const double deadline = PlainSocket::nowMs() + ms;
        for (double left = ms; left > 0; left = deadline - PlainSocket::nowMs())
            m_commands.receive("0.0.0.0", static_cast<int>(std::ceil(left)));
    }

private:
    bool command(const QByteArray& ip, const QByteArray& text, int tries)
    {
        for (int attempt = 0; attempt < tries; ++attempt) {
            if (m_commands.exchange(ip, m_shop.modulePort, text).startsWith('A'))
                return true;
        }
        return false;
    }

    ShopThread::Shop m_shop;
    PlainSocket m_commands;
    PlainSocket m_frames;
};
