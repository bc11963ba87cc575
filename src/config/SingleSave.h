#pragma once

#include "comm/DeviceTable.h"

#include <QString>

class Engine;

// Where the save of one listed checker starts, for the configuration dialog and
// the command line alike: which step comes first, and the values kept where the
// technician gives nothing.
namespace config {

enum class SingleSaveStart {
    Configure,   // reachable with sound settings
    RepairFirst, // its module's settings are marked erroneous: repaired before it is configured
    AddressOnly, // the refresh could not reach it: only its address can be changed, by its MAC
};

SingleSaveStart HowToStartSingleSave(const NumerIP& checker);

// The display mode as the dialog's choice numbers it: 0 three-line (free), 1 two-line.
inline int ModeIndexOf(bool threeLineMode)
{
    return threeLineMode ? 0 : 1;
}

struct SingleSave {
    QString ip; // its present address
    QString mac;
    QString server; // as the last refresh read them; empty where it did not
    QString router;
    QString mask; // empty until read, and where it could not be read
    bool modeCapable = false;
    int modeIndex = 1;
};

// The values the last refresh left for the checker; the mask is not among them.
SingleSave SingleSaveOf(const NumerIP& checker);

// Reads the checker's mask from its module (three tries), which no refresh
// keeps, and its server and router where the refresh did not read them.
// Each stays empty where it could not be read.
void ReadSingleSaveMask(Engine& engine, SingleSave& save);

} // namespace config
