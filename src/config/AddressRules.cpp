#include "AddressRules.h"

#include "platform/InetAddress.h"

#include <cstdint>

namespace config {

namespace {

// Tests 1 to 6 reject for both rules; tests 7 to 10 only for a checker.
bool isAcceptable(const QString& text, bool checker)
{
    const std::uint32_t value = platform::inetAddr(text);
    if (value == platform::kAddressNone || value == 0)
        return false;
    const int a = platform::octet(value, 0);
    const int b = platform::octet(value, 1);
    const int c = platform::octet(value, 2);
    const int d = platform::octet(value, 3);
    if (a >= 224)
        return false;
    if (a < 128 && b == 0 && c == 0 && d == 0)
        return false;
    if (a >= 128 && c == 0 && d == 0)
        return false;
    if (a >= 192 && d == 0)
        return false;
    if (!checker)
        return true;
    if (a == 127)
        return false;
    if (a < 128 && b == 255 && c == 255 && d == 255)
        return false;
    if (a >= 128 && c == 255 && d == 255)
        return false;
    if (a >= 192 && d == 255)
        return false;
    return true;
}

} // namespace

bool IsAcceptableCheckerIp(const QString& text)
{
    return isAcceptable(text, true);
}

bool IsAcceptableComputerIp(const QString& text)
{
    return isAcceptable(text, false);
}

} // namespace config
