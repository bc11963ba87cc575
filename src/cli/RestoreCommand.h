#pragma once

#include "Command.h"
#include "Records.h"
#include "config/Restore.h"

namespace cli {

// A checker's outcome of the restore's engine, as its records give it.
Outcome restoreOutcome(const config::CheckerRestore& checker);

// The options of the commands of the restore's engine, and what they take
// from them: a plan with --dry-run, and an address outside this computer's
// networks with --force.
QList<QCommandLineOption> restoreOptions();
config::RestoreMode restoreModeOf(const Context& context);
config::AllowOutsideNetworks allowOutsideOf(const Context& context);

class RestoreCommand : public Command {
public:
    RestoreCommand();
    int run(Context& context) const override;
};

} // namespace cli
