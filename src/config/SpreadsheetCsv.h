#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// CSV cells, and CSV as a Polish spreadsheet opens it, for every file people
// open: the journal of changes and the saved list of checkers alike.
namespace config {

// A CSV cell: quoted where RFC 4180 needs it; one that a spreadsheet would run
// as a formula (a leading "=", "+", "-" or "@") turned into text by a leading
// apostrophe, and quoted.
QString CsvField(const QString& text, QChar separator = QLatin1Char(','));

// Semicolons, since the comma is the decimal separator there; CR LF; and a
// UTF-8 byte order mark at the file's start, without which the Polish letters
// come out wrong.
inline constexpr QChar kSpreadsheetSeparator = QLatin1Char(';');
inline constexpr const char* kSpreadsheetLineEnd = "\r\n";
inline const QByteArray kUtf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// One line of such a file, its line end included.
QString SpreadsheetCsvLine(const QStringList& fields);

// The lines of such a file, its byte order mark already taken off, as the
// fields CsvField was given: split at the separator outside quotes, the
// quotes and their doubling undone, the apostrophe CsvField put before a
// formula taken off again. A line ends with CR LF, LF or CR outside quotes;
// an empty line gives no fields. A quote left open runs to the end of the text.
// (A quoted cell that was given with its own apostrophe before "=", "+",
// "-" or "@" loses it: the file cannot tell the two apart.)
QList<QStringList> SpreadsheetCsvLines(const QString& text, QChar separator = kSpreadsheetSeparator);

} // namespace config
