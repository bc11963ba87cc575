#pragma once

#include "comm/EngineSettings.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SystemSettings;
}

namespace cli {

// Exit codes besides 0 and the device codes 1 to 5 (the first failure's),
// numbered as the terminal tools number them.
inline constexpr int kExitUsage = 64;        // a wrong command, option or value
inline constexpr int kExitUnavailable = 69;  // detect: this computer's address or mask was not found
inline constexpr int kExitCannotCreate = 73; // a file the command writes (a note, a report) was not written

// What the program around the command line decides.
struct Environment {
    // Progress on standard error; the program sets it when that is a terminal.
    bool progress = false;
    // Replaces the timing and addressing that the LAN options give.
    std::optional<EngineSettings> settings;
    // Where detect reads this computer's settings; the real system when not set.
    std::function<std::unique_ptr<platform::SystemSettings>()> systemSettings;
};

// Runs one command: `arguments` without the program's name, the results on
// `out`, messages and progress on `err`. Needs a running Qt application.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err,
           const Environment& environment = {});

} // namespace cli
