/*
 * Turns rows of text into separated cells and reads such text back into rows. Writing passes each
 * field through CsvField, which quotes a cell where needed and disarms formulas; reading is a
 * single pass over the characters, with the current field, the row and the quote flags shared by
 * the loop and its two closing lambdas. Both directions ask startsAsFormula, so the apostrophe
 * comes off by the same test that put it on.
 */
#include "SpreadsheetCsv.h"

namespace config {

namespace {

// What a spreadsheet would run as a formula.
const QString kFormulaStarts = QStringLiteral("=+-@\t\r");

bool startsAsFormula(QStringView text)
{
    return !text.isEmpty() && kFormulaStarts.contains(text.front());
}

// A quoted cell as CsvField gave it: the apostrophe it added before a formula taken off.
QString quotedField(const QString& content)
{
    if (content.startsWith(QLatin1Char('\'')) && startsAsFormula(QStringView(content).mid(1)))
        return content.mid(1);
    return content;
}

} // namespace

QString CsvField(const QString& text, QChar separator)
{
    const bool formula = startsAsFormula(text);
    if (!formula && !text.contains(separator) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // The apostrophe goes inside the quotes, where quotedField looks for it: =A"1 becomes '=A"1,
    // then '=A""1 with the quote doubled, and is returned as "'=A""1".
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

QList<QStringList> SpreadsheetCsvLines(const QString& text, QChar separator)
{
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false; // the field being read began with a quote
    bool insideQuotes = false;
    bool lineHasText = false;
    const auto endField = [&] {
        fields << (quoted ? quotedField(field) : field);
        field.clear();
        quoted = false;
    };
    const auto endLine = [&] {
        // A separator alone sets the flag too, so a line of one separator gives two empty fields.
        if (lineHasText) {
            endField();
            lines << fields;
        }
        fields.clear();
        field.clear();
        quoted = false;
        lineHasText = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (insideQuotes) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else
                insideQuotes = false;
            continue;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endLine();
            continue;
        }
        lineHasText = true;
        if (c == separator) {
            endField();
        } else if (c == QLatin1Char('"') && field.isEmpty() && !quoted) {
            // A quote has this meaning only at the start of a field; in 5"x it is kept as a plain
            // character.
            quoted = true;
            insideQuotes = true;
        } else {
            field += c;
        }
    }
    // Closes a last line that has no line end; after a final line end it adds nothing.
    endLine();
    return lines;
}

} // namespace config
