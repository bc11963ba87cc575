/*
 * Composes the Polish warning for a failed UDP socket from an error number and a description. Both
 * entry points test for specific causes first and fall back to a general text; they share the
 * privilege and unreachable-network texts, while the case of an address already in use belongs to
 * the checker socket alone. Each text is gathered as a list of lines and joined with a carriage
 * return, so another line of text means another list element.
 */
#include "SocketWarnings.h"

#include "platform/SocketError.h"

#include <QCoreApplication>
#include <QStringList>

namespace warnings {

namespace {
const QString kFirstLine = QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.");

QStringList numberAndDescription(int wsaError, const QString& description)
{
    return {kFirstLine, QStringLiteral("Numer błędu: ") + QString::number(wsaError),
            QStringLiteral("Opis błędu:  ") + description};
}

bool isUnreachable(int wsaError)
{
    return wsaError == platform::kWsaNetworkUnreachable || wsaError == platform::kWsaHostUnreachable;
}

QString unreachableWarning(int wsaError, const QString& description)
{
    return (numberAndDescription(wsaError, description)
            << QStringLiteral("Sprawdź czy komputer posiada stały adres IP")
            << QStringLiteral("i czy lokalna sieć komputerowa jest dostępna")
            << QStringLiteral("(połączenie lokalne jest włączone)."))
        .join(QChar(u'\r'));
}

// All three conditions must hold. A denial whose description does not begin with kBindStep did not
// come from opening the port, so it gets the general text instead of advice about privileges.
bool isPortBelow1024Refused(int wsaError, const QString& description)
{
    return platform::kLowPortsNeedPrivilege && wsaError == platform::kWsaAccessDenied &&
           description.startsWith(QString::fromUtf8(platform::kBindStep));
}

// Run from a build folder, the program lacks what the package grants it.
QString privilegeWarning(int wsaError, const QString& description)
{
    // In the last element + binds tighter than <<, so the command and the program's path end up on
    // one line that can be copied whole.
    return (numberAndDescription(wsaError, description)
            << QStringLiteral(
                   "Port UDP o numerze poniżej 1024 (sprawdzarki używają portu 1001) może otworzyć")
            << QStringLiteral("tylko program z uprawnieniem CAP_NET_BIND_SERVICE.")
            << QStringLiteral("Zainstaluj program z pakietu checkerconf, który nadaje to uprawnienie,")
            << QStringLiteral("albo nadaj je temu programowi poleceniem:")
            << QStringLiteral("sudo setcap cap_net_bind_service=ep ") +
                   QCoreApplication::applicationFilePath())
        .join(QChar(u'\r'));
}
} // namespace

QString commandSocketWarning(int wsaError, const QString& description)
{
    if (isPortBelow1024Refused(wsaError, description))
        return privilegeWarning(wsaError, description);
    if (isUnreachable(wsaError))
        return unreachableWarning(wsaError, description);
    // The empty last element makes the joined text end with a carriage return.
    return (numberAndDescription(wsaError, description)
            << QStringLiteral("Sprawdź czy sieć lokalna jest dostępna")
            << QStringLiteral("i prawidłowo skonfigurowana.") << QString())
        .join(QChar(u'\r'));
}

QString checkerSocketWarning(int wsaError, const QString& description)
{
    // The cause is known here, so the text gives the remedy and leaves out the error number and
    // description.
    if (wsaError == platform::kWsaAddressInUse) {
        return QStringList{
            kFirstLine,
            QStringLiteral("Przed konfiguracją należy wyłączyć program (serwer) obsługi sprawdzarek"),
            QStringLiteral("działający na tym samym komputerze.")}
            .join(QChar(u'\r'));
    }
    if (isPortBelow1024Refused(wsaError, description))
        return privilegeWarning(wsaError, description);
    if (isUnreachable(wsaError))
        return unreachableWarning(wsaError, description);
    return (numberAndDescription(wsaError, description) << QString()).join(QChar(u'\r'));
}

} // namespace warnings
