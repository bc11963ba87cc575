/*
 * Simulates an IPv4 network inside the process, over which this computer's endpoints and the
 * devices' sockets exchange UDP datagrams. A send checks its datagram and hands it to carry(),
 * which queues it on the event loop; land() then picks the receivers among the sockets bound at
 * that moment and emits arrived() on them. Nothing is delivered unless the event loop runs. The
 * network lists the sockets without owning them: a socket leaves the list when it closes, and a
 * network destroyed first clears the sockets' pointers to it. Failures carry Winsock error codes.
 */
#include "MemoryNetwork.h"

#include "InetAddress.h"
#include "MemorySystemSettings.h"
#include "SocketError.h"

#include <QHostAddress>
#include <QPointer>

#include <algorithm>

namespace platform {

namespace {

const QString kLimitedBroadcast = QStringLiteral("255.255.255.255");
// The largest UDP payload an IPv4 datagram can carry.
constexpr qsizetype kLargestPayload = 65507;
constexpr quint16 kFirstEphemeralPort = 49152;

// The dotted text every comparison uses, so that "192.168.001.5" is 192.168.1.5.
QString canonical(const QString& address)
{
    return address == kLimitedBroadcast ? address : inetNtoa(inetAddr(address));
}

std::uint32_t directedBroadcast(const MemoryNetwork::Interface& iface)
{
    return inetAddr(iface.address) | ~inetAddr(iface.mask);
}

bool inSubnet(const MemoryNetwork::Interface& iface, std::uint32_t address)
{
    const std::uint32_t mask = inetAddr(iface.mask);
    return (address & mask) == (inetAddr(iface.address) & mask);
}

QNetworkDatagram datagram(const QByteArray& payload, const QString& source, quint16 sourcePort,
                          const QString& destination, quint16 port)
{
    QNetworkDatagram d(payload, QHostAddress(destination), port);
    d.setSender(QHostAddress(source), sourcePort);
    return d;
}

QString dotted(const QHostAddress& address)
{
    // QHostAddress writes IPv4 without leading zeros, the form canonical() gives, so the result
    // can be compared as text with the addresses of sockets and interfaces.
    return address.toString();
}

} // namespace

// --- the devices' sockets

MemorySocket::MemorySocket(MemoryNetwork* network, const QString& address, quint16 port, bool thisComputer,
                           QObject* parent)
    : QObject(parent), m_network(network), m_address(address), m_port(port), m_thisComputer(thisComputer)
{
}

MemorySocket::~MemorySocket()
{
    // The network's list holds plain pointers, so a socket must leave it before it is gone.
    close();
}

void MemorySocket::close()
{
    if (m_network)
        m_network->unbind(this);
    // With the pointer cleared a second close() does nothing, and a later send() returns
    // kWsaNetworkUnreachable.
    m_network = nullptr;
}

int MemorySocket::send(const QByteArray& payload, const QString& destination, quint16 port)
{
    if (!m_network || m_network->isDown())
        return kWsaNetworkUnreachable;
    if (payload.size() > kLargestPayload)
        return kWsaMessageTooLong;
    const QString source = m_address.isEmpty() ? QStringLiteral("0.0.0.0") : m_address;
    // A device's datagram goes through no routing, and the 0 returned means only that it is
    // queued: one that no socket is bound for is lost without an error, as with UDP.
    m_network->carry(datagram(payload, source, m_port, canonical(destination), port));
    return 0;
}

// --- this computer's endpoints

// What the engine sends through on the in-memory network: bound lazily to a
// port of this computer, sending as this computer's routing allows.
class MemoryEndpoint : public NetworkEndpoint {
public:
    MemoryEndpoint(MemoryNetwork* network, quint16 localPort, bool allowBroadcast, QObject* parent)
        : NetworkEndpoint(parent), m_network(network), m_localPort(localPort),
          m_allowBroadcast(allowBroadcast)
    {
    }

    // Takes effect at the next opening; a socket already bound keeps its port until close().
    void setLocalPort(quint16 port) override { m_localPort = port; }
    quint16 localPort() const override { return m_localPort; }
    quint16 boundPort() const override { return isOpen() ? m_socket->port() : 0; }
    bool isOpen() const override { return m_socket && m_socket->isOpen(); }

    bool send(const QByteArray& payload, const QString& address, quint16 port) override
    {
        // Opening comes first so that a failed bind is reported as the bind step, not as a failed
        // send.
        if (!ensureOpen())
            return false;
        if (!m_network)
            return fail(kWsaNetworkUnreachable);
        // The limited broadcast has the same value as kAddressNone, so it is told apart by its
        // text before rejected addresses are turned away.
        const bool limited = address == kLimitedBroadcast;
        if (!limited && inetAddr(address) == kAddressNone)
            return fail(kWsaAddressNotAvailable);
        if (m_network->isDown())
            return fail(kWsaNetworkUnreachable);
        const QString destination = canonical(address);
        if (m_network->isBroadcast(destination) && !m_allowBroadcast)
            return fail(kWsaAccessDenied);
        if (payload.size() > kLargestPayload)
            return fail(kWsaMessageTooLong);
        const QList<QNetworkDatagram> datagrams =
            m_network->routeFromThisComputer(payload, destination, port, m_socket->port());
        if (datagrams.isEmpty())
            return fail(kWsaNetworkUnreachable);
        for (const QNetworkDatagram& d : datagrams)
            m_network->carry(d);
        return true;
    }

    void close() override
    {
        if (!m_socket)
            return;
        // Its port is free at once; the object goes later, since the datagram
        // being handled right now may be its own.
        m_socket->close();
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }

private:
    bool ensureOpen()
    {
        if (isOpen())
            return true;
        if (!m_network) {
            emit socketError(kWsaNetworkUnreachable, failureDescription(kBindStep, kWsaNetworkUnreachable));
            return false;
        }
        int error = 0;
        // Bound without an address, the socket stands for all of this computer's interfaces;
        // routeFromThisComputer() picks the source address for each datagram. A local port of 0
        // lets the network choose one, which boundPort() then tells.
        m_socket = m_network->bindSocket(QString(), m_localPort, true, this, &error);
        if (!m_socket) {
            emit socketError(error, failureDescription(kBindStep, error));
            return false;
        }
        connect(m_socket, &MemorySocket::arrived, this, [this](const QNetworkDatagram& d) {
            // A payload longer than the read buffer is cut to its size, not dropped.
            emit datagramArrived(d.data().left(kReadBufferSize), dotted(d.senderAddress()));
        });
        return true;
    }

    bool fail(int wsaError)
    {
        emit socketError(wsaError, failureDescription(kSendStep, wsaError));
        return false;
    }

    // Becomes null when the network is destroyed before the endpoint; sending then fails with
    // kWsaNetworkUnreachable.
    QPointer<MemoryNetwork> m_network;
    // A child of the endpoint, made by the first send() and made anew by the first one after
    // close().
    MemorySocket* m_socket = nullptr;
    quint16 m_localPort;
    bool m_allowBroadcast;
};

// --- the network

MemoryNetwork::MemoryNetwork(QObject* parent) : QObject(parent) {}

MemoryNetwork::~MemoryNetwork()
{
    // The sockets belong to their parents and may outlive the network; without this their close()
    // would call unbind() on a destroyed object.
    for (MemorySocket* socket : std::as_const(m_sockets))
        socket->m_network = nullptr;
}

void MemoryNetwork::addInterface(const QString& address, const QString& mask)
{
    // Kept in canonical form because isThisComputer() compares addresses as text.
    m_interfaces.append({canonical(address), canonical(mask)});
}

bool MemoryNetwork::isReachable(const QString& address) const
{
    const std::uint32_t value = inetAddr(address);
    return std::any_of(m_interfaces.begin(), m_interfaces.end(),
                       [&](const Interface& iface) { return inSubnet(iface, value); });
}

MemorySocket* MemoryNetwork::bind(const QString& address, quint16 port, QObject* parent, int* wsaError)
{
    // On a confined network a device can only take an address within the subnet of one of the
    // interfaces. The empty address is exempt.
    if (m_confined && !address.isEmpty() && !isReachable(address)) {
        if (wsaError)
            *wsaError = kWsaAddressNotAvailable;
        return nullptr;
    }
    // The empty address must stay empty: it marks the socket that receives what is sent to
    // addresses without a socket of their own.
    return bindSocket(address.isEmpty() ? address : canonical(address), port, false, parent, wsaError);
}

NetworkEndpoint* MemoryNetwork::openEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent)
{
    return new MemoryEndpoint(this, localPort, allowBroadcast, parent);
}

std::unique_ptr<SystemSettings> MemoryNetwork::systemSettings() const
{
    auto system = std::make_unique<MemorySystemSettings>();
    system->setVersion({kPlatformNt, 10, 0});
    system->addKey(kNtInterfacesKey);
    // The registry is a copy of the interfaces as they are now; one added later does not appear in
    // it. The first gets the key ending in {memory-0}, and its address is also the one given for
    // this computer.
    for (int i = 0; i < m_interfaces.size(); ++i) {
        const std::string key = kNtInterfacesKey + std::string("{memory-") + std::to_string(i) + "}";
        system->setMultiText(key, "IPAddress", {m_interfaces[i].address.toStdString()});
        system->setMultiText(key, "SubnetMask", {m_interfaces[i].mask.toStdString()});
    }
    system->setHostAddress("", m_interfaces.isEmpty()
                                   ? std::nullopt
                                   : std::optional<std::string>(m_interfaces.first().address.toStdString()));
    return system;
}

MemorySocket* MemoryNetwork::bindSocket(const QString& address, quint16 port, bool thisComputer,
                                        QObject* parent, int* wsaError)
{
    if (port == 0) {
        // Like the system, the next free port of the ephemeral range.
        for (int tries = 0; tries < 65536 - kFirstEphemeralPort && port == 0; ++tries) {
            const quint16 candidate = m_nextFreePort;
            // The search goes on after the last port tried, so a port just closed is not handed
            // out again at once. The loop's 65536 - 49152 = 16384 tries make one round of the
            // range; if all are taken, port stays 0 and the check below reports kWsaAddressInUse.
            m_nextFreePort = m_nextFreePort == 65535 ? kFirstEphemeralPort : quint16(m_nextFreePort + 1);
            if (!isTaken(address, candidate, thisComputer))
                port = candidate;
        }
    }
    if (port == 0 || isTaken(address, port, thisComputer)) {
        if (wsaError)
            *wsaError = kWsaAddressInUse;
        return nullptr;
    }
    auto* socket = new MemorySocket(this, address, port, thisComputer, parent);
    m_sockets.append(socket);
    return socket;
}

void MemoryNetwork::unbind(MemorySocket* socket)
{
    m_sockets.removeOne(socket);
}

bool MemoryNetwork::isTaken(const QString& address, quint16 port, bool thisComputer) const
{
    return std::any_of(m_sockets.begin(), m_sockets.end(), [&](const MemorySocket* socket) {
        return socket->m_port == port && socket->m_thisComputer == thisComputer &&
               socket->m_address == address;
    });
}

bool MemoryNetwork::isThisComputer(const QString& address) const
{
    return std::any_of(m_interfaces.begin(), m_interfaces.end(),
                       [&](const Interface& iface) { return iface.address == address; });
}

bool MemoryNetwork::isBroadcast(const QString& address) const
{
    if (address == kLimitedBroadcast)
        return true;
    const std::uint32_t value = inetAddr(address);
    return std::any_of(m_interfaces.begin(), m_interfaces.end(),
                       [&](const Interface& iface) { return directedBroadcast(iface) == value; });
}

QList<QNetworkDatagram> MemoryNetwork::routeFromThisComputer(const QByteArray& payload,
                                                             const QString& destination, quint16 port,
                                                             quint16 sourcePort) const
{
    // A limited broadcast yields one datagram per interface, each with that interface's address as
    // its source, so two interfaces send two copies. The list stays empty when no interface fits.
    QList<QNetworkDatagram> out;
    const std::uint32_t value = inetAddr(destination);
    for (const Interface& iface : m_interfaces) {
        if (destination == kLimitedBroadcast || inSubnet(iface, value)) {
            out.append(datagram(payload, iface.address, sourcePort, destination, port));
            // A unicast or a directed broadcast leaves by one interface only.
            if (destination != kLimitedBroadcast)
                break;
        }
    }
    return out;
}

void MemoryNetwork::carry(const QNetworkDatagram& datagram)
{
    // Queued so that send() returns before a receiver runs, and a handler that answers at once
    // does not nest inside the sender's call. The lambda holds its own copy of the datagram, and
    // Qt drops the pending call if the network is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, datagram] { land(datagram); }, Qt::QueuedConnection);
}

void MemoryNetwork::land(const QNetworkDatagram& datagram)
{
    // The cable was pulled while it was on its way.
    if (m_down)
        return;
    // The receivers are settled before the first handler runs, so a socket bound by a handler does
    // not get this datagram. A handler may also delete a socket, which turns its QPointer null.
    QList<QPointer<MemorySocket>> receivers;
    for (MemorySocket* socket : receiversOf(datagram))
        receivers.append(socket);
    for (const QPointer<MemorySocket>& socket : std::as_const(receivers)) {
        // A handler of an earlier copy may have closed it.
        if (socket && socket->isOpen())
            emit socket->arrived(datagram);
    }
}

QList<MemorySocket*> MemoryNetwork::receiversOf(const QNetworkDatagram& datagram) const
{
    const QString destination = dotted(datagram.destinationAddress());
    const quint16 port = static_cast<quint16>(datagram.destinationPort());
    const QString source = dotted(datagram.senderAddress());
    // Keeps a broadcast from coming back to its sender. This computer's sockets have no address of
    // their own, so for them the source may be the address of any interface, as long as the port
    // matches.
    const auto isSender = [&](const MemorySocket* socket) {
        return socket->m_port == datagram.senderPort() &&
               (socket->m_thisComputer ? isThisComputer(source) : socket->m_address == source);
    };
    QList<MemorySocket*> receivers;
    if (isBroadcast(destination)) {
        for (MemorySocket* socket : m_sockets) {
            // A device bound to its own address gets no broadcast; one bound to no address, or to
            // the broadcast address itself, does.
            if (socket->m_port == port && !isSender(socket) &&
                (socket->m_thisComputer || socket->m_address.isEmpty() || socket->m_address == destination))
                receivers.append(socket);
        }
        return receivers;
    }
    const bool toThisComputer = isThisComputer(destination);
    MemorySocket* wildcard = nullptr;
    for (MemorySocket* socket : m_sockets) {
        if (socket->m_port != port)
            continue;
        // An exact match ends the search, so a unicast reaches at most one socket.
        if (socket->m_thisComputer ? toThisComputer : socket->m_address == destination)
            return {socket};
        if (socket->m_address.isEmpty() && !socket->m_thisComputer)
            wildcard = socket;
    }
    // What is sent to this computer does not fall to a device's socket, even when no endpoint is
    // bound to the port.
    if (wildcard && !toThisComputer)
        receivers.append(wildcard);
    return receivers;
}

} // namespace platform
