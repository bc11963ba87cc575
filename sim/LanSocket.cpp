/*
 * Carries datagrams either through a QUdpSocket or through an in-memory network, behind one
 * interface; open() picks the variant by whether it is given a network. Both variants hand
 * incoming datagrams on through the inherited arrived signal and report failures as text. Bind has
 * to succeed first: the real socket is read only while bound, and the in-memory variant has no
 * socket to send through until then.
 */
#include "LanSocket.h"

#include "platform/MemoryNetwork.h"
#include "platform/SocketError.h"

#include <QUdpSocket>

namespace sim {

namespace {

class UdpLanSocket : public LanSocket {
public:
    explicit UdpLanSocket(QObject* parent) : LanSocket(parent), m_socket(new QUdpSocket(this))
    {
        connect(m_socket, &QUdpSocket::readyRead, this, &UdpLanSocket::readPending);
    }

    bool bind(const QHostAddress& address, quint16 port, bool share, QString* error) override
    {
        const auto mode = share ? QUdpSocket::ShareAddress : QUdpSocket::DefaultForPlatform;
        if (m_socket->bind(address, port, mode))
            return true;
        if (error)
            *error = m_socket->errorString();
        return false;
    }
    quint16 localPort() const override { return m_socket->localPort(); }
    QString send(const QByteArray& payload, const QHostAddress& peer, quint16 port) override
    {
        // writeDatagram returns the number of bytes sent or -1, so an empty payload counts as sent
        // when it returns 0.
        return m_socket->writeDatagram(payload, peer, port) == payload.size() ? QString()
                                                                              : m_socket->errorString();
    }
    void close() override { m_socket->close(); }

private:
    void readPending()
    {
        // A handler may close the socket in the middle of a batch.
        while (m_socket->state() == QAbstractSocket::BoundState && m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket->receiveDatagram();
            if (!datagram.isValid())
                return;
            emit arrived(datagram);
        }
    }

    QUdpSocket* m_socket;
};

class MemoryLanSocket : public LanSocket {
public:
    MemoryLanSocket(platform::MemoryNetwork* network, QObject* parent) : LanSocket(parent), m_network(network)
    {
    }

    bool bind(const QHostAddress& address, quint16 port, bool, QString* error) override
    {
        int wsaError = 0;
        const QString at = address == QHostAddress(QHostAddress::AnyIPv4) ? QString() : address.toString();
        m_socket = m_network->bind(at, port, this, &wsaError);
        if (!m_socket) {
            if (error)
                *error = platform::wsaErrorText(wsaError);
            return false;
        }
        // Passed on signal to signal, and connected only once bind has returned a socket.
        connect(m_socket, &platform::MemorySocket::arrived, this, &LanSocket::arrived);
        return true;
    }
    quint16 localPort() const override { return m_socket ? m_socket->port() : 0; }
    QString send(const QByteArray& payload, const QHostAddress& peer, quint16 port) override
    {
        // Without a successful bind there is no socket, so the send fails with the
        // network-unreachable text instead of dereferencing null.
        const int error =
            m_socket ? m_socket->send(payload, peer.toString(), port) : platform::kWsaNetworkUnreachable;
        return error == 0 ? QString() : platform::wsaErrorText(error);
    }
    void close() override
    {
        if (m_socket)
            m_socket->close();
    }

private:
    platform::MemoryNetwork* m_network;
    platform::MemorySocket* m_socket = nullptr;
};

} // namespace

LanSocket* LanSocket::open(platform::MemoryNetwork* network, QObject* parent)
{
    if (network)
        return new MemoryLanSocket(network, parent);
    return new UdpLanSocket(parent);
}

} // namespace sim
