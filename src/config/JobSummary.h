#pragma once

#include "AddressAssignment.h"
#include "ProfileWriter.h"

#include <QList>
#include <QString>

// One line that says what came of a job, for whoever shows the technician its
// outcome after the boxes are gone ("Zapisano ustawienia 12 z 13 sprawdzarek;
// nieudane: 192.168.1.40"). Counts are written "N z M" so that no Polish
// plural has to agree with them.
namespace config {

// One address change, or a numbering; a checker not answering at its new
// address counts as a failure.
QString AssignmentSummary(const AssignmentOutcome& outcome);
QString SingleWriteSummary(const QString& ip, int code);
QString EveryWriteSummary(const QList<WriteOutcome>& outcomes);
QString RepairSummary(const QString& ip, int code);

} // namespace config
