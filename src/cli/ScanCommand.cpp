#include "ScanCommand.h"

#include "report/ScanRecords.h"

namespace cli {

ScanCommand::ScanCommand()
{
    name = QStringLiteral("scan");
    synopsis = QStringLiteral("scan");
    summary = QStringLiteral("wyszukaj sprawdzarki i wypisz je");
    description = QStringLiteral(
        "Wyszukuje sprawdzarki i wypisuje je w kolejności listy okna programu: IP, serwer, "
        "router, MAC, typ i stan. Każdą sprawdzarkę, która odpowie, pyta o wszystkie wartości, "
        "cokolwiek robią inne: milcząca sprawdzarka kosztuje tylko własne oczekiwanie. Niczego "
        "nie zmienia.");
    columns = ScanColumns();
}

int ScanCommand::run(Context& context) const
{
    if (!context.discover())
        return context.ended();
    const QList<Record> records = ScanRecords(context.engine());
    context.print(records);
    if (context.format() == Format::Table)
        context.out() << QStringLiteral("Sprawdzarek: %1").arg(records.size()) << Qt::endl;
    if (records.isEmpty())
        context.hintNoChecker();
    return 0;
}

} // namespace cli
