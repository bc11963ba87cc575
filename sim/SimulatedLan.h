#pragma once

#include "CheckerConfig.h"
#include "LogEntry.h"
#include "SimulatedChecker.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>

class QNetworkDatagram;

namespace platform {
class MemoryNetwork;
}

namespace sim {

class LanSocket;

// Any number of simulated checkers, over real UDP sockets of this machine or
// over an in-memory network (setNetwork), with the same sockets either way.
//
// Broadcasts are heard by one socket bound to the broadcast address (or to the
// wildcard address for 255.255.255.255): on Linux a datagram to 127.255.255.255
// reaches only sockets bound to that address or to 0.0.0.0, never one bound to
// 127.0.0.N. Every checker address has its own pair of sockets, which take the
// unicasts to that address and send that address's answers, so each answer
// leaves from the checker's own address. Runs in the caller's thread; answers
// are sent while the datagram is being handled, or later by a timer when a
// delay fault asks for it.
class SimulatedLan : public QObject {
    Q_OBJECT
public:
    explicit SimulatedLan(QObject* parent = nullptr);
    ~SimulatedLan() override;

    SimulatedChecker* addChecker(const CheckerConfig& config);

    // Carried over this in-memory network instead of the machine's sockets
    // from the next start on; null goes back to the machine's sockets.
    void setNetwork(platform::MemoryNetwork* network) { m_network = network; }
    platform::MemoryNetwork* network() const { return m_network; }

    // A port of 0 picks a free one. Fails only when the broadcast address or a
    // port cannot be listened on; a checker whose own address cannot be bound
    // is reported through noted() and stays unreachable.
    bool start(const QString& broadcastAddress = QStringLiteral("127.255.255.255"), quint16 modulePort = 0,
               quint16 checkerPort = 0, QString* error = nullptr);
    void stop();
    bool isRunning() const { return m_running; }

    QString broadcastAddress() const { return m_broadcastAddress; }
    quint16 modulePort() const { return m_modulePort; }
    quint16 checkerPort() const { return m_checkerPort; }

    QList<SimulatedChecker*> checkers() const { return m_checkers; }
    SimulatedChecker* checkerByMac(const QString& mac) const;
    // Whether the checker's address is bound here, so that it can answer.
    bool isReachable(const SimulatedChecker* checker) const;

    const QList<LogEntry>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // A long-running program prints the entries as they come and need not keep them.
    void setLogKept(bool kept) { m_logKept = kept; }
    QList<QByteArray> received(const QString& mac, LogEntry::Channel channel) const;

signals:
    void logged(const sim::LogEntry& entry);
    // Events other than datagrams: a checker that moved, an address that cannot
    // be bound, an answer that could not leave.
    void noted(const QString& text);

private:
    using Channel = LogEntry::Channel;
    struct AddressSockets {
        LanSocket* module = nullptr;
        LanSocket* checker = nullptr;
    };
    struct Arrival {
        Channel channel;
        QByteArray payload;
        QHostAddress peer;
        quint16 peerPort;
        bool broadcast;
    };

    LanSocket* openSocket(const QHostAddress& address, quint16 port, Channel channel,
                          const QString& checkerIp, QString* error);
    bool listenForBroadcasts(const QHostAddress& address, quint16& port, Channel channel, QString* error);
    bool attachAddress(const QString& ip);
    void releaseAddressIfUnused(const QString& ip);
    void closeSocket(LanSocket* socket);
    template <typename Predicate> SimulatedChecker* findChecker(Predicate predicate) const;
    SimulatedChecker* firstCheckerAt(const QString& ip) const;

    void take(const QNetworkDatagram& datagram, Channel channel, const QString& checkerIp);
    bool isBroadcast(const QNetworkDatagram& datagram) const;
    bool deliver(SimulatedChecker* checker, const Arrival& arrival);
    void moveChecker(SimulatedChecker* checker, const QString& oldIp);
    void answer(SimulatedChecker* checker, Channel channel, const QByteArray& payload,
                const QHostAddress& peer, quint16 peerPort);
    void send(SimulatedChecker* checker, Channel channel, const QByteArray& payload, const QHostAddress& peer,
              quint16 peerPort);
    void recordUntaken(const Arrival& arrival, const QString& local);
    void record(LogEntry entry);
    void note(const QString& text);

    QList<SimulatedChecker*> m_checkers;
    QHash<QString, AddressSockets> m_addresses;
    platform::MemoryNetwork* m_network = nullptr;
    LanSocket* m_broadcastModuleSocket = nullptr;
    LanSocket* m_broadcastCheckerSocket = nullptr;
    QString m_broadcastAddress;
    quint16 m_modulePort = 0;
    quint16 m_checkerPort = 0;
    bool m_running = false;
    bool m_onLoopback = true;
    bool m_shareAddress = false;
    int m_generation = 0;
    QList<LogEntry> m_log;
    bool m_logKept = true;
};

} // namespace sim
