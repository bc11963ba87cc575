#include "ModuleRepair.h"

#include "JobSummary.h"
#include "WriteJob.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

namespace config {

namespace {
constexpr int kRepairTries = 1;
constexpr int kLoginTries = 3;

int restoreFactorySettings(Engine& engine, const QString& ip)
{
    WriteJob job(engine, WriteJobKind::Repair);
    if (!job.backUp(ListedAt(engine.Devices, ip))) {
        engine.reporter().showMessage(job.failure());
        return kBackupNotWritten;
    }
    // A module in error mode takes any password; one whose settings are sound
    // (the command line may be told to repair it anyway) may need the run's.
    const int login = engine.LogIn(ip, kRepairTries);
    if (login != tibbo::kSuccess)
        return login;
    const int code = engine.SendTibboCommand(ip, tibbo::factorySettingsCommand(), kRepairTries, false);
    for (const CheckerState& state : job.states())
        job.record(state.mac, QStringLiteral("ustawienia fabryczne"), code);
    if (code != tibbo::kSuccess)
        return code;
    engine.SendTibboCommand(ip, tibbo::restartCommand(), kRepairTries, false);
    return tibbo::kSuccess;
}
} // namespace

int RepairModule(Engine& engine, const QString& ip)
{
    const int code = restoreFactorySettings(engine, ip);
    engine.jobProgress().jobEnded(RepairSummary(ip, code));
    return code;
}

int RestartModule(Engine& engine, const QString& ip)
{
    const int login = engine.LogIn(ip, kLoginTries);
    if (login == tibbo::kSuccess)
        engine.SendCommandWithoutAnswer(ip, tibbo::restartCommand());
    return login;
}

} // namespace config
