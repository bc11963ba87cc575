#include "UdpEndpoint.h"

#include "InetAddress.h"
#include "SocketError.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

namespace platform {

namespace {
const char kLimitedBroadcast[] = "255.255.255.255";
constexpr int kReceiveBufferRequest = 4 * 1024 * 1024;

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

// `address` laid out as inetAddr gives it: the first octet in the lowest byte.
sockaddr_in socketAddress(std::uint32_t address, quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl((static_cast<std::uint32_t>(octet(address, 0)) << 24) |
                               (static_cast<std::uint32_t>(octet(address, 1)) << 16) |
                               (static_cast<std::uint32_t>(octet(address, 2)) << 8) |
                               static_cast<std::uint32_t>(octet(address, 3)));
    return to;
}

bool hasIpv4Address(const QNetworkInterface& iface)
{
    const QList<QNetworkAddressEntry> entries = iface.addressEntries();
    return std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& entry) {
        return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    });
}

// The interfaces a limited broadcast can leave by, as the system's own indexes.
// One without an IPv4 address is left out: the answers would be sent to a
// source address that is not on its segment and could not come back.
QList<int> broadcastInterfaces()
{
    QList<int> indexes;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::CanBroadcast) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) && hasIpv4Address(iface))
            indexes << iface.index();
    }
    return indexes;
}
} // namespace

UdpEndpoint::UdpEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent)
    : NetworkEndpoint(parent), m_localPort(localPort), m_allowBroadcast(allowBroadcast)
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
    emit socketError(wsaError, failureDescription(step, wsaError));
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
        fail(kBindStep, wsa);
        return false;
    }
    // Qt allows broadcast on every UDP socket; the checker socket must not.
    const int broadcast = m_allowBroadcast ? 1 : 0;
    if (::setsockopt(m_socket->socketDescriptor(), SOL_SOCKET, SO_BROADCAST,
                     reinterpret_cast<const char*>(&broadcast), sizeof broadcast) != 0) {
        const int wsa = wsaErrorFromErrno(lastSocketErrno());
        delete m_socket;
        m_socket = nullptr;
        fail(kBroadcastPermissionStep, wsa);
        return false;
    }
    // The default buffer holds a few hundred datagrams: a stranger's flood fills
    // it between two reads and the checkers' echo answers are dropped. Asked,
    // not demanded: the system grants what it allows (Linux: twice the request,
    // at most twice net.core.rmem_max), and less is no reason to fail.
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                              QVariant(kReceiveBufferRequest));
#ifdef __linux__
    // Qt asks for every datagram's destination and hop limit, which a read
    // that wants only the sender never takes: the system would still build
    // them for each datagram and throw them away.
    const int off = 0;
    ::setsockopt(m_socket->socketDescriptor(), IPPROTO_IP, IP_PKTINFO, &off, sizeof off);
    ::setsockopt(m_socket->socketDescriptor(), IPPROTO_IP, IP_RECVTTL, &off, sizeof off);
#endif
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpEndpoint::readPending);
    return true;
}

bool UdpEndpoint::send(const QByteArray& payload, const QString& address, quint16 port)
{
    if (!ensureOpen())
        return false;
    const bool limitedBroadcast = address == QLatin1String(kLimitedBroadcast);
    // An exchange goes to the same address several times in a row: parsed once for them all.
    if (address != m_lastAddress) {
        m_lastAddress = address;
        m_lastAddressValue = inetAddr(address);
    }
    const std::uint32_t value = m_lastAddressValue;
    if (value == kAddressNone && !limitedBroadcast) {
        fail(kSendStep, kWsaAddressNotAvailable);
        return false;
    }
    if (limitedBroadcast && m_broadcastOnEveryInterface)
        return broadcastOnEveryInterface(payload, port);
    return sendToReportingFailure(payload, value, port);
}

bool UdpEndpoint::sendToReportingFailure(const QByteArray& payload, std::uint32_t address, quint16 port)
{
    const int error = sendTo(payload, address, port);
    if (error != 0)
        fail(kSendStep, error);
    return error == 0;
}

int UdpEndpoint::sendTo(const QByteArray& payload, std::uint32_t address, quint16 port)
{
    const sockaddr_in to = socketAddress(address, port);
    // Sent on the descriptor itself so that the failure's own errno reaches the technician.
    const auto sent =
        ::sendto(m_socket->socketDescriptor(), payload.constData(), static_cast<size_t>(payload.size()), 0,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent < 0 ? wsaErrorFromErrno(lastSocketErrno()) : 0;
}

// The interface is named in the datagram's packet info: the kernel then sends
// it out of that interface whatever the routing table says, with the
// interface's own address as the source, and even with no route at all.
int UdpEndpoint::sendOutOf(int interfaceIndex, const QByteArray& payload, quint16 port)
{
#ifdef __linux__
    sockaddr_in to = socketAddress(kAddressNone, port);
    iovec data{const_cast<char*>(payload.constData()), static_cast<size_t>(payload.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = interfaceIndex;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // Sent by hand rather than through Qt for the same reason as sendTo: the errno.
    return ::sendmsg(m_socket->socketDescriptor(), &message, 0) < 0 ? wsaErrorFromErrno(lastSocketErrno())
                                                                    : 0;
#else
    // Qt puts the interface into the packet info itself (WSASendMsg on Windows);
    // the socket library's own error is still the last one when it returns.
    QNetworkDatagram datagram(payload, QHostAddress(QHostAddress::Broadcast), port);
    datagram.setInterfaceIndex(static_cast<uint>(interfaceIndex));
    return m_socket->writeDatagram(datagram) < 0 ? wsaErrorFromErrno(lastSocketErrno()) : 0;
#endif
}

bool UdpEndpoint::broadcastOnEveryInterface(const QByteArray& payload, quint16 port)
{
    const QList<int> interfaces = broadcastInterfaces();
    if (interfaces.isEmpty()) {
        // Nothing to choose from: left to the routing table, as on any machine before.
        return sendToReportingFailure(payload, kAddressNone, port);
    }
    // One interface that takes it is enough: the checkers behind it can answer,
    // and a cable that is unplugged must not end the program.
    bool carried = false;
    int lastError = 0;
    for (const int index : interfaces) {
        const int error = sendOutOf(index, payload, port);
        if (error == 0)
            carried = true;
        else
            lastError = error;
    }
    if (!carried)
        fail(kSendStep, lastError);
    return carried;
}

// One datagram per notification, read without asking first whether one is
// there: Qt notifies again while more are waiting, and every question would be
// a system call of its own (a peek before and after each read).
void UdpEndpoint::readPending()
{
    // On the stack: a heap block of this size costs more to take and give back
    // than the datagram's own copy, which is a few bytes.
    char buffer[kReadBufferSize];
    QHostAddress sender;
    const qint64 read = m_socket->readDatagram(buffer, sizeof buffer, &sender);
    if (read < 0) {
        // Woken with nothing to read (a datagram the system dropped after all).
        if (m_socket->error() == QAbstractSocket::TemporaryError)
            return;
        fail(kReceiveStep, 10054);
        return;
    }
    bool ok = false;
    const quint32 hostOrder = sender.toIPv4Address(&ok);
    // An exchange hears from the same address several times in a row: named once for them all.
    if (!ok) {
        m_lastSource.clear();
    } else if (m_lastSource.isEmpty() || hostOrder != m_lastSourceValue) {
        // Qt gives the first octet in the highest byte; the formatter wants it in the lowest.
        m_lastSource = inetNtoa(qbswap(hostOrder));
        m_lastSourceValue = hostOrder;
    }
    const QString source = ok ? m_lastSource : sender.toString();
    emit datagramArrived(QByteArray(buffer, static_cast<qsizetype>(read)), source);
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
