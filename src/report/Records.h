#pragma once

#include "Output.h"
#include "comm/ScanResult.h"

#include <QList>
#include <QString>

class Engine;

namespace report {

// --- what came of a checker's part in a command

// The outcome as scripts read it (a stable English key) and as people do.
struct Outcome {
    QString key;
    QString message; // Polish; empty when all went well
};

Outcome deviceOutcome(int code);

inline const QString kNotBackedUp = QStringLiteral("Nie zapisano kopii ustawień: niczego nie wysłano.");

// A change not sent: the checker holds it already.
Outcome unchangedOutcome();

// What --dry-run reports for each change it would have made.
Outcome plannedOutcome();

// Every outcome key with what it means, for the general help.
extern const QString kOutcomeKeys;

Record& setOutcome(Record& record, const Outcome& outcome);

// A checker's address and MAC, the MAC in both forms; an empty one is not known.
Record checkerRecord(const QString& ip, const QString& mac);

Column ipColumn(const QString& description = QStringLiteral("adres IP sprawdzarki"));
QList<Column> macColumns(const QString& whenMissing = QString());
// `inTable`: the message has a column of its own in the people's table.
QList<Column> outcomeColumns(const QString& keys, bool inTable = true);

// --- what the search found of a checker

// How the search got a checker's values. A search that reads every checker
// keeps each read's code; the window's refresh keeps only the values it
// shows, each read where it is shown, and reads no mask (kNotAsked, as a
// value it skipped after an earlier failure).
inline constexpr int kNotAsked = -1;
ValueReads valueReadsOf(const Engine& engine, const CheckerRecord& checker);

// How the search went for a checker: ok, or why it is not fully known.
Outcome searchOutcome(const Engine& engine, const CheckerRecord& checker);
// The device code of its first failed read, 0 when none failed: what the
// command exits with where that checker stopped it, as its record says.
int searchCode(const Engine& engine, const CheckerRecord& checker);

// The listed checkers from `first` on (counted from 0), not tried, with
// `message`; with `needsReach`, those the search could not reach say why.
void addUntried(QList<Record>& records, const Engine& engine, qsizetype first, const QString& message,
                bool needsReach);

} // namespace report
