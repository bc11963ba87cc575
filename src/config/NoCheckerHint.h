#pragma once

#include <QString>

namespace config {

// What a technician looks at when a search finds no checker at all, for the
// window and the command line alike. On Windows the firewall is named too: it
// drops the checkers' answers to a program it has not been told about, and
// nothing else shows that it did.
QString NoCheckerHint();

} // namespace config
