#include "DefaultGateway.h"

#include "InetAddress.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

#include <vector>
#endif

namespace platform {

namespace {

#ifndef Q_OS_WIN
constexpr unsigned kRouteUsesGateway = 0x2; // RTF_GATEWAY

// Linux's /proc/net/route: a heading line, then one route a line whose
// destination, gateway and flags are hexadecimal in the kernel's byte order.
QStringList gatewaysFromRouteTable(const QByteArray& table)
{
    QStringList gateways;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 4)
            continue;
        bool destinationRead = false;
        bool gatewayRead = false;
        bool flagsRead = false;
        const quint32 destination = fields[1].toUInt(&destinationRead, 16);
        // The kernel writes the address as it lies in memory, first octet in the
        // lowest byte: the order the platform's formatter takes.
        const quint32 gateway = fields[2].toUInt(&gatewayRead, 16);
        const unsigned flags = fields[3].toUInt(&flagsRead, 16);
        if (!destinationRead || !gatewayRead || !flagsRead || destination != 0 || gateway == 0 ||
            !(flags & kRouteUsesGateway))
            continue;
        const QString address = inetNtoa(gateway);
        if (!gateways.contains(address))
            gateways << address;
    }
    return gateways;
}
#endif

} // namespace

QStringList defaultGateways()
{
#ifdef Q_OS_WIN
    ULONG size = 0;
    if (GetIpForwardTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::vector<unsigned char> buffer(size);
    auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
    if (GetIpForwardTable(table, &size, FALSE) != NO_ERROR)
        return {};
    QStringList gateways;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& route = table->table[i];
        if (route.dwForwardDest != 0 || route.dwForwardNextHop == 0)
            continue;
        const QString address = inetNtoa(route.dwForwardNextHop);
        if (!gateways.contains(address))
            gateways << address;
    }
    return gateways;
#else
    QFile table(QStringLiteral("/proc/net/route"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return gatewaysFromRouteTable(table.readAll());
#endif
}

} // namespace platform
