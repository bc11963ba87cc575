// The module's command protocol: the routines that send a command, wait for
// its answer and retry.
#include "Engine.h"

#include "ReplyJudge.h"
#include "TibboProtocol.h"

namespace {
constexpr int kLoginTries = 3;

// The value of a "G" answer: all of it but the status letter.
QString settingValue(int status, const QByteArray& lastReply)
{
    if (status == tibbo::kSuccess && lastReply.size() >= 2)
        return QString::fromLatin1(lastReply.mid(1));
    return QString();
}
} // namespace

int Engine::exchangeCommand(const QString& ip, const QByteArray& command, int kind)
{
    beginExchange(kind, ip, Endpoint::Command);
    sendCommand(ip, command); // a failed send has been reported; the exchange ends by its timeout
    m_timeout.start(m_settings.replyTimeoutMs);
    WaitForReply();
    return ReplyStatus;
}

int Engine::SendTibboCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress)
{
    for (int attempt = 1; attempt <= tries; ++attempt) {
        if (stepProgress)
            m_reporter.stepProgress();
        // An error letter is retried like silence: only success ends the tries early.
        if (exchangeCommand(ip, command, static_cast<int>(reply::Kind::CommandAcknowledgement)) ==
            tibbo::kSuccess)
            break;
    }
    return ReplyStatus;
}

int Engine::AssignIpByMac(const QString& newIp, const QString& mac, int repeats)
{
    bool lastAttemptSilent = false;
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        beginExchange(static_cast<int>(reply::Kind::CommandAcknowledgement), QString(), Endpoint::Command);
        broadcastCommand(tibbo::assignIpCommand(mac, newIp));
        m_timeout.start(m_settings.replyTimeoutMs);
        WaitForReply();
        // Repeated while modules keep answering: the module may answer from its old
        // address before it takes the new one. Silence means it has taken it.
        lastAttemptSilent = ReplyStatus == tibbo::kNoAnswer;
        if (lastAttemptSilent)
            break;
    }
    return lastAttemptSilent ? tibbo::kSuccess : ReplyStatus;
}

int Engine::readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer)
{
    const int login = SendTibboCommand(ip, tibbo::loginCommand(), kLoginTries, false);
    if (login != tibbo::kSuccess) {
        if (login != tibbo::kNoAnswer || reportNoAnswer)
            m_reporter.showMessage(tibbo::ErrorText(login));
        return login;
    }
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        if (exchangeCommand(ip, tibbo::getCommand(code), static_cast<int>(reply::Kind::SettingValue)) ==
            tibbo::kSuccess)
            break;
    }
    value = settingValue(ReplyStatus, LastReply);
    return ReplyStatus;
}

int Engine::ReadDestinationIp(QString& value, const QString& ip, int repeats)
{
    return readSetting(value, ip, "DI", repeats, false);
}

int Engine::ReadGatewayIp(QString& value, const QString& ip, int repeats)
{
    return readSetting(value, ip, "GI", repeats, true);
}

int Engine::ReadNetmask(QString& value, const QString& ip, int repeats)
{
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        const int login = SendTibboCommand(ip, tibbo::loginCommand(), repeats, false);
        if (login != tibbo::kSuccess)
            return login;
        if (exchangeCommand(ip, tibbo::getCommand("NM"), static_cast<int>(reply::Kind::SettingValue)) ==
            tibbo::kSuccess)
            break;
    }
    value = settingValue(ReplyStatus, LastReply);
    return ReplyStatus;
}
