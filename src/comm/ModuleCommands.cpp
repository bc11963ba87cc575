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
            jobProgress().stepProgress();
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
    ForgetModulePasswords();
    AddModulePassword(password);
}

void Engine::AddModulePassword(const QString& password)
{
    if (password.isEmpty() || m_passwords.contains(password))
        return;
    m_passwords << password;
    // A module that refused the others may take this one.
    m_denyingPassword.clear();
    m_refusedThisRefresh.clear();
    m_denialsReported.clear();
}

void Engine::ForgetModulePasswords()
{
    m_passwords.clear();
    m_accepted.clear();
    m_denyingPassword.clear();
    m_refusedThisRefresh.clear();
    m_denialsReported.clear();
}

void Engine::RememberModulePassword(const QString& ip, const QString& mac, const QString& password)
{
    for (const QString& key : {ip, mac}) {
        if (key.isEmpty())
            continue;
        if (password.isEmpty())
            m_accepted.remove(key);
        else
            m_accepted.insert(key, password);
    }
    if (!password.isEmpty() && !m_passwords.contains(password))
        m_passwords << password;
    m_denyingPassword.remove(ip);
    m_refusedThisRefresh.remove(ip);
}

int Engine::LogIn(const QString& ip, int tries, bool stepProgress)
{
    const QString known = m_accepted.value(ip);
    if (!known.isEmpty()) {
        const int login = SendTibboCommand(ip, tibbo::loginCommand(known), tries, stepProgress);
        if (login != tibbo::kAccessDenied || cancelled())
            return login;
        // Its password changed behind our back: look for it again.
        m_accepted.remove(ip);
        m_refusedThisRefresh[ip].insert(known);
    }
    // A denial of the empty password is the module's answer, not a lost datagram:
    // the passwords follow. With none held, the login is tried as it always was.
    int login = sendCommand(ip, tibbo::loginCommand(), tries, stepProgress, HasModulePassword());
    if (login == tibbo::kSuccess)
        m_denyingPassword.remove(ip);
    if (login != tibbo::kAccessDenied || cancelled())
        return login;
    QStringList untried;
    for (const QString& password : std::as_const(m_passwords)) {
        if (!m_refusedThisRefresh.value(ip).contains(password))
            untried << password;
    }
    for (const QString& password : std::as_const(untried)) {
        // A denial moves on to the next password; the last one is tried as a
        // single password always was.
        const bool last = &password == &untried.constLast();
        login = sendCommand(ip, tibbo::loginCommand(password), tries, stepProgress, !last);
        if (login == tibbo::kSuccess) {
            m_accepted.insert(ip, password);
            for (const NumerIP& slot : Devices) {
                if (slot.inUse() && slot.IP == ip)
                    m_accepted.insert(slot.MAC, password);
            }
            m_denyingPassword.remove(ip);
            return login;
        }
        if (login != tibbo::kAccessDenied || cancelled())
            return login;
        m_refusedThisRefresh[ip].insert(password);
    }
    m_denyingPassword.insert(ip);
    return tibbo::kAccessDenied;
}

QString Engine::PasswordInUse(const QString& ip) const
{
    return m_accepted.value(ip);
}

int Engine::AssignIpByMac(const QString& newIp, const QString& mac, int repeats)
{
    // A protected module denies the assignment without its password ("D" from its
    // present address); the others keep the empty one they ship with. The one it
    // is known to take goes first, then each one held.
    QStringList candidates{m_accepted.value(mac)};
    for (const QString& password : std::as_const(m_passwords)) {
        if (!candidates.contains(password))
            candidates << password;
    }
    qsizetype candidate = 0;
    int status = tibbo::kNoAnswer;
    for (int attempt = 1; attempt <= repeats; ++attempt) {
        const QString& password = candidates[candidate];
        status = exchange(reply::Kind::CommandAcknowledgement, QString(), Endpoint::Command,
                          tibbo::assignIpCommand(mac, newIp, password), tibbo::kNoAnswer)
                     .status;
        // Given up because the program is ending: that silence proves nothing.
        if (cancelled())
            return tibbo::kNoAnswer;
        // Repeated while modules keep answering: the module may answer from its old
        // address before it takes the new one. Silence means it has taken it.
        if (status == tibbo::kNoAnswer) {
            if (!password.isEmpty()) {
                m_accepted.insert(newIp, password);
                m_accepted.insert(mac, password);
            }
            // Whatever mask was read there belonged to the module that had the address before.
            m_masksRead.remove(newIp);
            return tibbo::kSuccess;
        }
        if (status == tibbo::kAccessDenied && candidate + 1 < candidates.size()) {
            ++candidate;
            ++repeats; // the denial was the module's answer to the wrong password, not a try
        }
    }
    return status;
}

int Engine::readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer,
                        bool reportDenial)
{
    const int login = LogIn(ip, kLoginTries);
    if (cancelled())
        return login;
    if (login != tibbo::kSuccess) {
        const bool reported = login == tibbo::kNoAnswer       ? reportNoAnswer
                              : login == tibbo::kAccessDenied ? reportDenial
                                                              : true;
        if (reported)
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

int Engine::ReadModuleSetting(QString& value, const QString& ip, const char* code, int repeats)
{
    Outcome outcome{tibbo::kNoAnswer, QByteArray()};
    for (int attempt = 1; attempt <= repeats && !cancelled(); ++attempt) {
        const int login = LogIn(ip, repeats);
        if (login != tibbo::kSuccess)
            return login;
        outcome = exchange(reply::Kind::SettingValue, ip, Endpoint::Command, tibbo::getCommand(code),
                           tibbo::kNoAnswer);
        if (outcome.status == tibbo::kSuccess)
            break;
    }
    value = settingValue(outcome);
    return outcome.status;
}

int Engine::ReadNetmask(QString& value, const QString& ip, int repeats)
{
    const int status = ReadModuleSetting(value, ip, "NM", repeats);
    if (status == tibbo::kSuccess)
        m_masksRead.insert(ip, value);
    return status;
}
