/*
 * Judges the values of a network save before anything is sent, answering with the text to show or
 * with nothing when all may go. The three refusals, for one checker, for all and for typed text,
 * each list their checks and hand them to one loop, so the order of a list decides which message
 * wins when several values are bad. The last two functions ask the device table instead whether a
 * save to all can reach every listed checker.
 */
#include "SaveRules.h"

#include "AddressRules.h"
#include "platform/InetAddress.h"

#include <cstdint>
#include <initializer_list>

namespace config {

namespace {

// Holds its text by reference, so the string must outlive the check. That is why the callers keep
// a named empty string for a value not given instead of a temporary.
struct AddressCheck {
    bool wanted;
    const QString& text;
    const char* refusal;
    bool (*rule)(const QString&) = IsUsableAddress;
};

std::optional<QString> firstRefusal(std::initializer_list<AddressCheck> checks)
{
    for (const AddressCheck& check : checks) {
        // The rule runs only for a wanted value, so the placeholder of an absent one is never
        // judged.
        if (check.wanted && !check.rule(check.text))
            return QString::fromUtf8(check.refusal);
    }
    return std::nullopt;
}

} // namespace

// The parser returns all ones for a text it rejects, so neither a broadcast nor
// a zero address passes, whatever way it was typed. A multicast or reserved
// address (224 and up) names no one host.
bool IsUsableAddress(const QString& text)
{
    const std::uint32_t value = AddressValue(text);
    return value != 0 && value != platform::kAddressNone && platform::octet(value, 0) < 224;
}

std::optional<QString> SingleSaveRefusal(const QString& ip, const QString& mask, const QString& router,
                                         const QString& server)
{
    // An empty value is one that was never read: it is kept as the module has it.
    return firstRefusal({
        {true, ip, "Błędny numer IP sprawdzarki"},
        {!mask.isEmpty(), mask, "Błędna maska podsieci", IsContiguousMask},
        {!router.isEmpty(), router, "Błędny numer IP routera"},
        {!server.isEmpty(), server, "Błędny numer IP serwera sprawdzarek"},
    });
}

std::optional<QString> GlobalSaveRefusal(const std::optional<QString>& server,
                                         const std::optional<QString>& mask,
                                         const std::optional<QString>& router, bool newPassword)
{
    // A value given but empty counts as not given here, as long as all three are so. With one
    // filled in, each value present is judged below, an empty one too.
    if (server.value_or(QString()).isEmpty() && mask.value_or(QString()).isEmpty() &&
        router.value_or(QString()).isEmpty())
        return newPassword ? std::nullopt
                           : std::optional<QString>(QStringLiteral("Brak danych do zapisania"));
    const QString none;
    return firstRefusal({
        {mask.has_value(), mask ? *mask : none, "Błędna maska podsieci", IsContiguousMask},
        {server.has_value(), server ? *server : none, "Błędny numer IP serwera sprawdzarek"},
        {router.has_value(), router ? *router : none, "Błędny numer IP routera"},
    });
}

namespace {
bool isTypedChecker(const QString& text)
{
    return IsDottedQuad(text) && IsAcceptableCheckerIp(text);
}
bool isTypedMask(const QString& text)
{
    return IsDottedQuad(text) && IsContiguousMask(text);
}
} // namespace

bool IsTypedHostAddress(const QString& text)
{
    return IsDottedQuad(text) && IsUsableAddress(text);
}

std::optional<QString> TypedAddressesRefusal(const std::optional<QString>& checkerIp,
                                             const std::optional<QString>& mask,
                                             const std::optional<QString>& router,
                                             const std::optional<QString>& server)
{
    const QString none;
    return firstRefusal({
        {checkerIp.has_value(), checkerIp ? *checkerIp : none, "Błędny numer IP sprawdzarki", isTypedChecker},
        {mask.has_value(), mask ? *mask : none, "Błędna maska podsieci", isTypedMask},
        {router.has_value(), router ? *router : none, "Błędny numer IP routera", IsTypedHostAddress},
        {server.has_value(), server ? *server : none, "Błędny numer IP serwera sprawdzarek",
         IsTypedHostAddress},
    });
}

QStringList CheckersBlockingGlobalSave(const DeviceTable& devices)
{
    QStringList blocking;
    // Slots are numbered from 1, and the last one counts.
    for (int i = 1; i <= kSlotCount; ++i) {
        const NumerIP& checker = devices[i];
        if (checker.inUse() && !checker.Reachable)
            blocking << QStringLiteral("%1 (MAC %2): %3")
                            .arg(checker.IP, checker.MAC,
                                 checker.PasswordDenied ? QStringLiteral("chroniona hasłem")
                                                        : QStringLiteral("nieosiągalna"));
    }
    return blocking;
}

std::optional<QString> GlobalSaveUnavailable(const DeviceTable& devices)
{
    // Same test as in CheckersBlockingGlobalSave, so this refuses exactly when that list is not
    // empty; a change to one belongs in both.
    for (int i = 1; i <= kSlotCount; ++i) {
        if (devices[i].inUse() && !devices[i].Reachable)
            return QStringLiteral(
                "Funkcja niedostępna ponieważ nie wszystkie sprawdzarki mają prawidłowe IP.");
    }
    return std::nullopt;
}

} // namespace config
