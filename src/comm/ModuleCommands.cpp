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
    return sendCommand(ip, command, tries, stepProgress, false);
}

int Engine::sendCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress,
                        bool denialEnds)
{
    int status = tibbo::kNoAnswer;
    for (int attempt = 1; attempt <= tries && !cancelled(); ++attempt) {
        if (stepProgress)
            m_reporter.stepProgress();
        // An error letter is retried like silence: only success ends the tries early.
        status =
            exchange(reply::Kind::CommandAcknowledgement, ip, Endpoint::Command, command, tibbo::kNoAnswer)
                .status;
        if (status == tibbo::kSuccess || (denialEnds && status == tibbo::kAccessDenied))
            break;
    }
    return status;
}

void Engine::SetModulePassword(const QString& password)
{
    m_modulePassword = password;
    m_protected.clear();
    m_denyingPassword.clear();
}

int Engine::LogIn(const QString& ip, int tries, bool stepProgress)
{
    if (!HasModulePassword()) {
        const int login = SendTibboCommand(ip, tibbo::loginCommand(), tries, stepProgress);
        if (login == tibbo::kAccessDenied)
            m_denyingPassword.insert(ip);
        else if (login == tibbo::kSuccess)
            m_denyingPassword.remove(ip);
        return login;
    }
    if (m_protected.contains(ip))
        return SendTibboCommand(ip, tibbo::loginCommand(m_modulePassword), tries, stepProgress);
    // A denial of the empty password is the module's answer, not a lost datagram: the password follows.
    const int login = sendCommand(ip, tibbo::loginCommand(), tries, stepProgress, true);
    if (login != tibbo::kAccessDenied || cancelled())
        return login;
    const int protectedLogin =
        SendTibboCommand(ip, tibbo::loginCommand(m_modulePassword), tries, stepProgress);
    if (protectedLogin == tibbo::kSuccess) {
        m_protected.insert(ip);
        m_denyingPassword.remove(ip);
        for (const NumerIP& slot : Devices) {
            if (slot.inUse() && slot.IP == ip)
                m_protected.insert(slot.MAC);
        }
    } else if (protectedLogin == tibbo::kAccessDenied) {
        m_denyingPassword.insert(ip);
    }
    return protectedLogin;
}

QString Engine::PasswordInUse(const QString& ip) const
{
    return HasModulePassword() && m_protected.contains(ip) ? m_modulePassword : QString();
}

int Engine::AssignIpByMac(const QString& newIp, const QString& mac, int repeats)
{
    // A protected module denies the assignment without its password ("D" from its
    // present address); the others keep the empty one they ship with.
    bool withPassword = HasModulePassword() && m_protected.contains(mac);
    int status = tibbo::kNoAnswer;
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        status = exchange(reply::Kind::CommandAcknowledgement, QString(), Endpoint::Command,
                          tibbo::assignIpCommand(mac, newIp, withPassword ? m_modulePassword : QString()),
                          tibbo::kNoAnswer)
                     .status;
        // Given up because the program is ending: that silence proves nothing.
        if (cancelled())
            return tibbo::kNoAnswer;
        // Repeated while modules keep answering: the module may answer from its old
        // address before it takes the new one. Silence means it has taken it.
        if (status == tibbo::kNoAnswer) {
            if (withPassword) {
                m_protected.insert(newIp);
                m_protected.insert(mac);
            }
            // Whatever mask was read there belonged to the module that had the address before.
            m_masksRead.remove(newIp);
            return tibbo::kSuccess;
        }
        if (status == tibbo::kAccessDenied && HasModulePassword() && !withPassword) {
            withPassword = true;
            ++repeats; // the denial was the module's answer to the wrong password, not a try
        }
    }
    return status;
}

int Engine::readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer)
{
    const int login = LogIn(ip, kLoginTries);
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

std::optional<QString> Engine::MaskReadAt(const QString& ip) const
{
    const auto found = m_masksRead.constFind(ip);
    return found == m_masksRead.constEnd() ? std::nullopt : std::optional<QString>(*found);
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
        const int login = LogIn(ip, repeats);
        if (login != tibbo::kSuccess)
            return login;
        outcome = exchange(reply::Kind::SettingValue, ip, Endpoint::Command, tibbo::getCommand("NM"),
                           tibbo::kNoAnswer);
        if (outcome.status == tibbo::kSuccess)
            break;
    }
    value = settingValue(outcome);
    if (outcome.status == tibbo::kSuccess)
        m_masksRead.insert(ip, value);
    return outcome.status;
}
