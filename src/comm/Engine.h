#pragma once

#include "EngineSettings.h"
#include "Reporter.h"
#include "devices.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace platform {
class UdpEndpoint;
}

// The one place every conversation with a checker goes through: the device
// table, the single pending exchange, the two UDP endpoints and the reply timer.
// At most one exchange is pending; a sender marks it pending, sends one
// datagram and waits while the event loop runs until HandleReply settles it.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(Reporter& reporter, const EngineSettings& settings = {}, QObject* parent = nullptr);
    ~Engine() override;

    const EngineSettings& settings() const { return m_settings; }
    Reporter& reporter() { return m_reporter; }

    // The exchange state, under the names the people who know this tool use.
    DeviceTable Devices;
    int ReplyStatus = 0;
    int ReplyKind = 0;
    QByteArray LastReply;

    platform::UdpEndpoint& GniazdoTransmisjiRozkazowDoTibbo() { return *m_commandSocket; }
    platform::UdpEndpoint& GniazdoTransmisjiRozkazowDoSprawdzarki() { return *m_checkerSocket; }
    QTimer& Timeout() { return m_timeout; }

    // --- the reply engine
    void HandleReply(const QByteArray& reply, const QString& source, int kind);
    void WaitForReply();
    bool IsKnownMac(const QByteArray& reply) const;
    // Lets the event loop run for the given time; the user, the sockets and the timer go on meanwhile.
    void ProcessMessagesFor(int milliseconds);

    // --- the module's command protocol
    int SendTibboCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress);
    int AssignIpByMac(const QString& newIp, const QString& mac, int repeats);
    int ReadDestinationIp(QString& value, const QString& ip, int repeats);
    int ReadGatewayIp(QString& value, const QString& ip, int repeats);
    int ReadNetmask(QString& value, const QString& ip, int repeats);

    // --- the checker's frames
    int SendCheckerFrame(const QString& ip, const QByteArray& frame, int kind);
    bool SetCheckerMode(int modeIndex, const QString& ip);

    // --- the discovery cycle, in the order a refresh runs it
    void StartDiscovery();
    bool QueryServerAddresses();
    bool QueryRouterAddresses();
    void FillDeviceList();
    void QueryCheckerTypes();
    // The whole cycle, in that order.
    void RunDiscoveryCycle();

    // Sends one module command and does not wait for its answer (a restart has none).
    void SendCommandWithoutAnswer(const QString& ip, const QByteArray& command);

    // Restarts every listed module without waiting for answers, then closes both sockets.
    void RestartAllAndClose();

    bool terminationRequested() const { return m_terminationRequested; }

private:
    enum class Endpoint { Command, Checker };

    void onDatagram(Endpoint endpoint, const QByteArray& payload, const QString& source);
    void onCommandSocketError(int wsaError, const QString& description);
    void onCheckerSocketError(int wsaError, const QString& description);
    void requestTermination();

    // Starts an exchange: pending, expecting `kind`, settled only by `peer` on
    // `endpoint`, or by anybody when the datagram went out as a broadcast.
    void beginExchange(int kind, const QString& peer, Endpoint endpoint);
    void settle(int status);
    bool sendCommand(const QString& ip, const QByteArray& command);
    bool broadcastCommand(const QByteArray& command);
    int exchangeCommand(const QString& ip, const QByteArray& command, int kind);
    int readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer);

    Reporter& m_reporter;
    EngineSettings m_settings;
    platform::UdpEndpoint* m_commandSocket;
    platform::UdpEndpoint* m_checkerSocket;
    QTimer m_timeout;

    QString m_pendingPeer; // empty: a broadcast exchange, any source settles it
    Endpoint m_pendingEndpoint = Endpoint::Command;
    Endpoint m_currentEndpoint = Endpoint::Command; // the socket the datagram being handled came in on
    bool m_terminationRequested = false;
};
