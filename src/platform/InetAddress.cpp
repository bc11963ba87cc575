#include "InetAddress.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <QtEndian>

namespace platform {

namespace {
// Network order as a host integer, turned into first-octet-lowest on any host.
std::uint32_t fromNetworkOrder(std::uint32_t raw)
{
    return qbswap(static_cast<std::uint32_t>(ntohl(raw)));
}
} // namespace

std::uint32_t inetAddr(const QString& text)
{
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
