#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Reporter;
namespace platform {
class SystemSettings;
}

// This computer's address and subnet mask, for the configuration dialog's
// detection button: from the two command-line parameters when they are given
// and accepted, else from the Windows registry as the Windows family keeps it.
// Nothing is cached: every detection reads its sources afresh.
namespace config {

// The command-line address and mask, as given, once accepted.
struct CommandLineNetwork {
    QString LocalIp;
    QString LocalMask;
};

// The registry layer's error text when a read failed: the detection is then
// abandoned and the text goes to the application's general error report.
using RegistryFailure = std::optional<QString>;

// The first two of the program's positional parameters, when both are given.
// Where a detection found what it found.
enum class DetectionSource {
    None,              // nothing was found
    CommandLine,       // both from the two parameters
    Windows95Registry, // both from an adapter's key of the Windows 95 family
    NtInterfaces,      // the address of this computer's name, the mask of the interface that has it
};

// A refused address or mask is reported through `reporter` and gives false.
bool ReadCommandLineNetwork(const QStringList& parameters, CommandLineNetwork& local, Reporter& reporter);

// Fills the two lists, parallel (entry i of both belongs to one adapter).
// Only the first entry of each is used by the dialog. `source`, when given,
// tells where the entries came from.
RegistryFailure DetectLocalNetwork(const QStringList& parameters, platform::SystemSettings& system,
                                   Reporter& reporter, QStringList& masks, QStringList& addresses,
                                   DetectionSource* source = nullptr);

// The first IPv4 address of the named host, or no entry when the look-up
// fails; the empty name stands for this computer.
QStringList ResolveHostAddress(platform::SystemSettings& system, const QString& hostName);

// The mask of the NT-family interface whose address is `address`, or the empty text.
RegistryFailure ReadNtSubnetMask(platform::SystemSettings& system, QString& mask, const QString& address);

// What the detection button does with a detection.
struct DialogDetection {
    QString ip;      // for "IP routera sieci" and "IP serwera sprawdzarek"; empty: both keep their text
    QString mask;    // for "Maska podsieci"; empty: it keeps its text
    QString message; // the one box to show once the fields are written; empty: none
    QString failure; // the registry's error text for the general error report; when set, nothing else is
    DetectionSource source = DetectionSource::None;
};

// The box that tells what was not detected, lines joined by line feeds; empty when both were.
QString MissingSettingsMessage(const QString& ip, const QString& mask);

// Refusals of the command-line values are shown through `reporter` while it runs.
DialogDetection DetectForDialog(const QStringList& parameters, platform::SystemSettings& system,
                                Reporter& reporter);

} // namespace config
