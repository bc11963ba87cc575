#pragma once

#include <QString>

// The classful acceptance rules for addresses a technician types. Both test
// the value the platform's parser gives (first octet in the lowest byte).
namespace config {

// A checker's own address: a unicast host address of class A, B or C, not
// loopback, whose host part is neither all zeros nor all ones.
bool IsAcceptableCheckerIp(const QString& text);

// This computer's address: as the checker rule, but loopback and a host part
// of all ones pass.
bool IsAcceptableComputerIp(const QString& text);

} // namespace config
