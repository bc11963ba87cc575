#pragma once

#include "NetworkEndpoint.h"

#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class MemoryNetwork;
class SystemSettings;

// A socket on the in-memory network, for the devices' side of it: bound to one
// address of the segment, or to none (the wildcard), which hears every
// broadcast to its port and the unicasts to addresses that nobody holds, as a
// socket bound to 0.0.0.0 does. Closed when destroyed.
class MemorySocket : public QObject {
    Q_OBJECT
public:
    ~MemorySocket() override;

    QString address() const { return m_address; } // empty: the wildcard
    quint16 port() const { return m_port; }
    bool isOpen() const { return m_network != nullptr; }

    // Sends from this socket's address and port to anywhere on the segment:
    // 0, or the WinSock number of the failure (the network is down, or closed).
    int send(const QByteArray& payload, const QString& destination, quint16 port);
    void close();

signals:
    // Sender, destination (a broadcast keeps its broadcast address) and both ports.
    void arrived(const QNetworkDatagram& datagram);

private:
    friend class MemoryNetwork;
    MemorySocket(MemoryNetwork* network, const QString& address, quint16 port, bool thisComputer,
                 QObject* parent);

    MemoryNetwork* m_network;
    QString m_address;
    quint16 m_port;
    bool m_thisComputer; // bound to every address of this computer, as the tool's sockets are
};

// One LAN segment held in memory: this computer with its interfaces (address
// and mask), the devices' sockets at any address, and datagrams carried
// between them. It keeps the rules a real segment and a real socket keep:
//  - this computer reaches only the subnets of its interfaces: a unicast off
//    all of them fails with "network unreachable" (10051) inside the send, as
//    a socket without a route reports it; one to an address in a subnet that
//    nobody holds is lost without a word;
//  - 255.255.255.255 leaves once out of every interface, from that
//    interface's address; an interface's directed broadcast out of that one;
//    a broadcast needs the socket's permission (10013 otherwise);
//  - a network that is down fails every send with 10051;
//  - a datagram is delivered later, through the event loop, never inside the
//    send, to whoever is bound to its address and port by then.
class MemoryNetwork : public QObject {
    Q_OBJECT
public:
    struct Interface {
        QString address;
        QString mask;
    };

    explicit MemoryNetwork(QObject* parent = nullptr);
    ~MemoryNetwork() override;

    // The first interface added is this computer's own address.
    void addInterface(const QString& address, const QString& mask);
    const QList<Interface>& interfaces() const { return m_interfaces; }
    // The next hop of this computer's default route; none when not set.
    void setDefaultGateway(const QString& address) { m_defaultGateway = address; }
    QString defaultGateway() const { return m_defaultGateway; }
    // Whether this computer reaches the address: one of its interfaces' subnets holds it.
    bool isReachable(const QString& address) const;

    void setDown(bool down) { m_down = down; }
    bool isDown() const { return m_down; }
    // Devices may then bind only addresses in an interface's subnet (10049
    // otherwise), as on a loopback network, where a shop on 127.0.0.0/8 has
    // nowhere to put a checker moved to 10.20.30.40.
    void setDeviceAddressesConfined(bool confined) { m_confined = confined; }

    // A devices' socket at `address` (empty: the wildcard) and `port` (0: a
    // free one). Null when the pair is taken, or a confined network has no
    // subnet for the address, with *wsaError set.
    MemorySocket* bind(const QString& address, quint16 port, QObject* parent = nullptr,
                       int* wsaError = nullptr);

    // An endpoint of this computer, as the engine talks through one.
    NetworkEndpoint* openEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent = nullptr);

    // What this computer's settings look like to the local network detection:
    // the NT family, this computer's own address, one interface key per interface.
    std::unique_ptr<SystemSettings> systemSettings() const;

private:
    friend class MemorySocket;
    friend class MemoryEndpoint;

    MemorySocket* bindSocket(const QString& address, quint16 port, bool thisComputer, QObject* parent,
                             int* wsaError);
    void unbind(MemorySocket* socket);
    bool isTaken(const QString& address, quint16 port, bool thisComputer) const;
    bool isThisComputer(const QString& address) const;
    bool isBroadcast(const QString& address) const;
    // Puts a datagram on the wire: it lands once control is back in the event loop.
    void carry(const QNetworkDatagram& datagram);
    void land(const QNetworkDatagram& datagram);
    QList<MemorySocket*> receiversOf(const QNetworkDatagram& datagram) const;
    // The datagrams this computer sends for one send: none when no interface routes it.
    QList<QNetworkDatagram> routeFromThisComputer(const QByteArray& payload, const QString& destination,
                                                  quint16 port, quint16 sourcePort) const;

    QList<Interface> m_interfaces;
    QString m_defaultGateway;
    QList<MemorySocket*> m_sockets;
    bool m_down = false;
    bool m_confined = false;
    quint16 m_nextFreePort = 49152;
};

} // namespace platform
