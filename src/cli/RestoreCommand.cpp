/*
 * Gives the checkers named in a backup file their saved settings back and prints a record for
 * each. run reads the file, searches for the checkers and passes the backup, the mode and the
 * permission for outside addresses to config::RestoreFromBackup, which does the work.
 * restoreOutcome then turns each checker's result into an outcome. The functions for options, mode
 * and permission are declared in the header for other commands too, so a change to them is not
 * confined to this class.
 */
#include "RestoreCommand.h"

#include "Records.h"
#include "comm/TibboProtocol.h"

namespace cli {

// Results that the restore decides itself get their name here, with its message where there is
// something to explain. The switch has no default, so a compiler that warns about unhandled
// enumerators points out a newly added result; without a case of its own it would be reported by
// its code alone.
Outcome restoreOutcome(const config::CheckerRestore& checker)
{
    switch (checker.result) {
    case config::RestoreResult::Restored:
        return {QStringLiteral("restored"), QString()};
    case config::RestoreResult::Unchanged:
        return {QStringLiteral("unchanged"), QString()};
    case config::RestoreResult::NotFound:
        return {QStringLiteral("not-found"), checker.message};
    case config::RestoreResult::Refused:
        return {QStringLiteral("refused"), checker.message};
    case config::RestoreResult::NeedsRepair:
        return {QStringLiteral("needs-repair"), checker.message};
    case config::RestoreResult::SharedAddress:
        return {QStringLiteral("shared-address"), checker.message};
    case config::RestoreResult::Unanswered:
        return {QStringLiteral("unanswered"), checker.message};
    case config::RestoreResult::Planned:
        return plannedOutcome();
    // For these two the reason is in checker.code, so they leave the switch and deviceOutcome
    // names it, for example as not-backed-up.
    case config::RestoreResult::NotBackedUp:
    case config::RestoreResult::Failed:
        break;
    }
    return deviceOutcome(checker.code);
}

// The two options are read back by allowOutsideOf and restoreModeOf, so a command that calls those
// should offer these.
QList<QCommandLineOption> restoreOptions()
{
    return {forceOption(QStringLiteral("Nadaje także adresy spoza sieci tego komputera, choć sprawdzarka "
                                       "zniknie wtedy z jego sieci i z listy sprawdzarek.")),
            dryRunOption()};
}

// A dry run takes the same path through run as a real restore; this value is what tells the engine
// to plan only.
config::RestoreMode restoreModeOf(const Context& context)
{
    return context.dryRun() ? config::RestoreMode::Plan : config::RestoreMode::Restore;
}

config::AllowOutsideNetworks allowOutsideOf(const Context& context)
{
    // The flag is read once and copied into the lambda, so the returned function does not depend
    // on the context living on. The address is ignored: --force allows every address, and without
    // it none is allowed.
    return [force = context.isSet("force")](const QString&) { return force; };
}

RestoreCommand::RestoreCommand()
{
    name = QStringLiteral("restore");
    synopsis = QStringLiteral("restore PLIK");
    summary = QStringLiteral("przywróć sprawdzarkom ustawienia z kopii");
    description = QStringLiteral(
        "Przywraca każdej sprawdzarce z kopii ustawień (zapisywanej przed każdą zmianą) jej adres IP, "
        "IP serwera, IP routera, maskę i tryb wyświetlania. Sprawdzarkę odnajduje po MAC, gdziekolwiek "
        "teraz jest; adres nadaje jej po MAC, resztę zapisuje z profilem modułu i uruchamia moduł "
        "ponownie. Tego, co już się zgadza, nie zapisuje, więc ponowne przywrócenie tej samej kopii "
        "niczego nie wysyła i nie zostawia kopii. Każda wartość przechodzi przed wysłaniem te same "
        "reguły co w set-ip i configure: adresu, którego dziś nie można nadać (np. adresu tego "
        "komputera, innej sprawdzarki albo adresu, który kopia daje dwóm sprawdzarkom), błędnej maski, "
        "serwera czy routera nie zapisuje tej sprawdzarce, a adresu spoza sieci tego komputera nie nadaje "
        "bez --force; moduł z błędnymi ustawieniami trzeba najpierw naprawić (repair). Przez adres, "
        "który ma także inny moduł, niczego nie zapisuje. Plik z adresem w innej postaci niż cztery liczby "
        "dziesiętne, z tym samym MAC dwa razy albo z ponad 1000 sprawdzarek odrzuca w całości. Przed "
        "zmianami zapisuje kopię obecnego stanu.");
    arguments = {{QStringLiteral("PLIK"), QStringLiteral("Plik kopii ustawień (.json).")}};
    // run takes the file name by index, so there must be exactly one argument by then.
    leastArguments = mostArguments = 1;
    writes = true;
    options = restoreOptions();
    columns = macColumns() +
              QList<Column>{{QStringLiteral("ip"), QStringLiteral("Obecny IP"),
                             QStringLiteral("adres, pod którym ją znaleziono; null, gdy jej nie znaleziono")},
                            {QStringLiteral("restored_ip"), QStringLiteral("IP z kopii"),
                             QStringLiteral("adres z kopii; null, gdy kopia go nie zawiera")}} +
              outcomeColumns(QStringLiteral(
                  "restored, unchanged, not-found, refused, needs-repair, shared-address, unanswered, "
                  "not-backed-up, planned z --dry-run, rejected, internal-error, denied, unreachable, "
                  "not-sent"));
}

int RestoreCommand::run(Context& context) const
{
    const config::ReadBackup read = config::ReadBackupFile(context.arguments()[0]);
    // No backup means that the file was refused as a whole. It is read before the search, so a bad
    // file ends the command without any wait and before a checker is contacted.
    if (!read.backup)
        return context.usage(read.refusal);
    if (!context.discover())
        return context.ended();
    context.reporter().progress(QStringLiteral("Przywracanie ustawień z kopii…"));
    const config::RestoreOutcome outcome = config::RestoreFromBackup(
        context.engine(), *read.backup, restoreModeOf(context), allowOutsideOf(context));
    // The progress line is closed before the check for termination, so that neither way out prints
    // onto it.
    context.reporter().endProgressLine();
    if (context.reporter().terminated())
        return context.ended();
    QList<Record> records;
    for (const config::CheckerRestore& checker : outcome.checkers) {
        Record record = checkerRecord(checker.foundIp, checker.mac);
        record.setIfAny(QStringLiteral("restored_ip"), checker.restoredIp);
        records << setOutcome(record, restoreOutcome(checker));
    }
    context.print(records);
    // The records are printed before the failure, so after a partial restore it can still be seen
    // how each checker fared. The exit code is that of the whole outcome.
    if (outcome.code != tibbo::kSuccess)
        return context.failure(config::RestoreSummary(outcome), outcome.code);
    return tibbo::kSuccess;
}

} // namespace cli
