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

// Why a checker cannot be given `newIp`: it is this computer's own address, or
// another listed checker (one whose MAC is not `mac`) has it. Nothing when it is free.
std::optional<QString> CheckerAddressClash(const QString& newIp, const QString& mac,
                                           const DeviceTable& devices, const QStringList& ownAddresses);

} // namespace config
