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
std::uint32_t toNetworkOrder(std::uint32_t value)
{
    return htonl(qbswap(value));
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
    in_addr address{};
    address.s_addr = toNetworkOrder(value);
    return QString::fromLatin1(::inet_ntoa(address));
}

} // namespace platform
