#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>

class QUdpSocket;

namespace platform {

// One UDP socket as the tool uses it: bound lazily to a fixed local port at its
// first send, one event per arriving datagram with its dotted source, and every
// failure reported as an event carrying a WinSock number and description before
// the failing call returns.
class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBufferSize = 4096;

    UdpEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent = nullptr);
    ~UdpEndpoint() override;

    // Takes effect at the bind, i.e. only before the first send.
    void setLocalPort(quint16 port) { m_localPort = port; }
    quint16 localPort() const { return m_localPort; }
    // The port actually bound (differs from localPort() when that is 0); 0 before the bind.
    quint16 boundPort() const;
    bool isOpen() const;

    // On: a datagram to the limited broadcast 255.255.255.255 leaves once out of
    // every interface that can carry it (see send), instead of only out of the
    // one the routing table picks, which is none on a LAN without a gateway.
    void setBroadcastOnEveryInterface(bool on) { m_broadcastOnEveryInterface = on; }

    // Sends exactly these bytes as one datagram to a dotted address. Returns false
    // when the send failed; socketError has then been emitted already. With
    // broadcasting on every interface, a limited broadcast fails only when no
    // interface took it, with the error of the last one tried; on a machine with
    // no such interface it is sent as any other datagram.
    bool send(const QByteArray& payload, const QString& address, quint16 port);

    void close();

signals:
    // A datagram longer than kReadBufferSize arrives cut to its first kReadBufferSize bytes.
    void datagramArrived(const QByteArray& payload, const QString& source);
    void socketError(int wsaError, const QString& description);

private:
    bool ensureOpen();
    bool sendToReportingFailure(const QByteArray& payload, std::uint32_t address, quint16 port);
    // These return 0 or the WinSock number of the failure.
    int sendTo(const QByteArray& payload, std::uint32_t address, quint16 port);
    int sendOutOf(int interfaceIndex, const QByteArray& payload, quint16 port);
    bool broadcastOnEveryInterface(const QByteArray& payload, quint16 port);
    void readPending();
    void fail(const char* step, int wsaError);

    QUdpSocket* m_socket = nullptr;
    quint16 m_localPort;
    bool m_allowBroadcast;
    bool m_broadcastOnEveryInterface = false;
};

} // namespace platform
