#pragma once

#include "comm/devices.h"

#include <QString>

#include <optional>

// What a save of the network profile refuses before anything is sent, with
// the texts the technician is shown, in the order they are checked.
namespace config {

// An address text the save takes: one the parser reads as neither 0 nor all
// ones. Weaker than the checker rule on purpose: a server or router may be any host.
bool IsUsableAddress(const QString& text);

// One checker: its address, mask, router and server, all required.
std::optional<QString> SingleSaveRefusal(const QString& ip, const QString& mask, const QString& router,
                                         const QString& server);

// Every checker: an address that is not to change is nothing; at least one must be given.
std::optional<QString> GlobalSaveRefusal(const std::optional<QString>& server,
                                         const std::optional<QString>& mask,
                                         const std::optional<QString>& router);

// A save to every checker needs every listed checker reachable at its address.
std::optional<QString> GlobalSaveUnavailable(const DeviceTable& devices);

// Shown after the writer's own message when a single checker's save failed.
inline const QString kSingleSaveFailed =
    QStringLiteral("Parametry sprawdzarki nie zostały zapisane prawidłowo");

} // namespace config
