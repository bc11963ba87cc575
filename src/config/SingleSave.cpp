#include "SingleSave.h"

#include "CheckerStates.h"
#include "comm/Engine.h"

#include <utility>

namespace config {

SingleSaveStart HowToStartSingleSave(const NumerIP& checker)
{
    if (checker.SettingsError)
        return SingleSaveStart::RepairFirst;
    if (!checker.Reachable)
        return SingleSaveStart::AddressOnly;
    return SingleSaveStart::Configure;
}

SingleSave SingleSaveOf(const NumerIP& checker)
{
    SingleSave save;
    save.ip = checker.IP;
    save.mac = checker.MAC;
    save.server = checker.ServerIP;
    save.router = checker.RouterIP;
    save.modeCapable = checker.ModeCapable != 0;
    save.modeIndex = ModeIndexOf(checker.ThreeLineMode != 0);
    return save;
}

void ReadSingleSaveMask(Engine& engine, SingleSave& save)
{
    // A value the dialog shows is one it read; where the refresh left one
    // unread (its phase skipped the checker), it is asked now, quietly.
    for (auto [value, code] : {std::pair{&save.server, "DI"}, std::pair{&save.router, "GI"}}) {
        if (value->isEmpty()) {
            QString read;
            if (engine.ReadModuleSetting(read, save.ip, code, kMaskReadTries) == tibbo::kSuccess)
                *value = read;
        }
    }
    QString mask;
    engine.ReadNetmask(mask, save.ip, kMaskReadTries);
    save.mask = mask;
}

} // namespace config
