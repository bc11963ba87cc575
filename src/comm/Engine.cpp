#include "Engine.h"

#include "ReplyJudge.h"
#include "SocketWarnings.h"
#include "TibboProtocol.h"
#include "platform/UdpEndpoint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <algorithm>

namespace {
const QString kTimeoutSource = QStringLiteral("TIMEOUT");
}

Engine::Engine(Reporter& reporter, const EngineSettings& settings, QObject* parent)
    : QObject(parent), m_reporter(reporter), m_settings(settings),
      m_commandSocket(new platform::UdpEndpoint(settings.initialCommandPort, true, this)),
      m_checkerSocket(new platform::UdpEndpoint(settings.localCheckerPort, false, this))
{
    // A coarse timer fires up to 5 % early; the reply timeout is a protocol figure.
    m_timeout.setTimerType(Qt::PreciseTimer);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(m_settings.replyTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        m_timeout.stop();
        HandleReply(QByteArray(), kTimeoutSource, ReplyKind);
    });

    connect(m_commandSocket, &platform::UdpEndpoint::datagramArrived, this,
            [this](const QByteArray& payload, const QString& source) {
                onDatagram(Endpoint::Command, payload, source);
            });
    connect(m_checkerSocket, &platform::UdpEndpoint::datagramArrived, this,
            [this](const QByteArray& payload, const QString& source) {
                onDatagram(Endpoint::Checker, payload, source);
            });
    connect(m_commandSocket, &platform::UdpEndpoint::socketError, this, &Engine::onCommandSocketError);
    connect(m_checkerSocket, &platform::UdpEndpoint::socketError, this, &Engine::onCheckerSocketError);
}

Engine::~Engine() = default;

void Engine::onDatagram(Endpoint endpoint, const QByteArray& payload, const QString& source)
{
    m_currentEndpoint = endpoint;
    HandleReply(payload, source, ReplyKind);
}

void Engine::settle(int status)
{
    ReplyStatus = status;
    m_timeout.stop();
}

void Engine::HandleReply(const QByteArray& reply, const QString& source, int kind)
{
    if (reply.isEmpty() && source.isEmpty())
        return;
    if (source == kTimeoutSource) {
        settle(tibbo::kNoAnswer);
        return;
    }
    if (reply.isEmpty())
        return;
    // A unicast exchange is the addressed device's business alone: a late echo
    // answer or another device's datagram must not pass for its answer.
    if (!m_pendingPeer.isEmpty() && (source != m_pendingPeer || m_currentEndpoint != m_pendingEndpoint))
        return;

    // With every slot taken, echo answers are dropped, even those that would end the exchange.
    int free = 1;
    while (free <= kSlotCount && !Devices[free].MAC.isEmpty())
        ++free;
    if (kind == static_cast<int>(reply::Kind::Echo) && free > kSlotCount)
        return;

    const reply::Judgement judgement = reply::judge(reply, kind);
    using Action = reply::Judgement::Action;
    switch (judgement.action) {
    case Action::Ignore:
        return;
    case Action::Settle:
        settle(judgement.status);
        return;
    case Action::SettleKeepingReply:
        LastReply = reply;
        settle(tibbo::kSuccess);
        return;
    case Action::FillSlot: {
        if (IsKnownMac(reply))
            return;
        NumerIP& slot = Devices[free];
        slot.MAC = judgement.echo.mac;
        slot.EchoInfo = judgement.echo.echoInfo;
        slot.SettingsError = judgement.echo.settingsError ? 1 : 0;
        slot.IP = source;
        settle(tibbo::kSuccess);
        return;
    }
    case Action::AcknowledgeThenSettle:
        if (!m_checkerSocket->send(judgement.acknowledgement, source, m_settings.checkerPort))
            return;
        LastReply = reply;
        settle(tibbo::kSuccess);
        return;
    }
}

bool Engine::IsKnownMac(const QByteArray& reply) const
{
    const QString mac = reply::macOfEcho(reply);
    for (int i = 1; i <= kSlotCount && !Devices[i].MAC.isEmpty(); ++i) {
        if (Devices[i].MAC == mac)
            return true;
    }
    return false;
}

void Engine::WaitForReply()
{
    // Blocks in the event loop until something arrives, so a wait costs no CPU.
    while (ReplyStatus == tibbo::kPending)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Engine::ProcessMessagesFor(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    while (!deadline.hasExpired()) {
        wake.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void Engine::beginExchange(int kind, const QString& peer, Endpoint endpoint)
{
    ReplyStatus = tibbo::kPending;
    ReplyKind = kind;
    m_pendingPeer = peer;
    m_pendingEndpoint = endpoint;
}

bool Engine::sendCommand(const QString& ip, const QByteArray& command)
{
    return m_commandSocket->send(command, ip, m_settings.modulePort);
}

bool Engine::broadcastCommand(const QByteArray& command)
{
    return m_commandSocket->send(command, m_settings.broadcastAddress, m_settings.modulePort);
}

void Engine::requestTermination()
{
    if (m_terminationRequested)
        return;
    m_terminationRequested = true;
    m_reporter.terminate();
}

// Once the program is ending, further failures of the same cause are not shown
// again: one warning per failure would bury the technician in boxes.
void Engine::onCommandSocketError(int wsaError, const QString& description)
{
    if (m_terminationRequested)
        return;
    m_reporter.showSocketWarning(warnings::commandSocketWarning(wsaError, description));
    requestTermination();
}

void Engine::onCheckerSocketError(int wsaError, const QString& description)
{
    if (m_terminationRequested)
        return;
    m_reporter.showSocketWarning(warnings::checkerSocketWarning(wsaError, description));
    m_checkerSocket->close();
    m_commandSocket->close();
    requestTermination();
}

void Engine::SendCommandWithoutAnswer(const QString& ip, const QByteArray& command)
{
    sendCommand(ip, command);
}

void Engine::RestartAllAndClose()
{
    for (int i = 1; i <= kSlotCount; ++i) {
        if (Devices[i].inUse())
            sendCommand(Devices[i].IP, tibbo::restartCommand());
    }
    ProcessMessagesFor(m_settings.closeWaitMs);
    m_commandSocket->close();
    m_checkerSocket->close();
}
