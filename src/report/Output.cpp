/*
 * Prints records in one of four formats. Each record maps keys to a pair of values, and the
 * columns decide which keys are printed: JSON and both CSV forms take the machine value, the
 * people's table takes the other. printRecords() picks the printer, and the table ends in
 * printTable(), which also serves callers that have plain lines of text. A key the record lacks
 * reads as null, so no column is ever left out of a line.
 */
#include "Output.h"

#include "config/SpreadsheetCsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace report {

// Setting a key again replaces its earlier value. Returning the record lets calls be chained.
Record& Record::set(const QString& key, const QJsonValue& machine, const QString& people)
{
    m_cells.insert(key, Cell{machine, people});
    return *this;
}

Record& Record::setIfAny(const QString& key, const QString& text)
{
    return text.isEmpty() ? setNothing(key) : set(key, text);
}

QString printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is doubled so that an escape cannot be confused with the same characters
        // in the text: an escape character (27) shows as \x1b, while a typed \x1b shows as \\x1b.
        if (c == QLatin1Char('\\'))
            shown += QStringLiteral("\\\\");
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

namespace {

// A value as one CSV cell: a list's items are separated by spaces.
QString csvText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Meant for whole numbers: toInteger() gives 0 for a fraction.
        return QString::number(value.toInteger());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << csvText(item);
        return items.join(QLatin1Char(' '));
    }
    // Null, and an object too, gives an empty cell.
    default:
        return QString();
    }
}

void printJson(QTextStream& out, const QList<Column>& columns, const QList<Record>& records)
{
    QJsonArray array;
    for (const Record& record : records) {
        QJsonObject object;
        // QJsonObject keeps its keys sorted, so the order of the columns does not show in JSON. A
        // missing key is written as null, which gives all objects the same keys.
        for (const Column& column : columns)
            object.insert(column.key, record.value(column.key).machine);
        array.append(object);
    }
    out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// For scripts, lines end with a bare line feed, which the shell tools split on.
void printCsv(QTextStream& out, const QList<Column>& columns, const QList<Record>& records)
{
    QStringList keys;
    for (const Column& column : columns)
        keys << column.key;
    out << keys.join(QLatin1Char(',')) << '\n';
    for (const Record& record : records) {
        QStringList fields;
        for (const Column& column : columns)
            fields << config::CsvField(csvText(record.value(column.key).machine));
        out << fields.join(QLatin1Char(',')) << '\n';
    }
}

void printSpreadsheetCsv(QTextStream& out, const QList<Column>& columns, const QList<Record>& records)
{
    // Written once, before the heading line, to mark the encoding for the spreadsheet.
    out << QChar(QChar::ByteOrderMark);
    QStringList keys;
    for (const Column& column : columns)
        keys << column.key;
    out << config::SpreadsheetCsvLine(keys);
    for (const Record& record : records) {
        QStringList fields;
        for (const Column& column : columns)
            fields << csvText(record.value(column.key).machine);
        // No line feed is added here, unlike in printCsv(): SpreadsheetCsvLine() gives the whole
        // line.
        out << config::SpreadsheetCsvLine(fields);
    }
}

void printPeoplesTable(QTextStream& out, const QList<Column>& columns, const QList<Record>& records)
{
    // These point into the caller's list, which outlives them. Picking the columns once keeps the
    // heading and each line in step.
    QList<const Column*> shown;
    for (const Column& column : columns) {
        if (!column.heading.isEmpty())
            shown << &column;
    }
    QStringList heading;
    for (const Column* column : shown)
        heading << column->heading;
    QList<QStringList> lines{heading};
    for (const Record& record : records) {
        QStringList line;
        for (const Column* column : shown)
            line << record.value(column->key).people;
        lines << line;
    }
    printTable(out, lines);
}

} // namespace

// Works in two passes, because a column's width is known only after all lines have been seen.
void printTable(QTextStream& out, const QList<QStringList>& lines)
{
    QList<QStringList> cells;
    QList<qsizetype> widths;
    for (const QStringList& line : lines) {
        QStringList shown;
        for (const QString& cell : line)
            shown << (cell.isEmpty() ? QStringLiteral("-") : printable(cell));
        // Lines may differ in length; the widths grow to fit the longest one.
        widths.resize(std::max(widths.size(), shown.size()), 0);
        for (qsizetype c = 0; c < shown.size(); ++c)
            widths[c] = std::max(widths[c], shown[c].size());
        cells << shown;
    }
    for (const QStringList& line : cells) {
        QString text;
        // Two spaces part the columns: in a column 7 wide, "ab" is padded to 9. The last cell of a
        // line is not padded, so no spaces trail.
        for (qsizetype c = 0; c < line.size(); ++c)
            text += c + 1 < line.size() ? line[c].leftJustified(widths[c] + 2) : line[c];
        out << text << Qt::endl;
    }
}

void printRecords(QTextStream& out, const QList<Column>& columns, const QList<Record>& records, Format format)
{
    switch (format) {
    case Format::Json:
        printJson(out, columns, records);
        return;
    case Format::Csv:
        printCsv(out, columns, records);
        return;
    case Format::SpreadsheetCsv:
        printSpreadsheetCsv(out, columns, records);
        return;
    // The table is printed after the switch.
    case Format::Table:
        break;
    }
    printPeoplesTable(out, columns, records);
}

} // namespace report
