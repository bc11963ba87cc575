// The exchange core: one pending exchange, the dispatcher every datagram and
// every timeout passes through, and the waits that let the user act meanwhile.
#include "Engine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <utility>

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

void Engine::HandleReply(const QByteArray& reply, const QString& source, reply::Kind kind)
{
    if (reply.isEmpty() && source.isEmpty())
        return;
    if (source == reply::kTimeoutSource) {
        settle(tibbo::kNoAnswer);
        return;
    }
    if (reply.isEmpty())
        return;
    // A unicast exchange is the addressed device's business alone: a late echo
    // answer or another device's datagram must not pass for its answer.
    if (!m_pendingPeer.isEmpty() && (source != m_pendingPeer || m_currentEndpoint != m_pendingEndpoint))
        return;

    // With every slot taken, echo answers are dropped, even those that would end
    // the exchange. Only an echo fills a slot: other answers need not look for one.
    int free = 1;
    if (kind == reply::Kind::Echo) {
        while (free <= kSlotCount && !Devices[free].MAC.isEmpty())
            ++free;
        if (free > kSlotCount)
            return;
    }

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
        if (!send(Endpoint::Checker, judgement.acknowledgement, source))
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

bool Engine::cancelled() const
{
    return m_ending || (m_activeRun != 0 && m_activeRun != m_discoveryRun);
}

// Whatever runs inside the wait (a button the user pressed, a box closed)
// belongs to no refresh until it says so itself.
template <typename Done> void Engine::waitUntil(Done done)
{
    const int owner = m_activeRun;
    const ActiveRun nothingYet(*this, 0);
    ++m_waitDepth;
    const auto ended = [&] { return done() || m_ending || (owner != 0 && owner != m_discoveryRun); };
    const WaitEnd end{[](const void* condition) { return (*static_cast<const decltype(ended)*>(condition))(); },
                      &ended};
    const WaitEnd* const outer = std::exchange(m_innermostWait, &end);
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_innermostWait = outer;
    --m_waitDepth;
}

// Windows' event loop delivers the events posted so far when a wait begins,
// then blocks until a message comes, even when one of those events has ended
// the wait. On the in-memory network every answer is such an event; unwoken,
// the wait would sit until its reply timer ran out.
void Engine::wakeIfWaitEnded()
{
    if (m_innermostWait && m_innermostWait->reached(m_innermostWait->condition))
        QAbstractEventDispatcher::instance(thread())->wakeUp();
}

void Engine::WaitForReply()
{
    // Blocks in the event loop until something arrives, so a wait costs no CPU.
    waitUntil([this] { return ReplyStatus != tibbo::kPending; });
    // A wait that was given up ends like silence.
    if (ReplyStatus == tibbo::kPending)
        settle(tibbo::kNoAnswer);
}

void Engine::ProcessMessagesFor(int milliseconds)
{
    ProtocolTimer wake;
    bool woken = false;
    connect(&wake, &ProtocolTimer::timeout, this, [&woken] { woken = true; });
    wake.start(milliseconds);
    waitUntil([&] { return woken; });
}

void Engine::beginExchange(reply::Kind kind, const QString& peer, Endpoint endpoint)
{
    ReplyStatus = tibbo::kPending;
    ReplyKind = kind;
    m_pendingPeer = peer;
    m_pendingEndpoint = endpoint;
}

void Engine::suspendPendingExchange()
{
    m_suspended.append({ReplyStatus, ReplyKind, LastReply, m_pendingPeer, m_pendingEndpoint,
                        m_timeout.isActive() ? m_timeout.remainingTime() : -1});
    m_timeout.stop();
}

void Engine::resumeSuspendedExchange()
{
    const SuspendedExchange outer = m_suspended.takeLast();
    ReplyStatus = outer.status;
    ReplyKind = outer.kind;
    LastReply = outer.lastReply;
    m_pendingPeer = outer.peer;
    m_pendingEndpoint = outer.endpoint;
    if (outer.remainingMs >= 0)
        m_timeout.start(outer.remainingMs);
    else
        m_timeout.stop();
}

Engine::Outcome Engine::exchange(reply::Kind kind, const QString& peer, Endpoint endpoint,
                                 const QByteArray& payload, int sendFailure)
{
    // Nothing is sent for code that has been given up.
    if (cancelled())
        return {sendFailure, QByteArray()};
    // Begun inside somebody's wait: that exchange is put aside, not overwritten.
    const bool nested = m_waitDepth > 0;
    if (nested)
        suspendPendingExchange();
    beginExchange(kind, peer, endpoint);
    Outcome outcome{tibbo::kNoAnswer, QByteArray()};
    if (send(endpoint, payload, peer.isEmpty() ? m_settings.broadcastAddress : peer)) {
        m_timeout.start(m_settings.replyTimeoutMs);
        WaitForReply();
        outcome.status = ReplyStatus;
        const bool keepsReply = kind == reply::Kind::SettingValue || kind == reply::Kind::CheckerType ||
                                kind == reply::Kind::CheckerModeAcknowledgement;
        if (ReplyStatus == tibbo::kSuccess && keepsReply)
            outcome.reply = LastReply;
    } else {
        // The peer is out of reach, or the socket's warning has been shown and
        // the program is ending: no answer can come, so there is nothing to wait for.
        settle(tibbo::kNoAnswer);
        outcome.status = sendFailure;
    }
    if (nested)
        resumeSuspendedExchange();
    return outcome;
}
