#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {

// The seam between the engine and a network: one datagram endpoint as the tool
// uses it, bound lazily to a fixed local port at its first send, one event per
// arriving datagram with its dotted source, and every failure reported as an
// event carrying a WinSock number and description before the failing call
// returns. Datagrams never arrive inside send: always later, through the event
// loop. UdpEndpoint carries them over the machine's sockets, MemoryNetwork's
// endpoints over a network held in memory.
class NetworkEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBufferSize = 4096;

    using QObject::QObject;

    // Takes effect at the bind, i.e. only before the first send.
    virtual void setLocalPort(quint16 port) = 0;
    virtual quint16 localPort() const = 0;
    // The port actually bound (differs from localPort() when that is 0); 0 before the bind.
    virtual quint16 boundPort() const = 0;
    virtual bool isOpen() const = 0;

    // Sends exactly these bytes as one datagram to a dotted address. Returns
    // false when the send failed; socketError has then been emitted already.
    virtual bool send(const QByteArray& payload, const QString& address, quint16 port) = 0;

    virtual void close() = 0;

signals:
    // A datagram longer than kReadBufferSize arrives cut to its first kReadBufferSize bytes.
    void datagramArrived(const QByteArray& payload, const QString& source);
    void socketError(int wsaError, const QString& description);
};

} // namespace platform
