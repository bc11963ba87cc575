#include "ProtocolTimer.h"

#include <algorithm>

namespace {

// Windows serves timers shorter than this with the same multimedia timers as
// precise ones; the coarse timer must not be made one of them.
constexpr qint64 kShortestCoarseMs = 20;

} // namespace

ProtocolTimer::ProtocolTimer(QObject* parent) : QObject(parent), m_deadline(QDeadlineTimer::Forever)
{
    m_precise.setTimerType(Qt::PreciseTimer);
    m_coarse.setTimerType(Qt::CoarseTimer);
    for (QTimer* timer : {&m_precise, &m_coarse}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &ProtocolTimer::onTimer);
    }
}

// Timers still running from an earlier start are kept when they end no later
// than the new deadline: they wake the deadline check, which waits on for what
// is left. The engine starts and stops its reply timer for every exchange,
// thousands a minute; stopping and starting two system timers each time would
// cost more than the exchange itself.
void ProtocolTimer::start(int milliseconds)
{
    m_deadline = QDeadlineTimer(std::max(0, milliseconds), Qt::PreciseTimer);
    m_active = true;
    if (!m_precise.isActive() || m_armedUntil.deadlineNSecs() > m_deadline.deadlineNSecs())
        arm();
}

// The timers run on; waking a stopped timer does nothing.
void ProtocolTimer::stop()
{
    m_active = false;
}

int ProtocolTimer::remainingTime() const
{
    return m_active ? static_cast<int>(m_deadline.remainingTime()) : -1;
}

void ProtocolTimer::arm()
{
    const qint64 left = m_deadline.remainingTime();
    m_armedUntil = QDeadlineTimer(left, Qt::PreciseTimer);
    m_precise.start(static_cast<int>(left));
    m_coarse.start(static_cast<int>(std::max(left, kShortestCoarseMs)));
}

void ProtocolTimer::onTimer()
{
    if (!m_active)
        return;
    if (!m_deadline.hasExpired()) {
        arm();
        return;
    }
    stop();
    emit timeout();
}
