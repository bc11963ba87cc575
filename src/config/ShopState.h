#pragma once

#include "Backup.h"
#include "Restore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A shop's desired state, declared in a file and applied as often as one
// likes: each checker found is compared with it and only what differs is
// changed, so a shop already as declared gets nothing sent. The state is
// applied by the restore's engine, with the restore's rules: a backup is a
// desired state too.
namespace config {

// What is declared of a checker; an empty value (null or absent in the file)
// is not declared and stays as the checker has it.
struct DeclaredSettings {
    QString ip; // only of a checker named by its MAC
    QString server;
    QString router;
    QString mask;
    std::optional<bool> threeLineMode;
    // Only of a checker named by its MAC; an empty one clears its note.
    std::optional<QString> note;

    bool operator==(const DeclaredSettings&) const = default;
};

struct DeclaredChecker {
    QString mac; // the modules' form
    DeclaredSettings settings;

    bool operator==(const DeclaredChecker&) const = default;
};

struct ShopState {
    // For every checker the search lists; the mode for those whose type says they have modes.
    DeclaredSettings all;
    // By MAC, over what `all` declares.
    QList<DeclaredChecker> checkers;
};

inline const QString kShopStateFormat = QStringLiteral("checkerconf-stan-sklepu");
inline constexpr int kShopStateVersion = 1;

// The state a file declares, or the Polish reason it is refused whole: not a
// regular file of at most kMaxBackupBytes, neither a state nor a backup of
// ours, of a later version, cut short, declaring nothing or more than
// kMaxBackupCheckers checkers, a field it does not know, a value in another
// form than four decimal numbers (an address, a mask), a MAC not as the
// modules or the stickers give it, a mode other than "3-line" or "2-line", or
// one MAC twice. A backup file is read as the restore reads it. Nothing of the
// file is repeated in the reason.
struct ReadShopState {
    std::optional<ShopState> state;
    QString refusal;
};
ReadShopState ParseShopState(const QByteArray& json);
ReadShopState ReadShopStateFile(const QString& path);

// A backup as a declared state: each checker as the backup holds it.
ShopState ShopStateOf(const Backup& backup);

// One checker of the state: what it was, what was declared and what it is now.
struct CheckerApply {
    QString mac;
    QString foundIp;       // where the search found it; empty when it did not
    CheckerState before;   // as the search read it; only its MAC when not found
    CheckerState declared; // what the file declares for it; empty where nothing is
    CheckerState after;    // as it is now, or, for a plan, as it would be
    RestoreResult result = RestoreResult::Unchanged;
    int code = 0;
    QString message; // Polish; empty when all went well
    // Something was changed (for a plan: would be).
    bool changed = false;
};

struct ApplyOutcome {
    QList<CheckerApply> checkers; // the file's checkers in its order, then the others the search listed
    QString backupPath;           // the job's backup; empty when nothing was sent
    int code = 0;                 // the first failure's code, or 0: the shop is as declared
    bool changed() const;
};

// Works on the table of the last search, which the caller runs first. Every
// listed checker gets what `all` declares, the checkers named by MAC what
// their records declare over it; a checker named but not found is NotFound. A
// mode declared for a checker without modes is Refused. The rest is the
// restore's: the same rules before anything is sent, a backup first, the
// addresses by MAC first, then the profiles, nothing sent to a checker already
// as declared, and a plan that sends and saves nothing.
ApplyOutcome ApplyShopState(Engine& engine, const ShopState& state, RestoreMode mode = RestoreMode::Restore,
                            const AllowOutsideNetworks& allowOutside = {});

// The one-line end of an apply, for the command line.
QString ApplySummary(const ApplyOutcome& outcome, RestoreMode mode);

} // namespace config
