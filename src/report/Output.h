#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QTextStream>

namespace report {

// SpreadsheetCsv: CSV as a Polish spreadsheet opens it, for files people open,
// written as the journal of changes is (config/SpreadsheetCsv.h).
enum class Format { Table, Json, Csv, SpreadsheetCsv };

// One field of a command's records: its stable key (JSON, CSV), its heading
// in the people's table (none: not in the table) and what it holds (--help).
struct Column {
    QString key;
    QString heading;
    QString description;
};

// One value: what scripts get (JSON, and its text in CSV) and what people see.
struct Cell {
    QJsonValue machine;
    QString people;
};

// One record per checker a command touched.
class Record {
public:
    Record& set(const QString& key, const QString& text) { return set(key, text, text); }
    Record& set(const QString& key, const QJsonValue& machine, const QString& people);
    // Not known, not read or not written: null in JSON, empty in CSV, "-" in the table.
    Record& setNothing(const QString& key) { return set(key, QJsonValue::Null, QString()); }
    // A text that may be missing.
    Record& setIfAny(const QString& key, const QString& text);
    Cell value(const QString& key) const { return m_cells.value(key, Cell{QJsonValue::Null, QString()}); }

private:
    QHash<QString, Cell> m_cells;
};

// JSON: an array with one object per record, every column's key in each.
// CSV: a heading line of the keys, then one line per record, quoted as RFC
// 4180 has it. Table: the columns with headings, aligned.
void printRecords(QTextStream& out, const QList<Column>& columns, const QList<Record>& records,
                  Format format);

// Columns padded to their widest cell; the first line is the heading. An
// empty cell shows as "-" so that the columns stay countable; a control
// character shows escaped, so that a device's text cannot move the cursor,
// clear the screen or forge a line.
void printTable(QTextStream& out, const QList<QStringList>& lines);

// A text as a terminal may show it: control characters as \xNN, the backslash doubled.
QString printable(const QString& text);

} // namespace report
