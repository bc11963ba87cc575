#pragma once

#include "Backup.h"

#include <QList>
#include <QString>

#include <functional>

class Engine;

// Putting the checkers of a backup back as they were, for the window and the
// command line alike. A checker is found by its MAC wherever it now is, given
// its address back by its MAC, and its server, router, mask and display mode
// by the profile writer. What already matches is left alone, so a second
// restore of the same backup sends nothing that changes a setting.
namespace config {

enum class RestoreResult {
    Restored,  // something was put back
    Unchanged, // everything already matched
    NotFound,  // no listed checker has its MAC
    Refused, // a value no checker may have now (an address in use, a broken mask...); nothing was sent to it
    NeedsRepair,   // its module's settings are marked erroneous; nothing was sent to it
    SharedAddress, // another module answers at its address: nothing was written through it
    Unanswered,    // given its address, it did not answer there
    Failed,        // a command failed: `code`
    NotBackedUp,   // the restore's own backup could not be written; nothing was sent
    Planned,       // a plan only: something would be put back
};

enum class RestoreMode { Restore, Plan };

struct CheckerRestore {
    QString mac;
    QString foundIp;    // where the last search found it; empty when it did not
    QString restoredIp; // its address in the backup; empty where that was not read
    RestoreResult result = RestoreResult::Unchanged;
    int code = 0;
    QString message; // Polish; empty when all went well
};

struct RestoreOutcome {
    QList<CheckerRestore> checkers; // in the backup's order
    QString backupPath;             // the restore's own backup, of the state it changed
    int code = 0;                   // the first failure's code, or 0
};

// Asked once for each address outside every network of this computer, with
// the warning that goes with it: true gives the address all the same. Empty: refused.
using AllowOutsideNetworks = std::function<bool(const QString& warning)>;

// Works on the table of the last search, which the caller runs first. Before
// anything is sent, every value to be written passes the rules the dialogs
// and the commands apply (the address rules and those of addresses in use,
// this computer's networks, the save's rules for masks, servers and routers);
// a module marked erroneous needs its repair first. Nothing is written
// through an address another listed module shares. The restore is a write
// job: it backs up what it will change before it sends, and writes the
// journal; when nothing is to change it sends nothing and keeps no backup.
// A plan reads the masks it compares, as a restore does, and then sends and
// saves nothing: each checker that would be changed is Planned. `kind` names
// the job in its backup and the journal: a declared shop state is applied by
// the same engine.
RestoreOutcome RestoreFromBackup(Engine& engine, const Backup& backup,
                                 RestoreMode mode = RestoreMode::Restore,
                                 const AllowOutsideNetworks& allowOutside = {},
                                 WriteJobKind kind = WriteJobKind::Restore);

// The one-line end of a restore, for the status line and the command line.
QString RestoreSummary(const RestoreOutcome& outcome);

} // namespace config
