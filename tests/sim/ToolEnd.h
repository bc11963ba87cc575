#pragma once

#include "sim/SimulatedLan.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

// The tool's end of the wire in these tests: one plain socket on loopback that
// talks to a simulated LAN the way the tool does, sharing no code with it.
class ToolEnd {
public:
    using Channel = sim::LogEntry::Channel;

    // A silence is judged this long after the LAN has handled the datagram,
    // by which time any undelayed answer has long arrived.
    static constexpr int kSilenceMs = 40;
    static constexpr int kPatienceMs = 2000;

    explicit ToolEnd(sim::SimulatedLan& lan, const QString& address = QStringLiteral("127.0.0.1"));

    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    QString address() const { return m_socket.localAddress().toString(); }

    void send(const QByteArray& payload, const QString& to, Channel channel = Channel::Module);
    void broadcast(const QByteArray& payload, Channel channel = Channel::Module);

    // Sends one datagram and returns the answer, or an empty payload when the
    // checker stays silent. The answer's source is left in lastSource().
    QByteArray ask(const QByteArray& payload, const QString& to, Channel channel = Channel::Module);
    QString lastSource() const { return m_lastSource; }

    // The next datagram to arrive; an invalid one after timeoutMs.
    QNetworkDatagram next(int timeoutMs = kPatienceMs);
    // Datagrams until `count` have come or none came for kPatienceMs.
    QList<QNetworkDatagram> collect(int count);
    // Nothing (more) arrives; judged like the silence of ask().
    bool staysSilent() { return !next(kSilenceMs).isValid(); }

private:
    quint16 portOf(Channel channel) const;
    bool waitUntilHandled(qsizetype logSizeBefore) const;

    sim::SimulatedLan& m_lan;
    QUdpSocket m_socket;
    QString m_lastSource;
};
