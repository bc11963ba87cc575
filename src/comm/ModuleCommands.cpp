// The module's command protocol: the routines that send a command, wait for
// its answer and retry.
#include "Engine.h"

namespace {
constexpr int kLoginTries = 3;
} // namespace

// The value of a "G" answer: all of it but the status letter.
QString Engine::settingValue(const Outcome& outcome)
{
    if (outcome.status == tibbo::kSuccess && outcome.reply.size() >= 2)
        return QString::fromLatin1(outcome.reply.mid(1));
    return QString();
}

int Engine::SendTibboCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress)
{
    int status = tibbo::kNoAnswer;
    for (int attempt = 1; attempt <= tries && !cancelled(); ++attempt) {
        if (stepProgress)
            m_reporter.stepProgress();
        // An error letter is retried like silence: only success ends the tries early.
        status =
            exchange(reply::Kind::CommandAcknowledgement, ip, Endpoint::Command, command, tibbo::kNoAnswer)
                .status;
        if (status == tibbo::kSuccess)
            break;
    }
    return status;
}

int Engine::AssignIpByMac(const QString& newIp, const QString& mac, int repeats)
{
    int status = tibbo::kNoAnswer;
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        status = exchange(reply::Kind::CommandAcknowledgement, QString(), Endpoint::Command,
                          tibbo::assignIpCommand(mac, newIp), tibbo::kNoAnswer)
                     .status;
        // Given up because the program is ending: that silence proves nothing.
        if (cancelled())
            return tibbo::kNoAnswer;
        // Repeated while modules keep answering: the module may answer from its old
        // address before it takes the new one. Silence means it has taken it.
        if (status == tibbo::kNoAnswer)
            return tibbo::kSuccess;
    }
    return status;
}

int Engine::readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer)
{
    const int login = SendTibboCommand(ip, tibbo::loginCommand(), kLoginTries, false);
    if (cancelled())
        return login;
    if (login != tibbo::kSuccess) {
        if (login != tibbo::kNoAnswer || reportNoAnswer)
            report(tibbo::ErrorText(login));
        return login;
    }
    Outcome outcome{tibbo::kNoAnswer, QByteArray()};
    for (int attempt = 1; attempt <= repeats && !cancelled(); ++attempt) {
        outcome = exchange(reply::Kind::SettingValue, ip, Endpoint::Command, tibbo::getCommand(code),
                           tibbo::kNoAnswer);
        if (outcome.status == tibbo::kSuccess)
            break;
    }
    value = settingValue(outcome);
    return outcome.status;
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
    Outcome outcome{tibbo::kNoAnswer, QByteArray()};
    for (int attempt = 1; attempt <= repeats && !cancelled(); ++attempt) {
        const int login = SendTibboCommand(ip, tibbo::loginCommand(), repeats, false);
        if (login != tibbo::kSuccess)
            return login;
        outcome = exchange(reply::Kind::SettingValue, ip, Endpoint::Command, tibbo::getCommand("NM"),
                           tibbo::kNoAnswer);
        if (outcome.status == tibbo::kSuccess)
            break;
    }
    value = settingValue(outcome);
    return outcome.status;
}
