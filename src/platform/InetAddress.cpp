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
// parser, which an exchange with every checker would otherwise go through,
// and without an allocation. Nothing else is taken: inet_addr reads what is
// left. It is also the one form isDottedQuad accepts.
std::optional<std::uint32_t> plainDottedQuad(QStringView text)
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

namespace {
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

std::optional<int> readInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        i += 1;
    } else if (text.mid(i).startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    }
    if (i == text.size())
        return std::nullopt;

    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::optional<int> decimalOctet(QStringView part)
{
    if (part.isEmpty() || part.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

std::optional<QList<int>> dottedOctets(QStringView text, int count)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != count)
        return std::nullopt;
    QList<int> octets;
    for (const QStringView part : parts) {
        const std::optional<int> octet = decimalOctet(part);
        if (!octet)
            return std::nullopt;
        octets << *octet;
    }
    return octets;
}

bool isDottedQuad(QStringView text)
{
    return plainDottedQuad(text).has_value();
}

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
