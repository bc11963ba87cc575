#include "SingleSave.h"

#include "comm/Engine.h"

namespace config {

namespace {
constexpr int kMaskReadTries = 3;
}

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
    QString mask;
    engine.ReadNetmask(mask, save.ip, kMaskReadTries);
    save.mask = mask;
}

} // namespace config
