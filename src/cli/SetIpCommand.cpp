/*
 * Gives the checker with a stated MAC a new IP address. run parses the MAC, applies the address
 * rules, searches, applies the rules again to what the search found, and only then plans or sends
 * the change. The parsed MAC, not the typed text, is used from the first rule on, so the spelling
 * chosen by the user plays no part later. Past the refusals, plan and change alike end in a
 * config::AssignmentOutcome, which printChanges prints and turns into the exit code.
 */
#include "SetIpCommand.h"

#include "Records.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/CheckerStates.h"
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
        "sprawdzarki, a adresu spoza sieci tego komputera ani sprawdzarce, której wyszukiwanie nie "
        "znalazło, tylko z --force. Sprawdzarce, która ma już ten adres, niczego nie wysyła. Potem "
        "sprawdza, czy sprawdzarka odpowiada pod nowym adresem.");
    arguments = {
        {QStringLiteral("MAC"), QStringLiteral("MAC sprawdzarki: 0.36.119.10.10.20, 00:24:77:0A:0A:14 "
                                               "albo 00-24-77-0A-0A-14.")},
        {QStringLiteral("ADRES"), QStringLiteral("Nowy adres IP sprawdzarki.")}};
    // Both arguments are required, since run takes them by index without a check.
    leastArguments = mostArguments = 2;
    writes = true;
    options = {forceOption(QStringLiteral("Nadaje także adres spoza sieci tego komputera, choć sprawdzarka "
                                          "zniknie wtedy z jego sieci i z listy sprawdzarek, i sprawdzarce o "
                                          "MAC, którego wyszukiwanie nie znalazło.")),
               dryRunOption()};
    columns =
        macColumns() +
        QList<Column>{{QStringLiteral("ip"), QStringLiteral("Stary IP"),
                       QStringLiteral("dotychczasowy adres; null (nieznany bez wyszukiwania)")},
                      {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"), QStringLiteral("adres nadany")}} +
        outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied; unanswered; unchanged; "
                                      "not-backed-up; planned z --dry-run"));
}

// Refusals that need no search come first, so a mistyped argument costs no wait. Each of them
// returns before ChangeCheckerIp, the one call here that is asked to change a checker.
int SetIpCommand::run(Context& context) const
{
    const QString& macText = context.arguments()[0];
    // Yields nothing for text that is not a MAC; the typed text is then quoted in the message.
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
    // The MAC goes along so that the checker being changed can be told from the others: its own
    // present address has to pass here if ChangeCheckerIp is to report that there is nothing to
    // change.
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(context.engine(), ip, *mac))
        return context.usage(*refusal);
    // Not asked again after the search, because the checkers found do not alter which networks
    // this computer is in.
    if (const std::optional<QString> refusal = context.outsideNetworksRefusal(ip))
        return context.usage(*refusal);
    if (!context.discover())
        return context.ended();
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(context.engine(), ip, *mac))
        return context.usage(*refusal);
    // A MAC typed wrong would reach no checker, or a checker of another shop.
    if (!context.isSet("force") && config::ListedWithMac(context.engine().Devices, *mac).front().IP.isEmpty())
        return context.usage(QStringLiteral("Żadna znaleziona sprawdzarka nie ma MAC %1. Aby mimo to nadać "
                                            "adres sprawdzarce o tym MAC, dodaj --force.")
                                 .arg(*mac));
    // Placed after all the refusals, so that a dry run is turned down for the same reasons as a
    // real change.
    if (context.dryRun()) {
        config::AssignmentOutcome planned;
        planned.changes << config::AddressChange{*mac, QString(), ip};
        return printChanges(context, planned, false, true);
    }
    context.reporter().progress(QStringLiteral("Nadawanie adresu %1…").arg(ip));
    // Not const: where nothing was sent, the cases below add the change themselves, so that
    // printChanges has a record to print for this checker.
    config::AssignmentOutcome outcome = config::ChangeCheckerIp(context.engine(), ip, *mac);
    // The old and the new address are the same here and the code is success, so repeating the
    // command with an address already in place does not fail.
    if (outcome.nothingToChange)
        outcome.changes << config::AddressChange{*mac, ip, ip, tibbo::kSuccess, false, true};
    // Nothing was sent: the checker's record says why.
    if (outcome.code == config::kBackupNotWritten)
        outcome.changes << config::AddressChange{*mac, QString(), ip, config::kBackupNotWritten};
    return printChanges(context, outcome, false);
}

} // namespace cli
