// The engine's sockets, its socket failures and the end of the program.
#include "Engine.h"

#include "SocketWarnings.h"
#include "platform/MemoryNetwork.h"
#include "platform/SocketError.h"
#include "platform/UdpEndpoint.h"

#include <QAbstractEventDispatcher>
#include <QScopedValueRollback>

namespace {
platform::NetworkEndpoint* openEndpoint(const EngineSettings& settings, quint16 localPort, bool commands,
                                        QObject* parent)
{
    if (settings.network)
        return settings.network->openEndpoint(localPort, commands, parent);
    auto* socket = new platform::UdpEndpoint(localPort, commands, parent);
    socket->setBroadcastOnEveryInterface(commands && settings.broadcastOnEveryInterface);
    return socket;
}
} // namespace

Engine::Engine(Reporter& reporter, const EngineSettings& settings, QObject* parent)
    : QObject(parent), m_reporter(reporter), m_settings(settings),
      m_commandSocket(openEndpoint(settings, settings.initialCommandPort, true, this)),
      m_checkerSocket(openEndpoint(settings, settings.localCheckerPort, false, this))
{
    connect(&m_timeout, &ProtocolTimer::timeout, this, [this] {
        m_timeout.stop();
        HandleReply(QByteArray(), reply::kTimeoutSource, ReplyKind);
    });

    connect(m_commandSocket, &platform::NetworkEndpoint::datagramArrived, this,
            [this](const QByteArray& payload, const QString& source) {
                onDatagram(Endpoint::Command, payload, source);
            });
    connect(m_checkerSocket, &platform::NetworkEndpoint::datagramArrived, this,
            [this](const QByteArray& payload, const QString& source) {
                onDatagram(Endpoint::Checker, payload, source);
            });
    connect(m_commandSocket, &platform::NetworkEndpoint::socketError, this, &Engine::onCommandSocketError);
    connect(m_checkerSocket, &platform::NetworkEndpoint::socketError, this, &Engine::onCheckerSocketError);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Engine::wakeIfWaitEnded);
}

Engine::~Engine() = default;

bool Engine::send(Endpoint endpoint, const QByteArray& payload, const QString& address)
{
    // A program that is ending opens no socket again, not even to fail.
    if (m_ending)
        return false;
    const QScopedValueRollback<bool> toOneChecker(m_sendingToOneChecker,
                                                  address != m_settings.broadcastAddress);
    if (endpoint == Endpoint::Command)
        return m_commandSocket->send(payload, address, m_settings.modulePort);
    return m_checkerSocket->send(payload, address, m_settings.checkerPort);
}

void Engine::SendCommandWithoutAnswer(const QString& ip, const QByteArray& command)
{
    send(Endpoint::Command, command, ip);
}

void Engine::report(const QString& text)
{
    if (!m_ending)
        m_reporter.showMessage(text);
}

void Engine::requestTermination()
{
    m_ending = true;
    m_timeout.stop();
    m_reporter.terminate();
}

// A checker whose address this computer cannot reach (one still set for another
// network, on a laptop without a gateway) fails its own exchange: it is listed
// as not reachable and can be re-addressed by its MAC. Ending the program
// would leave the technician no way to do that.
bool Engine::failsOneCheckerOnly(int wsaError) const
{
    return m_sendingToOneChecker && platform::isDestinationError(wsaError);
}

// Once the program is ending, further failures of the same cause are not
// shown again: one warning per failure would bury the technician in boxes.
// The program counts as ending before the warning is shown, so that nothing
// the user does while it is up starts another exchange.
void Engine::onCommandSocketError(int wsaError, const QString& description)
{
    if (m_ending || failsOneCheckerOnly(wsaError))
        return;
    m_ending = true;
    m_reporter.showSocketWarning(warnings::commandSocketWarning(wsaError, description));
    requestTermination();
}

void Engine::onCheckerSocketError(int wsaError, const QString& description)
{
    if (m_ending || failsOneCheckerOnly(wsaError))
        return;
    m_ending = true;
    m_reporter.showSocketWarning(warnings::checkerSocketWarning(wsaError, description));
    m_checkerSocket->close();
    m_commandSocket->close();
    requestTermination();
}

void Engine::RestartAllAndClose()
{
    for (int i = 1; i <= kSlotCount; ++i) {
        if (Devices[i].inUse())
            send(Endpoint::Command, tibbo::restartCommand(), Devices[i].IP);
    }
    ProcessMessagesFor(m_settings.closeWaitMs);
    m_ending = true;
    m_timeout.stop();
    m_commandSocket->close();
    m_checkerSocket->close();
}
