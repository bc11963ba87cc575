/*
 * Speaks to the simulated LAN over a real UDP socket and reports what comes back. ask() joins the
 * parts: it notes the log size, sends, waits until the LAN logs a reception, and then starts the
 * short wait for an answer. Silence is thus measured from the moment of handling, not of sending,
 * and a slow machine does not pass for a silent checker.
 */
#include "ToolEnd.h"

#include <QSignalSpy>
#include <QTest>

ToolEnd::ToolEnd(sim::SimulatedLan& lan, const QString& address) : m_lan(lan)
{
    m_socket.bind(QHostAddress(address), 0);
}

quint16 ToolEnd::portOf(Channel channel) const
{
    return channel == Channel::Module ? m_lan.modulePort() : m_lan.checkerPort();
}

void ToolEnd::send(const QByteArray& payload, const QString& to, Channel channel)
{
    m_socket.writeDatagram(payload, QHostAddress(to), portOf(channel));
}

void ToolEnd::broadcast(const QByteArray& payload, Channel channel)
{
    send(payload, m_lan.broadcastAddress(), channel);
}

bool ToolEnd::waitUntilHandled(qsizetype logSizeBefore) const
{
    return QTest::qWaitFor(
        [&] {
            const QList<sim::LogEntry>& log = m_lan.log();
            for (qsizetype i = logSizeBefore; i < log.size(); ++i) {
                if (log[i].direction == sim::LogEntry::Direction::Received)
                    return true;
            }
            return false;
        },
        kPatienceMs);
}

QByteArray ToolEnd::ask(const QByteArray& payload, const QString& to, Channel channel)
{
    m_lastSource.clear();
    // Taken before the send, so entries of earlier datagrams cannot satisfy the wait.
    const qsizetype logSizeBefore = m_lan.log().size();
    send(payload, to, channel);
    if (!waitUntilHandled(logSizeBefore))
        return QByteArrayLiteral("(the simulated LAN never got it)");
    const QNetworkDatagram answer = next(kSilenceMs);
    if (answer.isValid())
        m_lastSource = answer.senderAddress().toString();
    return answer.data();
}

QNetworkDatagram ToolEnd::next(int timeoutMs)
{
    // A datagram that is already queued may have raised readyRead before the spy existed, and
    // waiting for the signal would then run into the timeout.
    if (!m_socket.hasPendingDatagrams()) {
        QSignalSpy arrived(&m_socket, &QUdpSocket::readyRead);
        arrived.wait(timeoutMs);
    }
    return m_socket.hasPendingDatagrams() ? m_socket.receiveDatagram() : QNetworkDatagram();
}

QList<QNetworkDatagram> ToolEnd::collect(int count)
{
    QList<QNetworkDatagram> datagrams;
    while (datagrams.size() < count) {
        const QNetworkDatagram datagram = next();
        if (!datagram.isValid())
            break;
        datagrams.append(datagram);
    }
    return datagrams;
}
