/*
 * Writes network settings to one named checker or to every checker found, and prints what came of
 * it as records. ConfigureCommand::run judges the command line first, so wrong words end with the
 * usage code before configureEvery or configureOne starts its search. Both of these search, decide
 * from the result whether a write may start, stop short of it under --dry-run, and otherwise
 * write, print the records and return a code. A socket failure in the search or the write ends
 * either of them without records.
 */
#include "ConfigureCommand.h"

#include "Records.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/Backup.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "config/SingleSave.h"

#include <algorithm>

namespace cli {

namespace {

// Writes the given addresses, and the new password if there is one, to all the checkers of the
// search. Nothing is written unless PrepareGlobalSave agrees first, so one checker that stops it
// stops the whole job.
int configureEvery(Context& context, const std::optional<QString>& newPassword)
{
    // These stay optional until they are used; value_or then turns an option that was not given
    // into an empty string, which stands for a setting left alone.
    const std::optional<QString> server = context.valueOf("server");
    const std::optional<QString> mask = context.valueOf("mask");
    const std::optional<QString> router = context.valueOf("router");
    if (!context.discover())
        return context.ended();
    if (context.checkers().isEmpty())
        return context.noCheckerFound();
    if (const std::optional<QString> refusal = config::PrepareGlobalSave(context.engine())) {
        QList<Record> records;
        // The records of the checkers left unwritten go to the output, while the refusal itself
        // follows on standard error through failure.
        addUntried(records, context.engine(), 0, *refusal, true);
        context.print(records);
        // The code of the first checker that stopped it, as its record says.
        int code = tibbo::kNoAnswer;
        // Looks for the first checker that was not reached, does not share its address and has a
        // search code other than success. If the first was reached, the second shares an address
        // and the third was denied, the third's code is returned. When no checker fits, the code
        // stays kNoAnswer.
        for (const CheckerRecord& checker : context.checkers()) {
            if (!checker.reached() && !checker.sharedAddress &&
                searchCode(context.engine(), checker) != tibbo::kSuccess) {
                code = searchCode(context.engine(), checker);
                break;
            }
        }
        return context.failure(*refusal, code);
    }
    // What is written to each checker: only what was given.
    const auto recordOf = [&](const QString& ip, const QString& mac, const Outcome& outcome) {
        Record record = checkerRecord(ip, mac);
        record.setIfAny(QStringLiteral("server"), server.value_or(QString()))
            .setIfAny(QStringLiteral("mask"), mask.value_or(QString()))
            .setIfAny(QStringLiteral("router"), router.value_or(QString()));
        return setOutcome(record, outcome);
    };
    QList<Record> records;
    // This comes after PrepareGlobalSave, so a dry run meets the same refusal as a real one, and
    // before the only call here that writes the settings.
    if (context.dryRun()) {
        for (const CheckerRecord& checker : context.checkers())
            records << recordOf(checker.ip, checker.mac, plannedOutcome());
        context.print(records);
        return tibbo::kSuccess;
    }
    // No mode: one mode for a whole shop is not a choice to guess.
    const QList<config::WriteOutcome> outcomes =
        config::WriteEveryChecker(context.engine(), server.value_or(QString()), mask.value_or(QString()),
                                  router.value_or(QString()), -1, newPassword);
    // The steps of the last checker may have left their line open, so it is ended before anything
    // else is shown.
    context.reporter().endProgressLine();
    // A socket failure overrides the outcomes: no records are printed, and the exit code is that
    // of an unsent command.
    if (context.reporter().terminated())
        return context.ended();
    // The exit code is the first one that is not success, in the order of the outcomes, and later
    // failures do not replace it. Codes of success, A, B give A.
    int first = tibbo::kSuccess;
    for (const config::WriteOutcome& outcome : outcomes) {
        records << recordOf(outcome.ip, outcome.mac, deviceOutcome(outcome.code));
        if (first == tibbo::kSuccess)
            first = outcome.code;
    }
    context.print(records);
    return first;
}

// Writes one checker, starting from what the search learned about it. Each refusal before the
// write goes through refusedWith, so the caller gets a record, a message and a code that is not
// success.
int configureOne(Context& context, const QString& ip, const std::optional<QString>& newPassword)
{
    if (!context.discover())
        return context.ended();
    Engine& engine = context.engine();
    // checkers() returns a copy, so this list has to live as long as `found`, which points into it
    // and is also used inside refusedWith.
    const QList<CheckerRecord> listed = context.checkers();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const CheckerRecord& record) { return record.ip == ip; });
    // What came of it for the checker named, when nothing was written.
    const auto refusedWith = [&](const Outcome& outcome, const QString& text, int code) {
        Record record = checkerRecord(ip, found != listed.end() ? found->mac : QString());
        context.print({setOutcome(record, outcome)});
        return context.failure(text, code);
    };
    // Devices is indexed one above the scan list: the third checker listed has offset 2 and is
    // Devices[3]. The end of the list is tested first because it has no matching entry.
    const config::SingleSaveStart start =
        found == listed.end() ? config::SingleSaveStart::AddressOnly
                              : config::HowToStartSingleSave(engine.Devices[found - listed.begin() + 1]);
    if (start == config::SingleSaveStart::AddressOnly) {
        const Outcome outcome =
            found == listed.end() ? deviceOutcome(tibbo::kNoAnswer) : searchOutcome(engine, *found);
        // A module that denied the search's login exits as a denied write does.
        const int code =
            found == listed.end() || found->sharedAddress ? tibbo::kNoAnswer : searchCode(engine, *found);
        // A checker can have a search code of success and still not be fit for a save. Nothing was
        // written, so the exit code must not be success and kNoAnswer takes its place.
        return refusedWith(outcome, ip + QStringLiteral(": ") + outcome.message,
                           code != tibbo::kSuccess ? code : tibbo::kNoAnswer);
    }
    // The window repairs such a module before it lets anyone configure it.
    if (start == config::SingleSaveStart::RepairFirst) {
        // The address appears twice in the text, and the two-argument arg fills both places, so
        // the advice ends in a command that can be typed as it stands.
        const QString text =
            QStringLiteral("%1: niektóre z ustawień są błędne; najpierw: %2 repair %1").arg(ip, kProgram);
        return refusedWith({QStringLiteral("needs-repair"), text}, text, tibbo::kInternalError);
    }
    // `save` starts with the checker's present settings, and these fill in for the options that
    // were not given. From here on `found` points at a listed checker, since a missing one has
    // already returned.
    config::SingleSave save = config::SingleSaveOf(engine.Devices[found - listed.begin() + 1]);
    if (const std::optional<QString> newIp = context.valueOf("new-ip")) {
        // run asked this before the search and without a MAC. Now the engine has the results of
        // the search, and the MAC of the checker being changed is known.
        if (const std::optional<QString> clash = config::NewCheckerIpRefusal(engine, *newIp, save.mac))
            return refusedWith({QStringLiteral("refused"), *clash}, *clash, kExitUsage);
    }
    const std::optional<QString> mode = context.valueOf("mode");
    // A mode the checker cannot have is refused rather than dropped, so the user is not told of a
    // success that left the mode out.
    if (mode && !save.modeCapable) {
        const QString text =
            QStringLiteral("--mode: sprawdzarka %1 nie ma trybów wyświetlania (typ: %2)")
                .arg(ip, found->type.isEmpty() ? QStringLiteral("nieodczytany") : found->type);
        return refusedWith({QStringLiteral("refused"), text}, text, kExitUsage);
    }

    // What is not given stays as the checker has it, as the dialog shows it.
    const QString newIp = context.valueOf("new-ip").value_or(ip);
    const QString server = context.valueOf("server").value_or(save.server);
    const QString router = context.valueOf("router").value_or(save.router);
    if (const std::optional<QString> given = context.valueOf("mask")) {
        save.mask = *given;
    } else {
        // The mask is read only when --mask is absent, so a given mask also helps with a module
        // whose own mask cannot be read.
        config::ReadSingleSaveMask(engine, save);
        // Refused below as a mask the technician typed would be, yet none was typed.
        if (!config::IsContiguousMask(save.mask)) {
            const QString text =
                save.mask.isEmpty()
                    ? QStringLiteral("Nie udało się odczytać maski sprawdzarki %1: podaj maskę opcją --mask.")
                          .arg(ip)
                    : QStringLiteral(
                          "Obecna maska sprawdzarki %1 (%2) jest błędna: podaj maskę opcją --mask.")
                          .arg(ip, save.mask);
            return refusedWith({QStringLiteral("refused"), text}, text, kExitUsage);
        }
    }
    const QString mask = save.mask;
    // run judged only the values that were typed. Here the four go in as they would be written, so
    // those kept from the checker are judged along with the new ones.
    if (const std::optional<QString> refusal = config::SingleSaveRefusal(newIp, mask, router, server))
        return refusedWith({QStringLiteral("refused"), *refusal}, *refusal, kExitUsage);
    // run lets through only 3-line and 2-line, so a mode that is not 3-line is 2-line. Without
    // --mode the checker's present index is kept.
    const int modeIndex = mode ? config::ModeIndexOf(*mode == QLatin1String("3-line")) : save.modeIndex;

    // Unlike the records of --all, this one shows the kept values too, because they are all passed
    // to the write. `ip` stays the old address even when a new one is given.
    Record record = checkerRecord(ip, save.mac);
    record.set(QStringLiteral("server"), server)
        .set(QStringLiteral("mask"), mask)
        .set(QStringLiteral("router"), router);
    if (newIp != ip)
        record.set(QStringLiteral("new_ip"), newIp);
    // Index 0 is shown as 3-line and any other as 2-line. A checker without modes gets no value
    // here.
    if (save.modeCapable)
        record.set(QStringLiteral("mode"),
                   modeIndex == 0 ? QStringLiteral("3-line") : QStringLiteral("2-line"));
    // All the refusals above come first, so a planned outcome means that the real command would
    // have got as far as the write.
    if (context.dryRun()) {
        context.print({setOutcome(record, plannedOutcome())});
        return tibbo::kSuccess;
    }

    // Announced as checker 1 of 1 before the write begins.
    context.reporter().checkerStarted(1, 1, ip);
    const int code = config::WriteCheckerSettings(engine, ip, newIp, save.mac, server, mask, router,
                                                  modeIndex, save.modeCapable, newPassword);
    context.reporter().endProgressLine();
    if (context.reporter().terminated())
        return context.ended();
    // Without its backup nothing was sent: the job has said why.
    if (code != tibbo::kSuccess && code != config::kBackupNotWritten)
        context.reporter().showMessage(config::kSingleSaveFailed);
    // Printed after a failed write too, so the values beside a failure are those that were meant
    // to be written. The outcome column tells which case it is.
    context.print({setOutcome(record, deviceOutcome(code))});
    return code;
}

} // namespace

// Fills in what the help, the parser and the printing need to know about the command; the work
// itself is in run.
ConfigureCommand::ConfigureCommand()
{
    name = QStringLiteral("configure");
    synopsis = QStringLiteral("configure ADRES|--all");
    summary = QStringLiteral("zapisz ustawienia sieciowe sprawdzarki lub wszystkich");
    description =
        QStringLiteral("Zapisuje sprawdzarce ustawienia sieciowe i stały profil modułu, po czym uruchamia "
                       "moduł ponownie. Dla jednej sprawdzarki adres niepodany zostaje taki, jaki ona ma; "
                       "z --all zapisywane jest tylko to, co podano (co najmniej jeden adres), bez trybu, i "
                       "tylko wtedy, gdy wszystkie sprawdzarki są dostępne. Nowego adresu spoza sieci tego "
                       "komputera nie nadaje bez --force.");
    arguments = {{QStringLiteral("ADRES"), QStringLiteral("Obecny adres IP sprawdzarki (bez --all).")}};
    // leastArguments stays 0 because --all takes no address. Whether one is missing is decided by
    // oneOrAllRefusal in run.
    mostArguments = 1;
    // This also makes print add the backup column, which is why it is not among the columns below.
    writes = true;
    options = {allOption(),
               QCommandLineOption(QStringLiteral("server"), QStringLiteral("IP serwera sprawdzarek."),
                                  QStringLiteral("adres")),
               QCommandLineOption(QStringLiteral("mask"), QStringLiteral("Maska podsieci."),
                                  QStringLiteral("maska")),
               QCommandLineOption(QStringLiteral("router"), QStringLiteral("IP routera sieci."),
                                  QStringLiteral("adres")),
               QCommandLineOption(QStringLiteral("mode"),
                                  QStringLiteral("Tryb KTM: 3-line (3-liniowy/swobodny) albo 2-line."),
                                  QStringLiteral("tryb")),
               QCommandLineOption(QStringLiteral("new-ip"), QStringLiteral("Nowy adres IP sprawdzarki."),
                                  QStringLiteral("adres")),
               QCommandLineOption(QStringLiteral("new-password-file"),
                                  QStringLiteral("Nowe hasło modułu: pierwszy wiersz pliku, od 1 do 8 "
                                                 "znaków; bez tej opcji moduł zachowuje swoje hasło."),
                                  QStringLiteral("plik")),
               forceOption(QStringLiteral("Z --new-ip: nadaje także adres spoza sieci tego komputera, choć "
                                          "sprawdzarka zniknie wtedy z jego sieci i z listy sprawdzarek.")),
               dryRunOption()};
    // The keys must match those set in the records by configureEvery and configureOne, and their
    // order is the order of the CSV.
    columns = QList<Column>{ipColumn(QStringLiteral("obecny adres sprawdzarki")),
                            {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"),
                             QStringLiteral("adres nadany z --new-ip; null bez zmiany adresu")}} +
              macColumns() +
              QList<Column>{
                  {QStringLiteral("server"), QString(),
                   QStringLiteral("zapisany IP serwera; null: nie zapisywano")},
                  {QStringLiteral("mask"), QString(), QStringLiteral("zapisana maska; null: nie zapisywano")},
                  {QStringLiteral("router"), QString(),
                   QStringLiteral("zapisany IP routera; null: nie zapisywano")},
                  {QStringLiteral("mode"), QString(),
                   QStringLiteral("zapisany tryb KTM: 3-line albo 2-line; null: nie zapisywano")}} +
              outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable, not-sent; "
                                            "refused (wartość nie do przyjęcia), needs-repair; z --all "
                                            "skipped, gdy któraś sprawdzarka jest niedostępna; planned "
                                            "z --dry-run"));
}

// Goes through the checks in a fixed order and returns at the first refusal. The later ones use
// the engine, so it has to be started before this is called.
int ConfigureCommand::run(Context& context) const
{
    if (const std::optional<QString> refusal = context.oneOrAllRefusal())
        return context.usage(*refusal);
    const bool every = context.isSet("all");
    // These three make sense for a single checker only, so with --all they are refused, not
    // ignored.
    for (const char* option : {"mode", "new-ip", "force"}) {
        if (every && context.isSet(option))
            return context.usage(QStringLiteral("--%1 dotyczy jednej sprawdzarki, nie --all")
                                     .arg(QString::fromLatin1(option)));
    }
    if (const std::optional<QString> mode = context.valueOf("mode");
        mode && *mode != QLatin1String("3-line") && *mode != QLatin1String("2-line"))
        return context.usage(QStringLiteral("--mode: 3-line albo 2-line, nie %1").arg(*mode));
    // Every address given is judged before anything is sent, for every checker in the dialog's order.
    if (!every && !config::IsTypedHostAddress(context.arguments()[0]))
        return context.usage(badAddress(context.arguments()[0]));
    QString passwordRefusal;
    const std::optional<QString> newPassword = context.newPassword(&passwordRefusal);
    // The text is tested and not the optional, which is also empty when no password file was
    // given.
    if (!passwordRefusal.isEmpty())
        return context.usage(passwordRefusal);
    // GlobalSaveRefusal is told only whether there is a new password, not what it is.
    if (const std::optional<QString> refusal =
            every ? config::GlobalSaveRefusal(context.valueOf("server"), context.valueOf("mask"),
                                              context.valueOf("router"), newPassword.has_value())
                  : std::nullopt)
        return context.usage(*refusal);
    const std::optional<QString> newIp = context.valueOf("new-ip");
    if (const std::optional<QString> refusal = config::TypedAddressesRefusal(
            newIp, context.valueOf("mask"), context.valueOf("router"), context.valueOf("server")))
        return context.usage(*refusal);
    // The MAC is empty because the search has not run yet; configureOne asks again once it knows
    // the checker.
    if (const std::optional<QString> clash =
            newIp ? config::NewCheckerIpRefusal(context.engine(), *newIp, QString()) : std::nullopt)
        return context.usage(*clash);
    // Given the address it has, a checker stays where it is.
    if (const std::optional<QString> refusal =
            newIp && config::AddressValue(*newIp) != config::AddressValue(context.arguments()[0])
                ? context.outsideNetworksRefusal(*newIp)
                : std::nullopt)
        return context.usage(*refusal);
    return every ? configureEvery(context, newPassword)
                 : configureOne(context, context.arguments()[0], newPassword);
}

} // namespace cli
