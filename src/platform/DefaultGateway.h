#pragma once

#include <QStringList>

// This computer's default gateways: the next hops of its default routes, which
// a shop's router usually is. No checker may be given one of them.
namespace platform {

// Those of the machine's routing table (Linux: /proc/net/route; Windows: the
// IP helper's forward table). None where the table cannot be read.
QStringList defaultGateways();

} // namespace platform
