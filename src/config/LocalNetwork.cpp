/*
 * Finds this computer's address and subnet mask for the configuration dialog. DetectForDialog
 * calls DetectLocalNetwork, which tries the command line first and then the one registry layout
 * that fits the Windows version. Addresses and masks travel in two parallel lists, so each path
 * adds to both or to neither. A registry failure is passed up as text and ends the detection;
 * finding nothing is no failure and ends in a message asking for the values by hand.
 */
#include "LocalNetwork.h"

#include "AddressRules.h"
#include "comm/Reporter.h"
#include "platform/InetAddress.h"
#include "platform/SystemSettings.h"

namespace config {

namespace {

// Latin-1 gives one character for each byte, so no byte can fail to convert.
QString registryText(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString failureText(const platform::RegistryRead& read)
{
    return QString::fromStdString(read.error);
}

// The bytes of a zero-filled buffer of kRawDataLimit bytes up to the first one below a space.
QString rawText(const std::string& data)
{
    // A zero byte ends the text, so of several texts stored one after another with zeros between
    // them only the first is kept. The cast keeps bytes above 127 from counting as negative, and
    // so as below a space, where char is signed.
    std::size_t end = 0;
    while (end < data.size() && end < platform::kRawDataLimit && static_cast<unsigned char>(data[end]) >= 32)
        ++end;
    return registryText(data.substr(0, end));
}

RegistryFailure readWindows95Network(platform::SystemSettings& system, QStringList& masks,
                                     QStringList& addresses)
{
    // The adapters' keys are numbered with four digits, 0000 to 0099: n = 7 opens "0007". Numbers
    // may be missing, so a key that does not open is passed over and the search goes on.
    for (int n = 0; n <= 99; ++n) {
        const QString number = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        const auto key = system.openKey(platform::kNetTransKey + number.toStdString());
        if (!key)
            continue;
        const platform::RegistryRead ip = platform::readTextValue(*key, "IPAddress");
        if (ip.failed)
            return failureText(ip);
        // An adapter that obtains its address automatically has an empty or 0.0.0.0 address. The
        // parser gives all ones for the empty text, not 0, so the empty text is tested for itself.
        const QString address = registryText(ip.data);
        if (address.isEmpty() || platform::inetAddr(address) == 0)
            continue;
        const platform::RegistryRead mask = platform::readTextValue(*key, "IPMask");
        if (mask.failed)
            return failureText(mask);
        // Both values are added only after both reads went through, which keeps entry i of the two
        // lists on the same adapter.
        addresses << address;
        masks << registryText(mask.data);
    }
    return std::nullopt;
}

RegistryFailure readNtNetwork(platform::SystemSettings& system, QStringList& masks, QStringList& addresses)
{
    const QStringList found = ResolveHostAddress(system, QString());
    // A computer without an address is no registry failure: the lists stay empty and the dialog
    // asks for both values.
    if (found.isEmpty())
        return std::nullopt;
    QString mask;
    if (RegistryFailure failure = ReadNtSubnetMask(system, mask, found.first()))
        return failure;
    // The mask may be empty here, when no interface had the address. It is added all the same, so
    // that the lists stay parallel and the dialog reports only the mask as missing.
    addresses << found.first();
    masks << mask;
    return std::nullopt;
}

RegistryFailure detectFrom(const QStringList& parameters, platform::SystemSettings& system,
                           Reporter& reporter, QStringList& masks, QStringList& addresses,
                           DetectionSource& searched)
{
    CommandLineNetwork local;
    // Accepted parameters end the detection before the registry is touched. Refused ones have
    // already been reported by then, and the search goes on as if they had not been given.
    if (ReadCommandLineNetwork(parameters, local, reporter)) {
        masks << local.LocalMask;
        addresses << local.LocalIp;
        searched = DetectionSource::CommandLine;
        return std::nullopt;
    }
    const platform::PlatformVersion version = system.version();
    if (version.platformId == platform::kPlatformWindows) {
        searched = DetectionSource::Windows95Registry;
        return readWindows95Network(system, masks, addresses);
    }
    // Version 3.51 is left out, while 4.0 and later pass. For 3.51, or an unknown platform,
    // nothing is searched: the lists stay empty, the source stays None and no failure is returned.
    if (version.platformId == platform::kPlatformNt && !(version.major == 3 && version.minor == 51)) {
        searched = DetectionSource::NtInterfaces;
        return readNtNetwork(system, masks, addresses);
    }
    return std::nullopt;
}

} // namespace

// Parameters after the second are ignored. `local` is written only once both values are accepted,
// so a refusal leaves it as it was.
bool ReadCommandLineNetwork(const QStringList& parameters, CommandLineNetwork& local, Reporter& reporter)
{
    if (parameters.size() < 2)
        return false;
    const QString ip = parameters.at(0);
    const QString mask = parameters.at(1);
    // The address is tested first and a refusal returns at once, so the technician gets one
    // message at most, even when both values are wrong.
    if (!IsAcceptableComputerIp(ip)) {
        reporter.showMessage(QStringLiteral("IP komputera (") + ip + QStringLiteral(") poza zakresem"));
        return false;
    }
    // A mask the dialogs would refuse is no mask for this computer either.
    if (!IsContiguousMask(mask)) {
        reporter.showMessage(QStringLiteral("Maska podsieci (") + mask + QStringLiteral(") poza zakresem"));
        return false;
    }
    local.LocalMask = mask;
    local.LocalIp = ip;
    return true;
}

RegistryFailure DetectLocalNetwork(const QStringList& parameters, platform::SystemSettings& system,
                                   Reporter& reporter, QStringList& masks, QStringList& addresses,
                                   DetectionSource* source)
{
    // The lists belong to the caller and may hold an earlier detection, which must not mix with
    // this one.
    masks.clear();
    addresses.clear();
    DetectionSource searched = DetectionSource::None;
    const RegistryFailure failure = detectFrom(parameters, system, reporter, masks, addresses, searched);
    // The source searched is told only when it gave something. A registry search that failed, or
    // that found no adapter with an address, gives None, even if a failure came after some entries
    // had been added.
    if (source)
        *source = failure || addresses.isEmpty() ? DetectionSource::None : searched;
    return failure;
}

QStringList ResolveHostAddress(platform::SystemSettings& system, const QString& hostName)
{
    QStringList addresses;
    // The look-up gives one address or none, so the list has at most one entry.
    if (const auto address = system.hostAddress(hostName.toStdString()))
        addresses << QString::fromStdString(*address);
    return addresses;
}

RegistryFailure ReadNtSubnetMask(platform::SystemSettings& system, QString& mask, const QString& address)
{
    // Cleared first, so an empty text on return tells that no interface matched and not that an
    // old mask was left.
    mask.clear();
    std::vector<std::string> names;
    if (const auto interfaces = system.openKey(platform::kNtInterfacesKey))
        names = interfaces->subkeyNames();
    for (const std::string& name : names) {
        const auto key = system.openKey(platform::kNtInterfacesKey + name);
        if (!key)
            return std::nullopt;
        const platform::RegistryRead subnetMask = platform::readRawValue(*key, "SubnetMask");
        // A read that fails on any interface reached before the match ends the whole look-up with
        // its error text, even if that interface is not the one wanted.
        if (subnetMask.failed)
            return failureText(subnetMask);
        const platform::RegistryRead ip = platform::readRawValue(*key, "IPAddress");
        if (ip.failed)
            return failureText(ip);
        if (rawText(ip.data) == address) {
            mask = rawText(subnetMask.data);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString MissingSettingsMessage(const QString& ip, const QString& mask)
{
    QStringList lines;
    if (ip.isEmpty())
        lines << QStringLiteral("Adres IP nie został wykryty.");
    if (mask.isEmpty())
        lines << QStringLiteral("Maska podsieci nie została wykryta.");
    // With nothing missing there is no box; the request to type the values in is added only below
    // a line that names what is missing.
    if (lines.isEmpty())
        return {};
    lines << QStringLiteral("Należy wpisać je ręcznie.");
    return lines.join(QLatin1Char('\n'));
}

DialogDetection DetectForDialog(const QStringList& parameters, platform::SystemSettings& system,
                                Reporter& reporter)
{
    QStringList masks;
    QStringList addresses;
    DetectionSource source = DetectionSource::None;
    // On failure only the error text is filled in. Entries found before the failure are dropped,
    // and the empty message keeps a second box from appearing beside the error report.
    if (RegistryFailure failure = DetectLocalNetwork(parameters, system, reporter, masks, addresses, &source))
        return DialogDetection{{}, {}, {}, *failure};
    DialogDetection result;
    // An empty list gives an empty text here, which MissingSettingsMessage takes as not detected.
    // Only the first adapter's pair is used, both taken from index 0 so that they belong together.
    result.ip = addresses.value(0);
    result.mask = masks.value(0);
    result.message = MissingSettingsMessage(result.ip, result.mask);
    result.source = source;
    return result;
}

} // namespace config
