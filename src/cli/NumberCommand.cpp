/*
 * Gives the checkers found by a search consecutive addresses from a starting one. The start is
 * checked before the search, and the plan made from the search result is checked before anything
 * is sent. A dry run prints that plan; otherwise the numbering is carried out, and the plan
 * supplies the rows when nothing was sent. Both ways end in printChanges, which writes the records
 * and settles the exit code.
 */
#include "NumberCommand.h"

#include "Records.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/Backup.h"

namespace cli {

NumberCommand::NumberCommand()
{
    name = QStringLiteral("number");
    synopsis = QStringLiteral("number START");
    summary = QStringLiteral("ponumeruj wszystkie sprawdzarki od adresu START");
    description =
        QStringLiteral("Wyszukuje sprawdzarki i nadaje im kolejne adresy od START w kolejności listy, "
                       "z pominięciem adresów sieci i rozgłoszeniowych, adresów tego komputera i jego bramy "
                       "domyślnej oraz routerów i serwerów, które podają sprawdzarki, a potem sprawdza, czy "
                       "każda odpowiada pod nowym adresem. Błąd przerywa numerowanie. Adresów spoza sieci "
                       "tego komputera nie nadaje bez --force.");
    arguments = {{QStringLiteral("START"), QStringLiteral("Początkowy adres IP.")}};
    // Exactly one argument, which run relies on when it takes element 0.
    leastArguments = mostArguments = 1;
    writes = true;
    options = {forceOption(QStringLiteral("Numeruje także wtedy, gdy któryś adres wypada poza sieciami tego "
                                          "komputera (sprawdzarka zniknie wtedy z listy sprawdzarek).")),
               dryRunOption()};
    columns = macColumns() +
              QList<Column>{
                  {QStringLiteral("ip"), QStringLiteral("Stary IP"), QStringLiteral("dotychczasowy adres")},
                  {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"),
                   QStringLiteral("adres nadany; null, gdy nie próbowano")}} +
              outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied; unchanged; not-backed-up; "
                                            "skipped po błędzie; "
                                            "unreachable albo shared-address według wyszukiwania; "
                                            "planned z --dry-run"));
}

int NumberCommand::run(Context& context) const
{
    const QString& start = context.arguments()[0];
    // Refused before the two seconds of a search are spent.
    if (!config::IsDottedQuad(start))
        return context.usage(config::kBadStartingAddress);
    if (const std::optional<QString> refusal = config::NumberingStartRefusal(start))
        return context.usage(*refusal);
    if (!context.discover())
        return context.ended();
    if (context.checkers().isEmpty())
        return context.noCheckerFound();
    // Needs the list the search above has just filled. The plan serves the network check, the dry
    // run and the records of a numbering that sent nothing.
    const config::PlannedNumbering plan = config::PlanNumbering(context.engine(), start);
    // The whole plan is checked before the first assignment, so one refused address stops the
    // command while every checker still has its old address.
    for (const config::AddressChange& change : plan.changes) {
        if (const std::optional<QString> refusal = context.outsideNetworksRefusal(change.newIp))
            return context.usage(*refusal);
    }
    if (context.dryRun()) {
        // Ends as the numbering would: short of addresses, the rest are left as they are.
        config::AssignmentOutcome planned;
        planned.changes = plan.changes;
        // A message that is not empty makes printChanges end in failure, so the dry run reports
        // the shortage too.
        if (!plan.complete)
            planned.message = config::kBadStartingAddress;
        return printChanges(context, planned, true, true);
    }
    config::AssignmentOutcome outcome = config::NumberEveryChecker(context.engine(), start);
    // Without these rows printChanges would count every checker as untried and call it skipped.
    // Marked unchanged, they also spare it the second search.
    if (outcome.nothingToChange) {
        outcome.changes = plan.changes;
        for (config::AddressChange& change : outcome.changes)
            change.unchanged = true;
    }
    // Nothing was sent: each checker's record says why.
    if (outcome.code == config::kBackupNotWritten) {
        // printChanges takes a row's outcome from the code of its change, so the overall code is
        // copied into each one; the rows then read not-backed-up and none counts as sent.
        outcome.changes = plan.changes;
        for (config::AddressChange& change : outcome.changes)
            change.code = config::kBackupNotWritten;
    }
    // The changes follow the order of the search, so the checkers past the last change get records
    // as well.
    return printChanges(context, outcome, true);
}

} // namespace cli
