// The exchanges of frames with the checkers themselves: the type phase that
// ends every refresh, and the display mode.
#include "Engine.h"

#include "CheckerFrames.h"

int Engine::SendCheckerFrame(const QString& ip, const QByteArray& frame, reply::Kind kind)
{
    return exchange(kind, ip, Endpoint::Checker, frame, tibbo::kFrameNotSent).status;
}

int Engine::SendModeFrame(int modeIndex, const QString& ip)
{
    return SendCheckerFrame(ip, frames::modeFrame(modeIndex), reply::Kind::CheckerModeAcknowledgement);
}

bool Engine::SetCheckerMode(int modeIndex, const QString& ip)
{
    return SendModeFrame(modeIndex, ip) == tibbo::kSuccess;
}

void Engine::queryCheckerTypes(int run)
{
    // Every reachable checker is asked, past any that is not: a switched-off or
    // protected one must not hide the types of those after it. Slot 255 is never asked.
    QList<int> asked;
    for (int i = 1; i < kSlotCount && Devices[i].inUse(); ++i) {
        if (Devices[i].Reachable)
            asked << i;
    }
    for (qsizetype n = 0; n < asked.size(); ++n) {
        m_reporter.refreshProgress(RefreshPhase::CheckerTypes, static_cast<int>(n) + 1,
                                   static_cast<int>(asked.size()));
        if (!queryCheckerType(asked[n], run))
            return;
    }
}

std::optional<int> Engine::queryCheckerType(int slot, int run)
{
    QString text = frames::kUnknownType;
    const Outcome answer = exchange(reply::Kind::CheckerType, Devices[slot].IP, Endpoint::Checker,
                                    frames::typeQuery(), tibbo::kFrameNotSent);
    if (superseded(run))
        return std::nullopt;
    if (answer.status == tibbo::kSuccess) {
        Devices[slot].ModeCapable = 0;
        const frames::CheckerType type = frames::interpretTypeAnswer(answer.reply);
        text = type.text;
        Devices[slot].ModeCapable = type.modeCapable ? 1 : 0;
        if (type.threeLineMode)
            Devices[slot].ThreeLineMode = *type.threeLineMode ? 1 : 0;
    }
    if (slot - 1 < m_listRows.size()) {
        m_listRows[slot - 1].hasTypeText = true;
        m_listRows[slot - 1].typeText = text;
    }
    m_reporter.setRowType(slot - 1, text);
    return answer.status;
}
