#include "UdpEndpoint.h"

#include "InetAddress.h"
#include "SocketError.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace platform {

namespace {
int lastSocketErrno()
{
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

int wsaErrorFromBind(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return kWsaAddressInUse;
    case QAbstractSocket::SocketAccessError:
        return kWsaAccessDenied;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return kWsaAddressNotAvailable;
    default:
        return 10022;
    }
}
} // namespace

UdpEndpoint::UdpEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent)
    : QObject(parent), m_localPort(localPort), m_allowBroadcast(allowBroadcast)
{
}

UdpEndpoint::~UdpEndpoint() = default;

quint16 UdpEndpoint::boundPort() const
{
    return isOpen() ? m_socket->localPort() : 0;
}

bool UdpEndpoint::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

void UdpEndpoint::fail(const char* step, int wsaError)
{
    emit socketError(wsaError, QString::fromLatin1(step) + QStringLiteral(": ") + wsaErrorText(wsaError));
}

bool UdpEndpoint::ensureOpen()
{
    if (isOpen())
        return true;
    delete m_socket;
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(QHostAddress::AnyIPv4, m_localPort, QAbstractSocket::DontShareAddress)) {
        const int wsa = wsaErrorFromBind(m_socket->error());
        delete m_socket;
        m_socket = nullptr;
        fail("Socket bind failed", wsa);
        return false;
    }
    // Qt allows broadcast on every UDP socket; the checker socket must not.
    const int broadcast = m_allowBroadcast ? 1 : 0;
    if (::setsockopt(m_socket->socketDescriptor(), SOL_SOCKET, SO_BROADCAST,
                     reinterpret_cast<const char*>(&broadcast), sizeof broadcast) != 0) {
        const int wsa = wsaErrorFromErrno(lastSocketErrno());
        delete m_socket;
        m_socket = nullptr;
        fail("Setting broadcast permission failed", wsa);
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpEndpoint::readPending);
    return true;
}

bool UdpEndpoint::send(const QByteArray& payload, const QString& address, quint16 port)
{
    if (!ensureOpen())
        return false;
    const std::uint32_t value = inetAddr(address);
    if (value == kAddressNone && address != QLatin1String("255.255.255.255")) {
        fail("Send failed", kWsaAddressNotAvailable);
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl((static_cast<std::uint32_t>(octet(value, 0)) << 24) |
                               (static_cast<std::uint32_t>(octet(value, 1)) << 16) |
                               (static_cast<std::uint32_t>(octet(value, 2)) << 8) |
                               static_cast<std::uint32_t>(octet(value, 3)));
    // Sent on the descriptor itself so that the failure's own errno reaches the technician.
    const auto sent =
        ::sendto(m_socket->socketDescriptor(), payload.constData(), static_cast<size_t>(payload.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        fail("Send failed", wsaErrorFromErrno(lastSocketErrno()));
        return false;
    }
    return true;
}

void UdpEndpoint::readPending()
{
    // The socket may be closed by a handler of an earlier datagram in this batch.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        QByteArray buffer(kReadBufferSize, Qt::Uninitialized);
        QHostAddress sender;
        const qint64 read = m_socket->readDatagram(buffer.data(), buffer.size(), &sender);
        if (read < 0) {
            fail("Receive failed", 10054);
            return;
        }
        buffer.truncate(static_cast<qsizetype>(read));
        bool ok = false;
        const quint32 hostOrder = sender.toIPv4Address(&ok);
        // Qt gives the first octet in the highest byte; the formatter wants it in the lowest.
        const QString source = ok ? inetNtoa(qbswap(hostOrder)) : sender.toString();
        emit datagramArrived(buffer, source);
    }
}

void UdpEndpoint::close()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        // It may be the socket whose datagram is being handled right now.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

} // namespace platform
