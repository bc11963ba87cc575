#pragma once

#include <QString>

class Engine;

namespace config {

// The repair of a module whose settings are marked erroneous: log in, restore
// the factory settings, restart; one try each. Returns 0, or the code of the
// login or the restore that failed (nothing further is sent then). The
// restart's own answer does not count: a module that restarts answers nothing.
int RepairModule(Engine& engine, const QString& ip);

// Logs in and restarts the module without waiting for an answer; a module
// refuses a restart outside a session. Returns 0, or the login's code.
int RestartModule(Engine& engine, const QString& ip);

} // namespace config
