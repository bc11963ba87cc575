#pragma once

#include <QList>
#include <QString>

#include <optional>

class Engine;

namespace config {

// Writes the one network profile every checker gets to a module: logs in,
// optionally moves the module to newIp by its MAC, writes the addresses that
// are given (an empty server, mask or router is left as the module has it),
// the fixed settings, the display mode of a mode-capable checker (which must
// be acknowledged), and restarts the module without waiting. Every acknowledged command is tried three times
// and advances the progress once per try. Returns 0, or the code of the first
// failure that ended the write; that failure has been shown through the
// engine's reporter. A backup of the checker is written before anything that
// changes a setting is sent; when it cannot be, nothing is sent and the code
// is kBackupNotWritten. The module keeps the password it was logged in with
// (the fixed settings write it back) unless `newPassword` gives another.
int WriteCheckerSettings(Engine& engine, const QString& currentIp, const QString& newIp, const QString& mac,
                         const QString& serverIp, const QString& mask, const QString& routerIp, int modeIndex,
                         bool modeCapable, const std::optional<QString>& newPassword = std::nullopt);

// The same write under the checker's present address, with no backup and no
// summary of its own: for a job that has backed up already (the restore).
int WriteCheckerProfile(Engine& engine, const QString& ip, const QString& mac, const QString& serverIp,
                        const QString& mask, const QString& routerIp, int modeIndex, bool modeCapable);

// How the write to one checker ended: 0, or the code of its first failure.
struct WriteOutcome {
    QString ip;
    QString mac;
    int code = 0;
};

// What comes before a save to every checker, for every way to it: the
// refusal while a listed checker is not reachable at its address, else the
// masks its backup needs read. Nothing when the save may go ahead.
std::optional<QString> PrepareGlobalSave(Engine& engine);

// Writes the profile to every checker of the table in table order, each under
// its present address; a failure is shown and the next checker follows.
// modeIndex -1 sends no mode frame; otherwise the mode-capable checkers get it.
QList<WriteOutcome> WriteEveryChecker(Engine& engine, const QString& serverIp, const QString& mask,
                                      const QString& routerIp, int modeIndex,
                                      const std::optional<QString>& newPassword = std::nullopt);

} // namespace config
