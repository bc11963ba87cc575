#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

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

    // Sends exactly these bytes as one datagram to a dotted address. Returns false
    // when the send failed; socketError has then been emitted already.
    bool send(const QByteArray& payload, const QString& address, quint16 port);

    void close();

signals:
    // A datagram longer than kReadBufferSize arrives cut to its first kReadBufferSize bytes.
    void datagramArrived(const QByteArray& payload, const QString& source);
    void socketError(int wsaError, const QString& description);

private:
    bool ensureOpen();
    void readPending();
    void fail(const char* step, int wsaError);

    QUdpSocket* m_socket = nullptr;
    quint16 m_localPort;
    bool m_allowBroadcast;
};

} // namespace platform
