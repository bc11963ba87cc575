#pragma once

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>

namespace platform {
class MemoryNetwork;
}

namespace sim {

// One socket of the simulated LAN: a real UDP socket of this machine, or one
// on an in-memory network. Only the plumbing; what a checker makes of a
// datagram is the LAN's and the checkers' business.
class LanSocket : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `share`: other sockets may bind the same port (a wildcard listener beside
    // per-address ones). A port of 0 binds a free one.
    virtual bool bind(const QHostAddress& address, quint16 port, bool share, QString* error) = 0;
    virtual quint16 localPort() const = 0;
    // Empty when the datagram left, else why it did not.
    virtual QString send(const QByteArray& payload, const QHostAddress& peer, quint16 port) = 0;
    virtual void close() = 0;

    // A real socket when `network` is null.
    static LanSocket* open(platform::MemoryNetwork* network, QObject* parent);

signals:
    void arrived(const QNetworkDatagram& datagram);
};

} // namespace sim
