// The discovery cycle that every refresh of the checker list runs, and the
// checker frames it ends with.
#include "Engine.h"

#include "CheckerFrames.h"
#include "ReplyJudge.h"
#include "TibboProtocol.h"
#include "platform/UdpEndpoint.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {
constexpr int kAddressQueryRepeats = 2;
}

void Engine::StartDiscovery()
{
    m_reporter.clearRows();
    for (int i = 1; i <= kSlotCount; ++i) {
        NumerIP& slot = Devices[i];
        slot.IP.clear();
        slot.MAC.clear();
        slot.EchoInfo.clear();
        slot.ServerIP.clear();
        slot.Reachable = 0;
        slot.ThreeLineMode = 0;
        slot.ModeCapable = 0;
    }
    beginExchange(static_cast<int>(reply::Kind::Echo), QString(), Endpoint::Command);
    // Only takes effect while the socket has never been used, i.e. on the first refresh.
    m_commandSocket->setLocalPort(m_settings.localCommandPort);
    broadcastCommand(tibbo::echoCommand());
    m_timeout.start(m_settings.replyTimeoutMs);
}

bool Engine::QueryServerAddresses()
{
    // The echo answers arrive while this wait lets the event loop run.
    ProcessMessagesFor(m_settings.discoveryWaitMs);
    if (!Devices[1].inUse())
        return false;
    bool allAnswered = true;
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        const QString ip = Devices[i].IP;
        const bool answered =
            ReadDestinationIp(Devices[i].ServerIP, ip, kAddressQueryRepeats) == tibbo::kSuccess;
        Devices[i].Reachable = answered ? 1 : 0;
        allAnswered = allAnswered && answered;
    }
    return allAnswered;
}

bool Engine::QueryRouterAddresses()
{
    const QDeadlineTimer deadline(m_settings.routerPhaseWaitMs, Qt::PreciseTimer);
    while (!Devices[1].inUse()) {
        if (deadline.hasExpired())
            return false;
        ProcessMessagesFor(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 10)));
    }
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        const QString ip = Devices[i].IP;
        Devices[i].Reachable =
            ReadGatewayIp(Devices[i].RouterIP, ip, kAddressQueryRepeats) == tibbo::kSuccess ? 1 : 0;
    }
    return true;
}

void Engine::FillDeviceList()
{
    SortDevices(Devices);
    for (int i = 1; i <= kSlotCount; ++i) {
        if (Devices[i].inUse())
            m_reporter.appendRow(RowFor(Devices[i]));
    }
}

void Engine::RunDiscoveryCycle()
{
    StartDiscovery();
    const bool serverPhase = QueryServerAddresses();
    // The router phase runs only when every checker answered the server phase.
    const bool routerPhase = serverPhase && QueryRouterAddresses();
    m_reporter.addressPhasesEnded(routerPhase);
    FillDeviceList();
    QueryCheckerTypes();
}

int Engine::SendCheckerFrame(const QString& ip, const QByteArray& frame, int kind)
{
    beginExchange(kind, ip, Endpoint::Checker);
    if (!m_checkerSocket->send(frame, ip, m_settings.checkerPort))
        return tibbo::kFrameNotSent;
    m_timeout.start(m_settings.replyTimeoutMs);
    WaitForReply();
    return ReplyStatus;
}

bool Engine::SetCheckerMode(int modeIndex, const QString& ip)
{
    return SendCheckerFrame(ip, frames::modeFrame(modeIndex),
                            static_cast<int>(reply::Kind::CheckerModeAcknowledgement)) == tibbo::kSuccess;
}

void Engine::QueryCheckerTypes()
{
    // Stops at the first slot that is not reachable rather than skipping it, and
    // never asks slot 255.
    for (int i = 1; i < kSlotCount && Devices[i].inUse() && Devices[i].Reachable; ++i) {
        QString text = frames::kUnknownType;
        const QString ip = Devices[i].IP;
        if (SendCheckerFrame(ip, frames::typeQuery(), static_cast<int>(reply::Kind::CheckerType)) ==
            tibbo::kSuccess) {
            Devices[i].ModeCapable = 0;
            const frames::CheckerType type = frames::interpretTypeAnswer(LastReply);
            text = type.text;
            Devices[i].ModeCapable = type.modeCapable ? 1 : 0;
            if (type.threeLineMode)
                Devices[i].ThreeLineMode = *type.threeLineMode ? 1 : 0;
        }
        m_reporter.setRowType(i - 1, text);
    }
}
