/*
 * Restarts the module at one address or, with --all, each module that a search has reached. run
 * first refuses a wrong combination of address and --all, then either hands over to restartEvery
 * or restarts the one address without a search. Both paths turn the code from
 * config::RestartModule into an outcome: the single one prints it through printOne, the other
 * gathers a record for each listed checker and prints them together.
 */
#include "RestartCommand.h"

#include "Records.h"
#include "comm/TibboProtocol.h"
#include "config/ModuleRepair.h"
#include "config/SaveRules.h"

namespace cli {

namespace {

int restartEvery(Context& context)
{
    if (!context.discover())
        return context.ended();
    const QList<CheckerRecord> listed = context.checkers();
    if (listed.isEmpty())
        return context.noCheckerFound();
    // Each module the search reached, after a login of its own, so that each
    // result is the module's; one the search could not reach is not tried again.
    QList<Record> records;
    // Keeps the first code that is not success, and becomes the exit code. Codes of success, no
    // answer and denied, in that order, return no answer, though the third module was still tried.
    int first = tibbo::kSuccess;
    for (const CheckerRecord& checker : listed) {
        // Shown only for a checker that was not reached: its record tells what the search met,
        // while the exit code counts it as kNoAnswer.
        const Outcome found = searchOutcome(context.engine(), checker);
        const bool reached = checker.reached();
        const int code = reached ? context.outcomeOf(config::RestartModule(context.engine(), checker.ip))
                                 : tibbo::kNoAnswer;
        // Asked after each module, so that no further one is restarted once the program has been
        // told to end. The records gathered so far are then not printed.
        if (context.reporter().terminated())
            return context.ended();
        Record record = checkerRecord(checker.ip, checker.mac);
        records << setOutcome(record, reached ? deviceOutcome(code) : found);
        if (first == tibbo::kSuccess)
            first = code;
    }
    context.print(records);
    return first;
}

} // namespace

RestartCommand::RestartCommand()
{
    name = QStringLiteral("restart");
    synopsis = QStringLiteral("restart ADRES|--all");
    summary = QStringLiteral("uruchom ponownie moduł sprawdzarki lub wszystkich");
    description = QStringLiteral("Loguje się do modułu sprawdzarki i uruchamia go ponownie, nie czekając na "
                                 "odpowiedź; z --all każdy moduł, który wyszukiwanie osiągnęło.");
    arguments = {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki (bez --all).")}};
    // No least count is set, because --all goes without an address; oneOrAllRefusal in run judges
    // the two together.
    mostArguments = 1;
    options = {allOption()};
    columns =
        QList<Column>{ipColumn()} + macColumns(QStringLiteral("; null bez --all")) +
        outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable, shared-address"));
}

int RestartCommand::run(Context& context) const
{
    if (const std::optional<QString> refusal = context.oneOrAllRefusal())
        return context.usage(*refusal);
    if (context.isSet("all"))
        return restartEvery(context);
    const QString ip = context.arguments()[0];
    if (!config::IsTypedHostAddress(ip))
        return context.usage(badAddress(ip));
    return printOne(context, ip, context.outcomeOf(config::RestartModule(context.engine(), ip)));
}

} // namespace cli
