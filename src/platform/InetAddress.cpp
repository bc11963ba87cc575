#include "InetAddress.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <QtEndian>

#include <optional>

namespace platform {

namespace {
// Network order as a host integer, turned into first-octet-lowest on any host.
std::uint32_t fromNetworkOrder(std::uint32_t raw)
{
    return qbswap(static_cast<std::uint32_t>(ntohl(raw)));
}

// The form nearly every address has, four decimal octets of at most three
// digits without a leading zero, read here without the C library's number
// parser, which an exchange with every checker would otherwise go through.
// Nothing else is taken: inet_addr reads what is left.
std::optional<std::uint32_t> plainDottedQuad(const QString& text)
{
    std::uint32_t value = 0;
    int part = 0;
    int digits = 0;
    int number = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (digits == 3 || (digits == 1 && number == 0))
                return std::nullopt;
            number = number * 10 + (u - u'0');
            ++digits;
        } else if (u == u'.' && digits > 0 && part < 3) {
            if (number > 255)
                return std::nullopt;
            value |= static_cast<std::uint32_t>(number) << (8 * part++);
            digits = number = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 3 || digits == 0 || number > 255)
        return std::nullopt;
    return value | static_cast<std::uint32_t>(number) << 24;
}
} // namespace

std::uint32_t inetAddr(const QString& text)
{
    if (const std::optional<std::uint32_t> plain = plainDottedQuad(text))
        return *plain;
    // The parser stops at a NUL; a text that hides one must not pass as the part before it.
    if (text.contains(QChar(u'\0')))
        return kAddressNone;
    const QByteArray bytes = text.toLatin1();
    return fromNetworkOrder(static_cast<std::uint32_t>(::inet_addr(bytes.constData())));
}

QString inetNtoa(std::uint32_t value)
{
    // Written by hand: every datagram that arrives is named by its source, and
    // the C library's formatter goes through printf.
    char text[16];
    char* end = text;
    for (int n = 0; n < 4; ++n) {
        if (n > 0)
            *end++ = '.';
        const int part = octet(value, n);
        if (part >= 100)
            *end++ = static_cast<char>('0' + part / 100);
        if (part >= 10)
            *end++ = static_cast<char>('0' + part / 10 % 10);
        *end++ = static_cast<char>('0' + part % 10);
    }
    return QString::fromLatin1(text, end - text);
}

} // namespace platform
