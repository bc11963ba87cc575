/*
 * Answers the detection's questions about a Windows machine from what Qt and the Linux kernel know
 * of this one. openKey() builds a registry in memory from the interfaces as they are now and opens
 * one key of it, so no state lasts between calls. hostAddress() asks the resolver first and turns
 * to the interfaces only for this computer, trying the one with the default route in
 * /proc/net/route before the others. IPv6 addresses are skipped throughout.
 */
#include "LinuxSystemSettings.h"

#include "MemorySystemSettings.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace platform {

namespace {

std::optional<QHostAddress> firstIpv4(const QList<QNetworkAddressEntry>& entries)
{
    for (const QNetworkAddressEntry& entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip();
    }
    return std::nullopt;
}

// The interface of the default route with the lowest metric, from the kernel's table.
QString defaultRouteInterface()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    routes.readLine(); // the column titles
    QString best;
    qulonglong bestMetric = 0;
    while (!routes.atEnd()) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        if (fields.size() < 8 || fields[1] != "00000000" || fields[7] != "00000000")
            continue;
        // Bit 0x1 of the hexadecimal flags is RTF_UP: 0003 passes, 0002 does not. A field that
        // cannot be read counts as 0, so its route is skipped.
        const bool up = fields[3].toUInt(nullptr, 16) & 0x1;
        const qulonglong metric = fields[6].toULongLong();
        // The first usable route is taken whatever its metric; after it only a strictly lower one
        // wins. Of the metrics 600, 100, 100 the second line's interface is kept.
        if (up && (best.isEmpty() || metric < bestMetric)) {
            best = QString::fromLatin1(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<QHostAddress> addressOfThisComputer()
{
    const QString routeInterface = defaultRouteInterface();
    if (!routeInterface.isEmpty()) {
        if (auto address = firstIpv4(QNetworkInterface::interfaceFromName(routeInterface).addressEntries()))
            return address;
    }
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.type() == QNetworkInterface::Loopback)
            continue;
        // The type alone does not rule out a loopback address. Only an interface's first IPv4
        // address is looked at, so if that one is loopback the whole interface is passed over.
        if (auto address = firstIpv4(interface.addressEntries()); address && !address->isLoopback())
            return address;
    }
    return std::nullopt;
}

std::string dotted(const QHostAddress& address)
{
    return address.toString().toStdString();
}

} // namespace

PlatformVersion LinuxSystemSettings::version()
{
    // Any NT version but 3.51 takes the branch that reads the interface table.
    return {kPlatformNt, 10, 0};
}

std::unique_ptr<RegistryKey> LinuxSystemSettings::openKey(const std::string& path)
{
    MemorySystemSettings table;
    table.addKey(kNtInterfacesKey);
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        int count = 0;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // Windows keeps one key per adapter; an interface's further addresses get keys of their own
            // so that every address of this computer finds its mask.
            std::string key = kNtInterfacesKey + interface.name().toStdString();
            // The first address keeps the plain interface name; the second of eth0 gets eth0:1,
            // the third eth0:2. Under one shared name they would all write to the same key.
            if (count++)
                key += ':' + std::to_string(count - 1);
            table.setMultiText(key, "IPAddress", {dotted(entry.ip())});
            table.setMultiText(key, "SubnetMask", {dotted(entry.netmask())});
        }
    }
    return table.openKey(path);
}

std::optional<std::string> LinuxSystemSettings::hostAddress(const std::string& name)
{
    const QString host = name.empty() ? QHostInfo::localHostName() : QString::fromStdString(name);
    std::optional<QHostAddress> loopback;
    // fromName() blocks until the resolver has answered, and the caller waits with it.
    for (const QHostAddress& address : QHostInfo::fromName(host).addresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (!address.isLoopback())
            return dotted(address);
        if (!loopback)
            loopback = address;
    }
    // Only the empty name may be answered from the interfaces: for another host's name this
    // computer's address would be a wrong answer.
    if (name.empty()) {
        if (auto address = addressOfThisComputer())
            return dotted(*address);
    }
    if (loopback)
        return dotted(*loopback);
    return std::nullopt;
}

std::unique_ptr<SystemSettings> makeSystemSettings()
{
    return std::make_unique<LinuxSystemSettings>();
}

} // namespace platform
