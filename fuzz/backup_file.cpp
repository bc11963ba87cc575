// Backup files as a restore reads them: a file may come from anywhere.
#include "FuzzInput.h"

#include "config/Backup.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const config::ReadBackup read = config::ParseBackup(fuzz::bytes(data, size));
    // Either a backup or the reason there is none.
    fuzz::require(read.backup.has_value() == read.refusal.isEmpty());
    if (!read.backup)
        return 0;
    // What a restore may rely on: a few checkers, each MAC once, nothing a terminal would act on.
    fuzz::require(!read.backup->checkers.isEmpty() &&
                  read.backup->checkers.size() <= config::kMaxBackupCheckers);
    QSet<QString> macs;
    for (const config::CheckerState& state : read.backup->checkers) {
        fuzz::require(state.mac.isEmpty() || !macs.contains(state.mac));
        macs.insert(state.mac);
        for (const QString& text : {state.mac, state.ip, state.server, state.router, state.mask}) {
            for (const QChar c : text)
                fuzz::require(c.isDigit() || c == QLatin1Char('.'));
        }
    }
    // What is read back is written again as it was read.
    const config::ReadBackup again = config::ParseBackup(config::BackupJson(*read.backup));
    fuzz::require(again.backup && again.backup->checkers == read.backup->checkers);
    return 0;
}
