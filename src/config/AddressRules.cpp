/*
 * Decides which IPv4 addresses a checker or computer may have, and finds out which are already
 * taken. Texts become numbers through AddressValue, and comparisons with this computer's
 * addresses, gateways and networks are made on those numbers. What is known of this computer comes
 * from the first available of three sources: a list in the settings, the in-memory network, the
 * real system. AddressesInUseOf combines that with the routers and servers in the device table,
 * and AddressInUse and CheckerAddressClash test against the result.
 */
#include "AddressRules.h"

#include "comm/EngineSettings.h"
#include "platform/DefaultGateway.h"
#include "platform/InetAddress.h"
#include "platform/MemoryNetwork.h"

#include <QNetworkInterface>

#include <algorithm>

namespace config {

namespace {

// Tests 1 to 6 reject for both rules; tests 7 to 10 only for a checker.
bool isAcceptable(const QString& text, bool checker)
{
    const std::uint32_t value = AddressValue(text);
    // Text that cannot be read arrives here as kAddressNone, so this line also rejects malformed
    // input.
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
    // Loopback is refused for a checker only; the computer rule has already returned.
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

// Two unreadable texts both give kAddressNone and would look equal, so that value never counts as
// a match.
bool sameAddress(const QString& left, const QString& right)
{
    const std::uint32_t value = AddressValue(left);
    return value != platform::kAddressNone && value == AddressValue(right);
}

} // namespace

// White space anywhere makes the whole text unreadable, whatever inetAddr would make of it. The
// result keeps the first octet in the lowest byte, so it suits equality and masking but not
// ordering.
std::uint32_t AddressValue(const QString& text)
{
    const bool whole = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    return whole ? platform::inetAddr(text) : platform::kAddressNone;
}

bool IsAcceptableCheckerIp(const QString& text)
{
    return isAcceptable(text, true);
}

bool IsAcceptableComputerIp(const QString& text)
{
    return isAcceptable(text, false);
}

bool IsDottedQuad(const QString& text)
{
    return platform::isDottedQuad(text);
}

bool IsContiguousMask(const QString& text)
{
    const std::uint32_t value = AddressValue(text);
    if (value == 0 || value == platform::kAddressNone)
        return false;
    // The bits in the order they are read, the first octet's highest first.
    std::uint32_t bits = 0;
    // The value holds the first octet lowest, so the octets are put in reading order before the
    // bit test.
    for (int n = 0; n < 4; ++n)
        bits = (bits << 8) | static_cast<std::uint32_t>(platform::octet(value, n));
    // Contiguous ones leave, inverted, contiguous ones at the bottom: one less than a power of two.
    const std::uint32_t hosts = ~bits;
    return (hosts & (hosts + 1)) == 0;
}

// A list in the settings wins even when it is empty, and an in-memory network is used without
// adding the real interfaces.
QStringList ThisComputersAddresses(const EngineSettings& settings)
{
    if (settings.thisComputersAddresses)
        return *settings.thisComputersAddresses;
    QStringList addresses;
    if (settings.network) {
        for (const platform::MemoryNetwork::Interface& own : settings.network->interfaces())
            addresses << own.address;
        return addresses;
    }
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << address.toString();
    }
    return addresses;
}

bool IsThisComputersAddress(const QString& text, const QStringList& ownAddresses)
{
    return std::any_of(ownAddresses.begin(), ownAddresses.end(),
                       [&](const QString& own) { return sameAddress(text, own); });
}

QStringList ThisComputersGateways(const EngineSettings& settings)
{
    if (settings.thisComputersGateways)
        return *settings.thisComputersGateways;
    // An empty gateway becomes an empty list, not a list holding one empty address.
    if (settings.network)
        return settings.network->defaultGateway().isEmpty() ? QStringList()
                                                            : QStringList{settings.network->defaultGateway()};
    return platform::defaultGateways();
}

namespace {

// Both values have AddressValue's byte order, so they can be masked and compared without
// conversion.
struct OwnNetwork {
    std::uint32_t address;
    std::uint32_t mask;
};

QList<OwnNetwork> thisComputersNetworks(const EngineSettings& settings)
{
    QList<OwnNetwork> networks;
    if (settings.thisComputersNetworks) {
        // Each entry is an address and a mask separated by a slash. The mask is read as an address
        // too, so it has to be written in dotted form and not as a prefix length.
        for (const QString& network : *settings.thisComputersNetworks)
            networks << OwnNetwork{AddressValue(network.section(QLatin1Char('/'), 0, 0)),
                                   AddressValue(network.section(QLatin1Char('/'), 1))};
    } else if (settings.network) {
        for (const platform::MemoryNetwork::Interface& own : settings.network->interfaces())
            networks << OwnNetwork{AddressValue(own.address), AddressValue(own.mask)};
    } else {
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                    networks << OwnNetwork{AddressValue(entry.ip().toString()),
                                           AddressValue(entry.netmask().toString())};
            }
        }
    }
    return networks;
}

} // namespace

// Holds a value, the warning text, when the address lies outside, so callers can use the result as
// a yes or no. With no known network every address counts as outside.
std::optional<QString> LeavesThisComputersNetworks(const EngineSettings& settings, const QString& address)
{
    const std::uint32_t value = AddressValue(address);
    const QList<OwnNetwork> networks = thisComputersNetworks(settings);
    const bool held = std::any_of(networks.begin(), networks.end(), [&](const OwnNetwork& own) {
        return (own.address & own.mask) == (value & own.mask);
    });
    if (held)
        return std::nullopt;
    return QStringLiteral("Adres %1 leży poza sieciami tego komputera: sprawdzarka o tym adresie zniknie z "
                          "jego sieci i z listy sprawdzarek.")
        .arg(address);
}

AddressesInUse AddressesInUseOf(const EngineSettings& settings, const DeviceTable& devices)
{
    AddressesInUse inUse;
    inUse.thisComputer = ThisComputersAddresses(settings);
    inUse.gateways = ThisComputersGateways(settings);
    const int listed = ListedSlots(devices);
    for (int i = 1; i <= listed; ++i) {
        // A value the refresh could not read is empty, and names no host.
        if (!devices[i].RouterIP.isEmpty() && !inUse.routers.contains(devices[i].RouterIP))
            inUse.routers << devices[i].RouterIP;
        if (!devices[i].ServerIP.isEmpty() && !inUse.servers.contains(devices[i].ServerIP))
            inUse.servers << devices[i].ServerIP;
    }
    return inUse;
}

std::optional<QString> AddressInUse(const QString& address, const AddressesInUse& inUse)
{
    // The order decides which host is named when an address has several roles: a default gateway
    // that is also a checker's router is reported as the gateway. The lists are held by reference
    // and not copied.
    const struct {
        const QStringList& addresses;
        const char* host;
    } hosts[] = {
        {inUse.thisComputer, "tego komputera"},
        {inUse.gateways, "bramy domyślnej tego komputera"},
        {inUse.routers, "routera sieci"},
        {inUse.servers, "serwera sprawdzarek"},
    };
    for (const auto& host : hosts) {
        if (IsThisComputersAddress(address, host.addresses))
            return QStringLiteral("Adres %1 jest adresem %2.").arg(address, QString::fromUtf8(host.host));
    }
    return std::nullopt;
}

// Meant for changing one checker. A numbering tests with AddressInUse alone, because the addresses
// its checkers hold now are themselves being handed out again.
std::optional<QString> CheckerAddressClash(const QString& newIp, const QString& mac,
                                           const DeviceTable& devices, const AddressesInUse& inUse)
{
    if (const std::optional<QString> used = AddressInUse(newIp, inUse))
        return used;
    if (const std::optional<QString> holder = MacHoldingAddress(devices, newIp, {mac}))
        return HeldAddressText(newIp, *holder);
    return std::nullopt;
}

QString HeldAddressText(const QString& ip, const QString& mac)
{
    return QStringLiteral("Adres %1 ma już sprawdzarka o MAC %2.").arg(ip, mac);
}

} // namespace config
