/*
 * Writes the result of a scan to a text stream as JSON, CSV or an aligned table. JSON and CSV draw
 * on the same list of keys and the same field order, so a column added to one has to be added to
 * both lists. The table has Polish headings and state names of its own and goes through a general
 * table printer that measures all rows before it writes the first.
 */
#include "Output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {

namespace {

// A state as the machines read it (not changing with the language) and as people do.
struct StateNames {
    // The key is for JSON and CSV, the text for the table.
    QString key;
    QString text;
};

StateNames namesOf(CheckerRecord::State state)
{
    switch (state) {
    case CheckerRecord::State::NotReachable:
        return {QStringLiteral("not-reachable"), QStringLiteral("niedostępna")};
    case CheckerRecord::State::SettingsError:
        return {QStringLiteral("settings-error"), QStringLiteral("błędne ustawienia")};
    case CheckerRecord::State::Reachable:
        break;
    }
    return {QStringLiteral("reachable"), QStringLiteral("dostępna")};
}

// Paired by position with machineFields: both hold six entries in the same order.
const QStringList kKeys{QStringLiteral("ip"),  QStringLiteral("server"), QStringLiteral("router"),
                        QStringLiteral("mac"), QStringLiteral("type"),   QStringLiteral("state")};

QStringList machineFields(const CheckerRecord& record)
{
    return {record.ip, record.server, record.router, record.mac, record.type, namesOf(record.state).key};
}

void printJson(QTextStream& out, const QList<CheckerRecord>& records)
{
    QJsonArray array;
    for (const CheckerRecord& record : records) {
        const QStringList fields = machineFields(record);
        QJsonObject object;
        // fields is indexed up to the size of kKeys, so a shorter field list would be read past
        // its end.
        for (qsizetype i = 0; i < kKeys.size(); ++i)
            object.insert(kKeys[i], fields[i]);
        array.append(object);
    }
    // toJson returns UTF-8 bytes, which are decoded so that the stream applies its own encoding.
    out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

// Quoted as RFC 4180 has it, only where a comma, a quote or a line break needs it;
// lines end with a bare line feed, which the shell tools split on.
QString csvField(QString text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Doubled before the outer quotes are added, which must stay single: Kasa "3", with a comma
    // after it, becomes "Kasa ""3"",".
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

void printCsv(QTextStream& out, const QList<CheckerRecord>& records)
{
    out << kKeys.join(QLatin1Char(',')) << "\n";
    for (const CheckerRecord& record : records) {
        QStringList fields = machineFields(record);
        // csvField takes its text by value, so writing the results back over the same list is
        // sound.
        std::transform(fields.begin(), fields.end(), fields.begin(), csvField);
        out << fields.join(QLatin1Char(',')) << "\n";
    }
}

void printPeoplesTable(QTextStream& out, const QList<CheckerRecord>& records)
{
    // The heading is an ordinary first row, so it counts towards the column widths; its order must
    // match the rows below.
    QList<QStringList> lines{{QStringLiteral("IP sprawdzarki"), QStringLiteral("IP serwera"),
                              QStringLiteral("IP routera"), QStringLiteral("MAC"),
                              QStringLiteral("Typ sprawdzarki"), QStringLiteral("Stan")}};
    for (const CheckerRecord& record : records)
        lines << QStringList{record.ip,  record.server, record.router,
                             record.mac, record.type,   namesOf(record.state).text};
    printTable(out, lines);
    out << QStringLiteral("Sprawdzarek: %1").arg(records.size()) << Qt::endl;
}

} // namespace

void printTable(QTextStream& out, const QList<QStringList>& lines)
{
    QList<qsizetype> widths;
    for (const QStringList& line : lines) {
        // Rows may differ in length: a longer one adds columns that start at width 0.
        widths.resize(std::max(widths.size(), line.size()), 0);
        // At least 1, since an empty cell is printed as a one-character dash.
        for (qsizetype c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], std::max<qsizetype>(line[c].size(), 1));
    }
    for (const QStringList& line : lines) {
        QString text;
        for (qsizetype c = 0; c < line.size(); ++c) {
            const QString cell = line[c].isEmpty() ? QStringLiteral("-") : line[c];
            // Two spaces separate the columns: with a widest cell of 14, a cell of 8 is padded to
            // 16. The last cell of a row is not padded, so no spaces trail.
            text += c + 1 < line.size() ? cell.leftJustified(widths[c] + 2) : cell;
        }
        out << text << Qt::endl;
    }
}

void printScan(QTextStream& out, const QList<CheckerRecord>& records, ScanFormat format)
{
    switch (format) {
    case ScanFormat::Json:
        printJson(out, records);
        return;
    case ScanFormat::Csv:
        printCsv(out, records);
        return;
    case ScanFormat::Table:
        break;
    }
    printPeoplesTable(out, records);
}

} // namespace cli
