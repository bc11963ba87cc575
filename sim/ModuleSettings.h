#pragma once

#include <QByteArray>
#include <QMap>

namespace sim {

// The settings a simulated module keeps, as two-letter codes with text values.
namespace moduleSettings {

QMap<QByteArray, QByteArray> factory();
bool isKnown(const QByteArray& code);
// Refuses what a module refuses: an unknown code, a letter where a number
// belongs, a number out of range, an address that is not dotted IPv4.
bool accepts(const QByteArray& code, const QByteArray& value);

} // namespace moduleSettings

// `count` decimal numbers of 0 to 255 joined by dots, nothing else: four make
// an IPv4 address, six a module's MAC.
bool isDottedBytes(const QByteArray& text, int count);
inline bool isDottedIpv4(const QByteArray& text)
{
    return isDottedBytes(text, 4);
}

} // namespace sim
