// Addresses as a technician types them: the platform's parser and formatter,
// the acceptance rules, and the save's rules over four typed fields.
#include "FuzzInput.h"

#include "config/AddressRules.h"
#include "config/SaveRules.h"
#include "platform/InetAddress.h"

namespace {
void checkOne(const QString& text)
{
    const std::uint32_t value = platform::inetAddr(text);
    const QString formatted = platform::inetNtoa(value);
    // The formatter's text reads back as the same value.
    fuzz::require(platform::inetAddr(formatted) == value);
    // The computer's rule is the checker's with two more exceptions.
    if (config::IsAcceptableCheckerIp(text))
        fuzz::require(config::IsAcceptableComputerIp(text) && config::IsUsableAddress(text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    checkOne(QString::fromLatin1(input));
    checkOne(QString::fromUtf8(input));
    // Four typed fields: address, mask, router, server.
    const QList<QByteArray> typed = input.split('\n');
    const auto field = [&](int i) { return QString::fromUtf8(typed.value(i)); };
    config::SingleSaveRefusal(field(0), field(1), field(2), field(3));
    const auto optional = [&](int i) {
        return i < typed.size() && !typed[i].isEmpty() ? std::optional<QString>(field(i)) : std::nullopt;
    };
    config::GlobalSaveRefusal(optional(3), optional(1), optional(2));
    return 0;
}
