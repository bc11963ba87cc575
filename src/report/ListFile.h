#pragma once

#include <QString>

class Engine;

namespace report {

// Saves the checkers the last search listed, the same records as `scan`
// prints: JSON where the file's name ends in ".json", else CSV as a Polish
// spreadsheet opens it. The whole file or nothing: an old file of that name
// stays as it was when the save fails. On failure returns false with `error`
// (Polish, the file named).
bool SaveCheckerList(const Engine& engine, const QString& path, QString* error);

} // namespace report
