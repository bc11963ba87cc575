#pragma once

#include "comm/DeviceTable.h"

#include <QString>
#include <QStringList>

class Engine;

namespace report {

// The window's list of checkers as people read it: its columns in its order,
// their headings, and a row's texts as the window shows them. The saved list
// for a spreadsheet is the same, so that both say the same in the same words.
enum ListColumn { ListIp, ListServer, ListType, ListRouter, ListState, ListMac, ListNote, ListColumnCount };
QStringList ListHeadings();
// The module's MAC (six decimal numbers) with the sticker's hex form beside
// it; any other text as it is.
QString MacText(const QString& mac);
// A checker's state, short, and whether another checker shares its address.
QString StateWords(DeviceRow::Icon icon, bool sharedAddress);
// A row's texts, one per column; the type only where the search wrote it.
QStringList ListRowTexts(const DeviceRow& row, const QString& note);

// Saves the checkers the last search listed. Where the file's name ends in
// ".json", the same records as `scan` prints, for scripts; else CSV as a
// Polish spreadsheet opens it, with the window's columns, headings and words.
// The whole file or nothing: an old file of that name stays as it was when
// the save fails. On failure returns false with `error` (Polish, the file named).
bool SaveCheckerList(const Engine& engine, const QString& path, QString* error);

} // namespace report
