#pragma once

#include "Output.h"
#include "comm/ScanResult.h"

class Engine;

namespace config {
class CheckerNotes;
}

namespace report {

// A checker's state as scripts read it (a stable English key) and as the
// window, the saved list and the command line all say it.
struct StateNames {
    QString key;
    QString text;
};
StateNames stateNames(CheckerRecord::State state);
// What a search that found no checker says.
inline const QString kNoChecker = QStringLiteral("Nie znaleziono żadnej sprawdzarki.");

// Said after the state of a checker another listed checker shares its address with.
inline const QString kSharedAddressWords = QStringLiteral(", wspólny adres IP");

// What `scan` prints of each listed checker, and in which columns: also what
// the window saves of its list.
QList<Column> ScanColumns();
// The technician's note on the checker, last: scripts that read the columns
// by their place keep them.
Column NoteColumn();
// Each listed checker's record, its note from `notes` included.
QList<Record> ScanRecords(const Engine& engine, const config::CheckerNotes& notes);

} // namespace report
