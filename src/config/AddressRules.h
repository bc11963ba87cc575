#pragma once

#include "comm/DeviceTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct EngineSettings;

// The rules for addresses a technician types, in the window's dialogs and on
// the command line alike. They test the value the platform's parser gives
// (first octet in the lowest byte).
namespace config {

// The parser's value of a text that is an address and nothing else. The
// parser stops at white space and takes what came before it, so that
// "10.0.0.9 junk" would pass as 10.0.0.9 while the whole text went out to a
// module: such a text gives all ones, as any text the parser rejects.
std::uint32_t AddressValue(const QString& text);

// A checker's own address: a unicast host address of class A, B or C, not
// loopback, whose host part is neither all zeros nor all ones.
bool IsAcceptableCheckerIp(const QString& text);

// This computer's address: as the checker rule, but loopback and a host part
// of all ones pass.
bool IsAcceptableComputerIp(const QString& text);

// Four decimal numbers of 0 to 255 without leading zeros, joined by dots: what
// the command line takes, where no field shows the technician how a short or
// octal form was read.
bool IsDottedQuad(const QString& text);

// A subnet mask: its ones from the top down without a gap (255.255.255.0 is
// one, 255.0.255.0 is not). Neither 0.0.0.0 nor all ones is a usable mask.
bool IsContiguousMask(const QString& text);

// This computer's own addresses, on every interface: the settings' list when
// they give one (tests), else those of the in-memory network's interfaces when
// the engine talks through one, else those of the machine.
QStringList ThisComputersAddresses(const EngineSettings& settings);

bool IsThisComputersAddress(const QString& text, const QStringList& ownAddresses);

// This computer's default gateways: the settings' list when they give one,
// else the in-memory network's when the engine talks through one, else those
// of the machine's routing table.
QStringList ThisComputersGateways(const EngineSettings& settings);

// The addresses that other hosts of the shop already use, which no checker may
// be given: taking one would cut that host off, and with the router or the
// server every checker that names it.
struct AddressesInUse {
    QStringList thisComputer;
    QStringList gateways; // this computer's default gateways
    QStringList routers;  // named by the listed checkers
    QStringList servers;  // named by the listed checkers
};

// The warning due before a checker is given `address` outside every network of
// this computer, where it drops out of this computer's reach and list; nothing
// when one of them holds it. The front end adds what it asks or refuses.
std::optional<QString> LeavesThisComputersNetworks(const EngineSettings& settings, const QString& address);

// This computer's and the listed checkers' view of the shop.
AddressesInUse AddressesInUseOf(const EngineSettings& settings, const DeviceTable& devices);

// Why no checker can have `address`: which host of AddressesInUse uses it. Nothing when none does.
std::optional<QString> AddressInUse(const QString& address, const AddressesInUse& inUse);

// The refusal of an address that the listed checker of MAC `mac` has.
QString HeldAddressText(const QString& ip, const QString& mac);

// Why a checker cannot be given `newIp`: another host uses it (AddressInUse), or
// another listed checker (one whose MAC is not `mac`) has it. Nothing when it is free.
std::optional<QString> CheckerAddressClash(const QString& newIp, const QString& mac,
                                           const DeviceTable& devices, const AddressesInUse& inUse);

} // namespace config
