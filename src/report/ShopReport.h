#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class Engine;

// The page the technician leaves with the shop's manager at the end of a
// visit: what is installed, and what was changed today.
namespace report {

// Writes to `path`, as a PDF for printing, the report of this computer's
// shop at `at`: every checker the last search listed, with its note, its
// values and its state in the window's words (a value not read shows "—"),
// and the changes the journal holds for the day of `at`. The file is whole or
// not written: an old file of that name stays when this fails. False then,
// with `error` in Polish naming the file. `notice` gets what was done with a
// notes file that was not ours (it was set aside), and is empty otherwise.
bool WriteShopReport(const Engine& engine, const QString& path, QString* error, QString* notice = nullptr,
                     const QDateTime& at = QDateTime::currentDateTime());

// What the window's status line and the command line say once it is written.
QString ShopReportWritten(int checkers, const QString& path);

// The name the window offers for the report of `day`: raport-sklepu-HOST-2026-12-17.pdf.
QString ShopReportFileName(const QDate& day);

} // namespace report
