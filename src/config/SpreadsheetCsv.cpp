#include "SpreadsheetCsv.h"

namespace config {

QString CsvField(const QString& text, QChar separator)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    const bool formula = !text.isEmpty() && formulaStarts.contains(text.front());
    if (!formula && !text.contains(separator) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = (formula ? QStringLiteral("'") : QString()) + text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString SpreadsheetCsvLine(const QStringList& fields)
{
    QStringList cells;
    for (const QString& field : fields)
        cells << CsvField(field, kSpreadsheetSeparator);
    return cells.join(kSpreadsheetSeparator) + QLatin1String(kSpreadsheetLineEnd);
}

} // namespace config
