/*
 * Converts a MAC between dotted decimal and hex pairs by way of a list of octet numbers, so output
 * is built from values, never copied from the typed text.
 */
#include "MacForms.h"

#include "platform/InetAddress.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace config {

namespace {

using Octets = QList<int>;

std::optional<Octets> dottedOctets(const QString& text)
{
    return platform::dottedOctets(text, 6);
}

std::optional<Octets> hexOctets(const QString& text)
{
    // One separator throughout: "00:24-77..." is a typing slip, not a MAC.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9A-Fa-f]{2}(([:-])[0-9A-Fa-f]{2})(\\2[0-9A-Fa-f]{2}){4}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    Octets octets;
    // Each step of 3 skips two digits and a separator: i runs 0, 3, ... 15, giving six octets. The
    // shape check above lets the conversion go without an error flag.
    for (qsizetype i = 0; i < text.size(); i += 3)
        octets << text.mid(i, 2).toInt(nullptr, 16);
    return octets;
}

} // namespace

std::optional<QString> parseMac(const QString& text)
{
    std::optional<Octets> octets = dottedOctets(text);
    if (!octets)
        octets = hexOctets(text);
    if (!octets)
        return std::nullopt;
    QStringList parts;
    // Going through a number drops leading zeros: "0A" becomes "10", "00" becomes "0".
    for (int octet : *octets)
        parts << QString::number(octet);
    return parts.join(QLatin1Char('.'));
}

std::optional<QString> colonHexMac(const QString& dotted)
{
    const std::optional<Octets> octets = dottedOctets(dotted);
    if (!octets)
        return std::nullopt;
    QStringList parts;
    // Padded to two digits, so 10 gives "0A"; arg() writes hex in lower case.
    for (int octet : *octets)
        parts << QStringLiteral("%1").arg(octet, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

} // namespace config
