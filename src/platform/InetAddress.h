#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Dotted IPv4 texts the way the platform's own parser and formatter see them.
// Values are laid out as inet_addr returns them on a little-endian machine: the
// first octet in the lowest byte, the last in the highest. All ones stands for
// a text the parser rejects (and, indistinguishably, for "255.255.255.255").
namespace platform {

inline constexpr std::uint32_t kAddressNone = 0xFFFFFFFFu;

// inet_addr: accepts the classic short forms (a, a.b, a.b.c), octal ("010")
// and hexadecimal ("0x0A") parts, as the devices' users have always typed them.
std::uint32_t inetAddr(const QString& text);

// inet_ntoa: four decimal octets without leading zeros.
QString inetNtoa(std::uint32_t value);

// The integer reading that every octet text goes through, the string-to-integer
// conversion the address texts have always been read with: optional leading
// blanks, an optional sign, then decimal digits, or hexadecimal digits after "$"
// or "0x" (either case). Anything else, the empty text included, is no number.
// Decimal values must fit in 32 signed bits; hexadecimal ones fill all 32 bits,
// so "$FFFFFFFF" reads -1.
std::optional<int> readInteger(QStringView text);

// One decimal number of a dotted text: one to three ASCII digits, 0 to 255.
// Leading zeros read as decimal here.
std::optional<int> decimalOctet(QStringView part);

// The numbers of a text of exactly `count` such numbers joined by dots, the
// first first (an address has four, a module's MAC six); nothing for any
// other text.
std::optional<QList<int>> dottedOctets(QStringView text, int count);

// Four such numbers without a leading zero: the one form that the platform's
// parser and a module read alike (the parser takes "024" as octal, 20; a
// module as 24). What the program keeps, restores and sends as an address.
bool isDottedQuad(QStringView text);

// Octet n (0 = first) of a value laid out as above.
inline int octet(std::uint32_t value, int n)
{
    return static_cast<int>((value >> (8 * n)) & 0xFFu);
}

} // namespace platform
