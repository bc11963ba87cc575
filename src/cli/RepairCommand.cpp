#include "RepairCommand.h"

#include "Records.h"
#include "config/ModuleRepair.h"
#include "config/SaveRules.h"

namespace cli {

RepairCommand::RepairCommand()
{
    name = QStringLiteral("repair");
    synopsis = QStringLiteral("repair ADRES");
    summary = QStringLiteral("przywróć ustawienia fabryczne modułu sprawdzarki");
    description =
        QStringLiteral("Loguje się do modułu, przywraca jego ustawienia fabryczne i uruchamia go ponownie "
                       "(po jednej próbie), jak naprawa w oknie programu. Nie wyszukuje sprawdzarek.");
    arguments = {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki.")}};
    leastArguments = mostArguments = 1;
    columns = QList<Column>{ipColumn()} + macColumns(QStringLiteral("; null: nieznany bez wyszukiwania")) +
              outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable"));
}

int RepairCommand::run(Context& context) const
{
    const QString ip = context.arguments()[0];
    if (!config::IsTypedHostAddress(ip))
        return context.usage(badAddress(ip));
    context.reporter().progress(QStringLiteral("Przywracanie ustawień fabrycznych %1…").arg(ip));
    return printOne(context, ip, context.outcomeOf(config::RepairModule(context.engine(), ip)));
}

} // namespace cli
