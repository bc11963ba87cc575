/*
 * Finds this computer's IP address and subnet mask, or takes the two given, and prints them with
 * the source of each. run picks where the system settings come from, leaves the detection to
 * config::DetectForDialog, and turns the result into a two-line table or a single record. A
 * `failure` in the result ends the run before anything is printed, while a `message` is told after
 * the values; both give kExitUnavailable.
 */
#include "DetectCommand.h"

#include "Records.h"
#include "app/SimulatedShop.h"
#include "comm/TibboProtocol.h"
#include "config/LocalNetwork.h"
#include "platform/SystemSettings.h"

namespace cli {

DetectCommand::DetectCommand()
{
    name = QStringLiteral("detect");
    synopsis = QStringLiteral("detect [IP MASKA]");
    summary = QStringLiteral("wykryj adres IP i maskę podsieci tego komputera");
    description =
        QStringLiteral("Wykrywa adres IP i maskę podsieci tego komputera tak jak przycisk okna "
                       "konfiguracji i podaje, skąd je wzięto. Podane IP i MASKA mają pierwszeństwo.");
    arguments = {
        {QStringLiteral("IP"), QStringLiteral("Adres IP tego komputera (opcjonalny, razem z MASKĄ).")},
        {QStringLiteral("MASKA"), QStringLiteral("Maska podsieci tego komputera.")}};
    // The limits allow 0 to 2 arguments, so run has to refuse a single one itself.
    mostArguments = 2;
    options = {QCommandLineOption(
        QStringLiteral("simulate"),
        QStringLiteral("Ten komputer w sieci symulowanego sklepu (192.168.1.2, maska 255.255.255.0)."))};
    usesLan = false;
    columns =
        QList<Column>{
            {QStringLiteral("ip"), QString(), QStringLiteral("adres IP tego komputera; null: nie wykryto")},
            {QStringLiteral("ip_source"), QString(),
             QStringLiteral("skąd: command-line, windows95-registry albo host-name")},
            {QStringLiteral("mask"), QString(), QStringLiteral("maska podsieci; null: nie wykryto")},
            {QStringLiteral("mask_source"), QString(),
             QStringLiteral("skąd: command-line, windows95-registry albo interface")}} +
        outcomeColumns(QStringLiteral("ok albo not-detected"));
    // The record describes this computer, so there is one for the whole run.
    perChecker = false;
}

int DetectCommand::run(Context& context) const
{
    const QStringList& given = context.arguments();
    if (given.size() == 1)
        return context.usage(QStringLiteral("Podano IP %1 bez MASKI: podaj oba albo żadnego").arg(given[0]));
    // Settings supplied by the environment win over --simulate, and the real system is asked only
    // when neither is there.
    std::unique_ptr<platform::SystemSettings> system;
    if (context.environment().systemSettings)
        system = context.environment().systemSettings();
    else if (context.isSet("simulate"))
        system = SimulatedShop({}).systemSettings();
    else
        system = platform::makeSystemSettings();
    const config::DialogDetection found = config::DetectForDialog(given, *system, context.reporter());
    if (!found.failure.isEmpty())
        return context.failure(found.failure, kExitUnavailable);
    struct Source {
        QString key;
        QString text;
    };
    // Address and mask have separate sources because with NtInterfaces they come from two places:
    // the host name gives the address, and the interface with that address gives the mask.
    Source addressFrom;
    Source maskFrom;
    switch (found.source) {
    case config::DetectionSource::CommandLine:
        addressFrom = maskFrom = {QStringLiteral("command-line"), QStringLiteral("parametry polecenia")};
        break;
    case config::DetectionSource::Windows95Registry:
        addressFrom = maskFrom = {QStringLiteral("windows95-registry"),
                                  QStringLiteral("rejestr Windows, karta sieciowa")};
        break;
    case config::DetectionSource::NtInterfaces:
        addressFrom = {QStringLiteral("host-name"), QStringLiteral("adres nazwy tego komputera")};
        maskFrom = {QStringLiteral("interface"), QStringLiteral("ustawienia interfejsu z tym adresem")};
        break;
    // Both sources stay empty here.
    case config::DetectionSource::None:
        break;
    }
    const QString notFound = QStringLiteral("nie wykryto");
    if (context.format() == Format::Table) {
        // The third cell holds the source, or says that nothing was found when the value is empty.
        printTable(context.out(),
                   {{QStringLiteral("Adres IP:"), found.ip, found.ip.isEmpty() ? notFound : addressFrom.text},
                    {QStringLiteral("Maska podsieci:"), found.mask,
                     found.mask.isEmpty() ? notFound : maskFrom.text}});
    } else {
        Record record;
        // A missing value gets an empty source as well, whatever found.source says. With an
        // address but no mask, ip and ip_source are filled while mask and mask_source are passed
        // as empty.
        const auto setFound = [&](const char* key, const char* sourceKey, const QString& value,
                                  const Source& from) {
            record.setIfAny(QString::fromLatin1(key), value);
            record.setIfAny(QString::fromLatin1(sourceKey), value.isEmpty() ? QString() : from.key);
        };
        setFound("ip", "ip_source", found.ip, addressFrom);
        setFound("mask", "mask_source", found.mask, maskFrom);
        // An empty message is what counts as success, both for this outcome and for the exit code
        // below.
        const Outcome outcome = found.message.isEmpty()
                                    ? deviceOutcome(tibbo::kSuccess)
                                    : Outcome{QStringLiteral("not-detected"), found.message};
        context.print({setOutcome(record, outcome)});
    }
    if (found.message.isEmpty())
        return 0;
    // Comes after the printing, so a value that was found is still shown when the run fails.
    return context.failure(found.message, kExitUnavailable);
}

} // namespace cli
