#pragma once

#include "comm/ScanResult.h"

#include <QList>
#include <QStringList>
#include <QTextStream>

namespace cli {

enum class ScanFormat { Table, Json, Csv };

// The checkers of a scan: an aligned table with Polish headings for people,
// or JSON (an array of objects) and CSV with stable English keys for machines.
void printScan(QTextStream& out, const QList<CheckerRecord>& records, ScanFormat format);

// Columns padded to their widest cell; the first line is the heading. An
// empty cell shows as "-" so that the columns stay countable.
void printTable(QTextStream& out, const QList<QStringList>& lines);

} // namespace cli
