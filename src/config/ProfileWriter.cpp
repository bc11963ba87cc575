#include "ProfileWriter.h"

#include "JobSummary.h"
#include "SaveRules.h"
#include "SingleSave.h"
#include "WriteJob.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <array>

namespace config {

namespace {

constexpr int kTries = 3;

enum class OnFailure { Stop, GoOn };

struct FixedSetting {
    const char* code;
    const char* value;
    OnFailure onFailure;
};

// The module's serial side as the checkers expect it; the data port is the
// checker-frame port. The checkers use neither start nor stop characters 2 and
// 3, so a module that refuses to clear them is still worth configuring. The
// password (no value here) is the module's own, or a new one given.
constexpr std::array kFixedProfile{
    FixedSetting{"TP", "0", OnFailure::Stop},     FixedSetting{"CT", "255", OnFailure::Stop},
    FixedSetting{"RC", "0", OnFailure::Stop},     FixedSetting{"SE", "0", OnFailure::Stop},
    FixedSetting{"PW", nullptr, OnFailure::Stop}, FixedSetting{"BR", "4", OnFailure::Stop},
    FixedSetting{"PN", "1001", OnFailure::Stop},  FixedSetting{"DP", "1001", OnFailure::Stop},
    FixedSetting{"PR", "0", OnFailure::Stop},     FixedSetting{"BB", "1", OnFailure::Stop},
    FixedSetting{"FC", "0", OnFailure::Stop},     FixedSetting{"MD", "0", OnFailure::Stop},
    FixedSetting{"SA", "0", OnFailure::Stop},     FixedSetting{"F1", "1", OnFailure::Stop},
    FixedSetting{"F2", "0", OnFailure::GoOn},     FixedSetting{"F3", "0", OnFailure::GoOn},
    FixedSetting{"S1", "2", OnFailure::Stop},     FixedSetting{"U1", "1", OnFailure::Stop},
    FixedSetting{"U2", "0", OnFailure::GoOn},     FixedSetting{"U3", "0", OnFailure::GoOn},
    FixedSetting{"E1", "3", OnFailure::Stop},
};

class Writer {
public:
    Writer(Engine& engine, const QString& ip) : m_engine(engine), m_ip(ip) {}

    void moveTo(const QString& ip) { m_ip = ip; }

    // True when the write may go on; a failure is shown and kept as the result.
    bool stopStep(const QByteArray& command)
    {
        return succeeded(m_engine.SendTibboCommand(m_ip, command, kTries, true));
    }
    void goOnStep(const QByteArray& command) { m_engine.SendTibboCommand(m_ip, command, kTries, true); }

    bool modeStep(int modeIndex) { return succeeded(m_engine.SendModeFrame(modeIndex, m_ip)); }

    bool logIn() { return succeeded(m_engine.LogIn(m_ip, kTries, true)); }

    bool assignAddress(const QString& mac) { return succeeded(m_engine.AssignIpByMac(m_ip, mac, kTries)); }

    int result() const { return m_result; }

private:
    bool succeeded(int code)
    {
        if (code == tibbo::kSuccess)
            return true;
        m_engine.reporter().showMessage(tibbo::ErrorText(code));
        m_result = code;
        return false;
    }

    Engine& m_engine;
    QString m_ip;
    int m_result = tibbo::kSuccess;
};

// Each address only when it is given: the dialog's global mode passes an empty
// text for a setting the user leaves alone, and writing the router as empty
// would erase it in every checker of the shop.
bool writeAddresses(Writer& writer, const QString& serverIp, const QString& mask, const QString& routerIp)
{
    if (!serverIp.isEmpty() && !writer.stopStep(tibbo::setCommand("DI", serverIp)))
        return false;
    if (!routerIp.isEmpty() && !writer.stopStep(tibbo::setCommand("GI", routerIp)))
        return false;
    if (!mask.isEmpty() && !writer.stopStep(tibbo::setCommand("NM", mask)))
        return false;
    return true;
}

bool writeFixedProfile(Writer& writer, const QString& password)
{
    for (const FixedSetting& setting : kFixedProfile) {
        const QString value = setting.value ? QString::fromLatin1(setting.value) : password;
        const QByteArray command = tibbo::setCommand(setting.code, value);
        if (setting.onFailure == OnFailure::GoOn)
            writer.goOnStep(command);
        else if (!writer.stopStep(command))
            return false;
    }
    return true;
}

int writeOneChecker(Engine& engine, const QString& currentIp, const QString& newIp, const QString& mac,
                    const QString& serverIp, const QString& mask, const QString& routerIp, int modeIndex,
                    bool modeCapable, const std::optional<QString>& newPassword)
{
    Writer writer(engine, currentIp);
    if (!writer.logIn())
        return writer.result();
    // Written as the empty fixed value, a protected module's password would be
    // gone with the restart: it keeps the one it was logged in with.
    const QString password = newPassword.value_or(engine.PasswordInUse(currentIp));
    // The session survives the move: the module keeps it for this computer.
    if (newIp != currentIp) {
        writer.moveTo(newIp);
        if (!writer.assignAddress(mac))
            return writer.result();
    }
    if (!writer.stopStep(tibbo::setCommand("RM", QStringLiteral("1"))) ||
        !writeAddresses(writer, serverIp, mask, routerIp) || !writeFixedProfile(writer, password))
        return writer.result();
    // A mode the checker did not acknowledge was not set: the save failed like
    // any other command, and the module is not restarted.
    if (modeCapable && !writer.modeStep(modeIndex))
        return writer.result();
    // A restarting module does not answer; the new settings take effect with it.
    engine.SendCommandWithoutAnswer(newIp, tibbo::restartCommand());
    // From its restart on it takes the new password; the other modules keep theirs.
    if (newPassword)
        engine.RememberModulePassword(newIp, mac, *newPassword);
    return tibbo::kSuccess;
}

// What a checker is to become, for the journal; an address not given stays.
QString profileText(const QString& newIp, const QString& serverIp, const QString& mask,
                    const QString& routerIp, int modeIndex, bool modeCapable)
{
    CheckerState after;
    after.ip = newIp;
    after.server = serverIp;
    after.router = routerIp;
    after.mask = mask;
    if (modeCapable && modeIndex >= 0)
        after.threeLineMode = modeIndex == ModeIndexOf(true);
    return StateText(after);
}

} // namespace

int WriteCheckerSettings(Engine& engine, const QString& currentIp, const QString& newIp, const QString& mac,
                         const QString& serverIp, const QString& mask, const QString& routerIp, int modeIndex,
                         bool modeCapable, const std::optional<QString>& newPassword)
{
    WriteJob job(engine, WriteJobKind::WriteOne);
    QList<NumerIP> checker = ListedWithMac(engine.Devices, mac);
    if (checker.front().IP.isEmpty())
        checker.front().IP = currentIp;
    int code = kBackupNotWritten;
    if (job.backUp(checker)) {
        code = writeOneChecker(engine, currentIp, newIp, mac, serverIp, mask, routerIp, modeIndex,
                               modeCapable, newPassword);
        job.record(mac, profileText(newIp, serverIp, mask, routerIp, modeIndex, modeCapable), code);
    } else {
        engine.reporter().showMessage(job.failure());
    }
    engine.jobProgress().jobEnded(SingleWriteSummary(currentIp, code));
    return code;
}

int WriteCheckerProfile(Engine& engine, const QString& ip, const QString& mac, const QString& serverIp,
                        const QString& mask, const QString& routerIp, int modeIndex, bool modeCapable)
{
    return writeOneChecker(engine, ip, ip, mac, serverIp, mask, routerIp, modeIndex, modeCapable,
                           std::nullopt);
}

std::optional<QString> PrepareGlobalSave(Engine& engine)
{
    if (std::optional<QString> refusal = GlobalSaveUnavailable(engine.Devices))
        return refusal;
    // No refresh reads the masks, and the write may change them: the backup
    // taken before it needs them.
    ReadUnknownMasks(engine, Listed(engine.Devices));
    return std::nullopt;
}

QList<WriteOutcome> WriteEveryChecker(Engine& engine, const QString& serverIp, const QString& mask,
                                      const QString& routerIp, int modeIndex,
                                      const std::optional<QString>& newPassword)
{
    // A copy: a refresh started during the write's waits refills the table.
    const DeviceTable checkers = engine.Devices;
    int count = 0;
    for (const NumerIP& checker : checkers)
        count += checker.inUse() ? 1 : 0;
    QList<WriteOutcome> outcomes;
    WriteJob job(engine, WriteJobKind::WriteAll);
    if (!job.backUp(Listed(checkers))) {
        engine.reporter().showMessage(job.failure());
        for (const NumerIP& checker : Listed(checkers))
            outcomes << WriteOutcome{checker.IP, checker.MAC, kBackupNotWritten};
        engine.jobProgress().jobEnded(EveryWriteSummary(outcomes));
        return outcomes;
    }
    for (const NumerIP& checker : checkers) {
        if (!checker.inUse())
            continue;
        engine.jobProgress().checkerStarted(static_cast<int>(outcomes.size()) + 1, count, checker.IP);
        const bool modeCapable = modeIndex >= 0 && checker.ModeCapable;
        const int code = writeOneChecker(engine, checker.IP, checker.IP, checker.MAC, serverIp, mask,
                                         routerIp, modeIndex, modeCapable, newPassword);
        job.record(checker.MAC, profileText(checker.IP, serverIp, mask, routerIp, modeIndex, modeCapable),
                   code);
        outcomes << WriteOutcome{checker.IP, checker.MAC, code};
    }
    engine.jobProgress().jobEnded(EveryWriteSummary(outcomes));
    return outcomes;
}

} // namespace config
