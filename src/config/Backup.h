#pragma once

#include "comm/DeviceTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Engine;
class QFile;
struct EngineSettings;

// The backup every write job keeps before it sends anything that changes a
// setting, and the journal of what each job did: a numbering from the wrong
// start, or a wrong server written to every checker, can then be put back.
// Neither ever holds a module password.
namespace config {

enum class WriteJobKind { SetIp, Numbering, WriteOne, WriteAll, Repair, Restore, Apply };

// The job as the technician knows it ("Zmień wszystkie IP"), and as file names give it.
QString JobName(WriteJobKind kind);
QString JobSlug(WriteJobKind kind);
std::optional<WriteJobKind> JobOfSlug(const QString& slug);

// A job whose backup could not be written did not start; the number is the
// one the command line exits with for a file it cannot create.
inline constexpr int kBackupNotWritten = 73;
// A restore refused a checker's address under the present rules; the number
// is the one the command line exits with for a value it refuses.
inline constexpr int kBackupRefusedAddress = 64;

enum class CheckerKind { Unread, TwoLine, ModeCapable };

// One checker as a backup keeps it. An empty address or mask was not read
// (null in the file); the mode is known only for a mode-capable checker whose type was read.
struct CheckerState {
    QString mac;
    QString ip;
    QString server;
    QString router;
    QString mask;
    CheckerKind kind = CheckerKind::Unread;
    std::optional<bool> threeLineMode;
    // The technician's note on it, kept on this computer and never sent to a
    // module; empty when it has none.
    QString note;

    bool operator==(const CheckerState&) const = default;
};

struct Backup {
    QDateTime time; // UTC
    WriteJobKind job = WriteJobKind::WriteAll;
    QList<CheckerState> checkers;
};

// The marker and version every backup carries, so that no other file is taken for one.
inline const QString kBackupFormat = QStringLiteral("checkerconf-kopia-ustawien");
inline constexpr int kBackupVersion = 1;

// What a backup may hold: a shop has at most 254 checkers, and a file of
// 1,000 reads in well under a second; anything longer is not one of ours.
inline constexpr int kMaxBackupCheckers = 1000;
inline constexpr qint64 kMaxBackupBytes = 4 * 1024 * 1024;

QByteArray BackupJson(const Backup& backup);

// The backup a file holds, or the Polish reason it is refused: not a regular
// file of at most kMaxBackupBytes, not one of ours, of a later version, cut
// short, naming no checker or more than kMaxBackupCheckers, a record with a
// value in any other form than the program writes (an address not as four
// decimal numbers, a MAC not as the modules give it, an unknown type or mode),
// or one MAC twice. Nothing of the file is repeated in the reason.
struct ReadBackup {
    std::optional<Backup> backup;
    QString refusal;
};
ReadBackup ParseBackup(const QByteArray& json);
ReadBackup ReadBackupFile(const QString& path);

// The folder of the backups and of the journal: the engine's setting, else
// "checkerconf/kopie" in the user's data folder (~/.local/share on Linux).
QString BackupFolder(const EngineSettings& settings);
// The journal beside the backups.
QString JournalPath(const EngineSettings& settings);
// The backups in `folder`, newest first (their names sort by time).
QStringList BackupFiles(const QString& folder);
// Removes the backups in `folder` past the newest `kept`, and those older than
// `days` days at `now`, but never the newest. Only files named as the program
// names its backups are touched.
void RemoveOldBackups(const QString& folder, int kept, int days, const QDateTime& now);
// One line naming a backup for a list or a question: when, which job, how many checkers.
QString DescribeBackup(const Backup& backup);
// What a backup holds, a line per checker: its MAC, the address it had and its note.
QStringList DescribeCheckers(const Backup& backup);

// A name for a job's backup in `folder` that no file has yet, which sorts by
// time and reads well: 2026-12-17_03-58-12-345_numerowanie.json.
QString FreeBackupPath(const QString& folder, const QDateTime& time, WriteJobKind kind);

} // namespace config
