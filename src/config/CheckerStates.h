#pragma once

#include "Backup.h"
#include "comm/DeviceTable.h"

#include <QList>
#include <QString>

class Engine;

// What a job knows of the checkers it may change: their listings in the
// table, and their settings as far as the last search and the reads since
// have read them.
namespace config {

// Tries for a mask read before a write: the mask no refresh reads.
inline constexpr int kMaskReadTries = 3;

// What the table and the reads since the last search know of a checker; a
// value no read gave is unread. A checker the search could not reach keeps
// only its MAC and address: another module may answer there. The job itself
// reads nothing, so that its own datagrams are exactly those of the write;
// the mask, which no refresh reads, is read before the job starts: by the
// configuration dialog for one checker, ReadUnknownMasks for every one, and
// by the command line's complete search.
CheckerState ReadCheckerState(Engine& engine, const NumerIP& checker);

// Reads the mask of each of these checkers that is reachable and whose mask
// is not known yet, before a write that may change it.
void ReadUnknownMasks(Engine& engine, const QList<NumerIP>& checkers);

// The listed checkers with that MAC (with that address), or one that no
// search listed, known by that alone.
QList<NumerIP> ListedWithMac(const DeviceTable& devices, const QString& mac);
QList<NumerIP> ListedAt(const DeviceTable& devices, const QString& ip);
QList<NumerIP> Listed(const DeviceTable& devices);

// A checker's settings on one line, as the journal gives them.
QString StateText(const CheckerState& state);

} // namespace config
