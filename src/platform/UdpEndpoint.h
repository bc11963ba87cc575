#pragma once

#include "NetworkEndpoint.h"

#include <cstdint>

class QUdpSocket;

namespace platform {

// The endpoint over one real UDP socket of this machine.
class UdpEndpoint : public NetworkEndpoint {
    Q_OBJECT
public:
    UdpEndpoint(quint16 localPort, bool allowBroadcast, QObject* parent = nullptr);
    ~UdpEndpoint() override;

    void setLocalPort(quint16 port) override { m_localPort = port; }
    quint16 localPort() const override { return m_localPort; }
    quint16 boundPort() const override;
    bool isOpen() const override;

    // On: a datagram to the limited broadcast 255.255.255.255 leaves once out of
    // every interface that can carry it (see send), instead of only out of the
    // one the routing table picks, which is none on a LAN without a gateway.
    void setBroadcastOnEveryInterface(bool on) { m_broadcastOnEveryInterface = on; }

    // With broadcasting on every interface, a limited broadcast fails only when no
    // interface took it, with the error of the last one tried; on a machine with
    // no such interface it is sent as any other datagram.
    bool send(const QByteArray& payload, const QString& address, quint16 port) override;

    void close() override;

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
    QString m_lastAddress; // the last address sent to, and its value
    std::uint32_t m_lastAddressValue = 0;
    QString m_lastSource; // the source of the last datagram read, and its value
    quint32 m_lastSourceValue = 0;
};

} // namespace platform
