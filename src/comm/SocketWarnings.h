#pragma once

#include <QString>

// The texts of the warnings shown before the program ends on a socket failure.
namespace warnings {

QString commandSocketWarning(int wsaError, const QString& description);
QString checkerSocketWarning(int wsaError, const QString& description);

} // namespace warnings
