#include "SetIpCommand.h"

#include "Records.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/MacForms.h"

namespace cli {

SetIpCommand::SetIpCommand()
{
    name = QStringLiteral("set-ip");
    synopsis = QStringLiteral("set-ip MAC ADRES");
    summary = QStringLiteral("nadaj sprawdzarce o tym MAC nowy adres IP");
    description = QStringLiteral(
        "Nadaje sprawdzarce nowy adres IP rozgłoszeniem do jej MAC, więc działa także wtedy, "
        "gdy obecny adres sprawdzarki jest poza zasięgiem tego komputera. Nie nadaje adresu tego "
        "komputera, jego bramy domyślnej, routera ani serwera, które podają sprawdzarki, ani innej "
        "sprawdzarki, a adresu spoza sieci tego komputera tylko z --force; potem sprawdza, czy "
        "sprawdzarka odpowiada pod nowym adresem.");
    arguments = {
        {QStringLiteral("MAC"), QStringLiteral("MAC sprawdzarki: 0.36.119.10.10.20, 00:24:77:0A:0A:14 "
                                               "albo 00-24-77-0A-0A-14.")},
        {QStringLiteral("ADRES"), QStringLiteral("Nowy adres IP sprawdzarki.")}};
    leastArguments = mostArguments = 2;
    writes = true;
    options = {forceOption(QStringLiteral("Nadaje także adres spoza sieci tego komputera, choć sprawdzarka "
                                          "zniknie wtedy z jego sieci i z listy sprawdzarek.")),
               dryRunOption()};
    columns =
        macColumns() +
        QList<Column>{{QStringLiteral("ip"), QStringLiteral("Stary IP"),
                       QStringLiteral("dotychczasowy adres; null (nieznany bez wyszukiwania)")},
                      {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"), QStringLiteral("adres nadany")}} +
        outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied; planned z --dry-run"));
}

int SetIpCommand::run(Context& context) const
{
    const QString& macText = context.arguments()[0];
    const std::optional<QString> mac = config::parseMac(macText);
    if (!mac)
        return context.usage(
            QStringLiteral("Nieprawidłowy MAC: %1 (sześć liczb od 0 do 255 rozdzielonych kropkami "
                           "albo sześć par cyfr szesnastkowych rozdzielonych dwukropkami lub myślnikami)")
                .arg(macText));
    const QString ip = context.arguments()[1];
    // Judged before the search, as the dialog judges it, and again after it:
    // the other checkers' addresses, and the routers and servers they name,
    // are known only once the checkers have been searched for.
    if (!config::IsDottedQuad(ip))
        return context.usage(config::kBadCheckerIp);
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(context.engine(), ip, *mac))
        return context.usage(*refusal);
    if (const std::optional<QString> refusal = context.outsideNetworksRefusal(ip))
        return context.usage(*refusal);
    if (!context.discover())
        return context.ended();
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(context.engine(), ip, *mac))
        return context.usage(*refusal);
    if (context.dryRun()) {
        config::AssignmentOutcome planned;
        planned.changes << config::AddressChange{*mac, QString(), ip};
        return printChanges(context, planned, false, true);
    }
    context.reporter().progress(QStringLiteral("Nadawanie adresu %1…").arg(ip));
    const config::AssignmentOutcome outcome = config::ChangeCheckerIp(context.engine(), ip, *mac);
    if (outcome.message.isEmpty())
        config::WaitForReaddressedModule(context.engine());
    return printChanges(context, outcome, false);
}

} // namespace cli
