#pragma once

#include "comm/DeviceTable.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a save of the network profile refuses before anything is sent, with
// the texts the technician is shown, in the order they are checked.
namespace config {

// An address text the save takes: one the parser reads, whole, as neither 0
// nor all ones, nor multicast or reserved. Weaker than the checker rule on
// purpose: a server or router may be any host. A mask must also have its ones contiguous.
bool IsUsableAddress(const QString& text);

// The modules' own value of an address or mask that was never set. No save
// writes it; a restore puts it back where a backup holds it, as the module had it.
inline const QString kNotSetAddress = QStringLiteral("0.0.0.0");

// An address given as text, as on the command line, where no address field
// shows how a short or octal form was read: four decimal numbers naming one
// host, neither 0 nor all ones.
bool IsTypedHostAddress(const QString& text);

// One checker: its address, mask, router and server; an empty mask, router
// or server is one that was not read, and is kept as the module has it.
std::optional<QString> SingleSaveRefusal(const QString& ip, const QString& mask, const QString& router,
                                         const QString& server);

// Every checker: an address that is not to change is nothing; at least one
// must be given, unless a new module password is to be written.
std::optional<QString> GlobalSaveRefusal(const std::optional<QString>& server,
                                         const std::optional<QString>& mask,
                                         const std::optional<QString>& router, bool newPassword = false);

// The addresses a technician gives as text, as on the command line, where no
// address field shows how a short or octal form was read: each one given must
// be four decimal numbers as well, judged in the dialog's order (checker, mask,
// router, server) with the dialog's texts; a new checker address also by the
// checker rule. Nothing means all that was given can be sent.
std::optional<QString> TypedAddressesRefusal(const std::optional<QString>& checkerIp,
                                             const std::optional<QString>& mask,
                                             const std::optional<QString>& router,
                                             const std::optional<QString>& server);

// A save to every checker needs every listed checker reachable at its address.
std::optional<QString> GlobalSaveUnavailable(const DeviceTable& devices);
// Each listed checker that stands in the way of "Ustaw wszystkie": its
// address, its MAC and why, one a line ("192.168.1.28 (MAC 2.0.0.1.0.10):
// chroniona hasłem").
QStringList CheckersBlockingGlobalSave(const DeviceTable& devices);

// Shown after the writer's own message when a single checker's save failed.
inline const QString kSingleSaveFailed =
    QStringLiteral("Parametry sprawdzarki nie zostały zapisane prawidłowo");

} // namespace config
