/*
 * Restores the factory settings of one checker's module. Without --force a search has to find the
 * address and mark its settings as erroneous; otherwise the command prints a refused record and
 * sends no reset. With --force the search is skipped, so the reset goes ahead whatever the
 * module's state and the record has no MAC. The result of the repair becomes a code, which
 * printOne turns into the record and the exit code.
 */
#include "RepairCommand.h"

#include "Records.h"
#include "config/ModuleRepair.h"
#include "config/SaveRules.h"

#include <algorithm>

namespace cli {

RepairCommand::RepairCommand()
{
    name = QStringLiteral("repair");
    synopsis = QStringLiteral("repair ADRES");
    summary = QStringLiteral("przywróć ustawienia fabryczne modułu sprawdzarki");
    description =
        QStringLiteral("Wyszukuje sprawdzarki, a jeśli ustawienia modułu pod tym adresem są oznaczone jako "
                       "błędne, loguje się do niego, przywraca jego ustawienia fabryczne i uruchamia go "
                       "ponownie (po jednej próbie), jak naprawa w oknie programu. Z --force nie wyszukuje "
                       "i przywraca ustawienia fabryczne bez względu na stan modułu.");
    arguments = {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki.")}};
    // Exactly one argument, since run takes element 0 without looking at the count.
    leastArguments = mostArguments = 1;
    writes = true;
    options = {forceOption(QStringLiteral("Bez wyszukiwania: przywraca ustawienia fabryczne także modułowi, "
                                          "którego ustawienia nie są oznaczone jako błędne, albo którego "
                                          "wyszukiwanie nie znalazło."))};
    columns = QList<Column>{ipColumn()} + macColumns(QStringLiteral("; null z --force (bez wyszukiwania)")) +
              outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable; refused, gdy "
                                            "ustawienia modułu nie są oznaczone jako błędne albo go nie "
                                            "znaleziono"));
}

int RepairCommand::run(Context& context) const
{
    const QString ip = context.arguments()[0];
    // Checked before the --force branch, so a malformed address is refused with and without the
    // option.
    if (!config::IsTypedHostAddress(ip))
        return context.usage(badAddress(ip));
    // Stays empty with --force, as no search supplies it.
    QString mac;
    if (!context.isSet("force")) {
        // A factory reset wipes whatever the module holds: only for one the search marked erroneous.
        if (!context.discover())
            return context.ended();
        // Kept in a local list because found points into it and is still used after the check, for
        // the MAC.
        const QList<CheckerRecord> listed = context.checkers();
        const auto found = std::find_if(listed.begin(), listed.end(),
                                        [&](const CheckerRecord& record) { return record.ip == ip; });
        // The comparison with end comes first, since found must not be dereferenced when the
        // address is not in the list.
        const bool erroneous = found != listed.end() && found->state == CheckerRecord::State::SettingsError;
        // Covers two cases with different texts, an address not found and a module not marked
        // erroneous; both end with the usage code.
        if (!erroneous) {
            const QString text =
                found == listed.end()
                    ? QStringLiteral("Nie znaleziono sprawdzarki %1. Aby mimo to przywrócić ustawienia "
                                     "fabryczne jej modułu, dodaj --force.")
                          .arg(ip)
                    : QStringLiteral("Ustawienia modułu sprawdzarki %1 nie są oznaczone jako błędne. Aby "
                                     "mimo to przywrócić jego ustawienia fabryczne, dodaj --force.")
                          .arg(ip);
            // The refusal is a record as well as a message, so JSON and CSV output has a row for
            // it. The MAC is given when the search found the checker.
            Record record = checkerRecord(ip, found != listed.end() ? found->mac : QString());
            context.print({setOutcome(record, {QStringLiteral("refused"), text})});
            return context.failure(text, kExitUsage);
        }
        // Safe to dereference: every path where found is the end has returned above.
        mac = found->mac;
    }
    context.reporter().progress(QStringLiteral("Przywracanie ustawień fabrycznych %1…").arg(ip));
    // The repair runs while the arguments are being built, so printOne starts only once its result
    // is known.
    return printOne(context, ip, context.outcomeOf(config::RepairModule(context.engine(), ip)), mac);
}

} // namespace cli
