#pragma once

#include <QString>
#include <cstdint>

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

// Octet n (0 = first) of a value laid out as above.
inline int octet(std::uint32_t value, int n)
{
    return static_cast<int>((value >> (8 * n)) & 0xFFu);
}

} // namespace platform
