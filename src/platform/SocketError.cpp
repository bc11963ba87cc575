#include "SocketError.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
// Neither MinGW's errno.h nor Microsoft's has EHOSTDOWN; on Windows only the WinSock numbers are looked up.
#ifdef EHOSTDOWN
constexpr int kHostDown = EHOSTDOWN;
#else
constexpr int kHostDown = -1;
#endif

struct ErrorName {
    int wsa;
    int posix;
    const char* text;
};

// WinSock numbers are 10000 plus the Berkeley errno of the same failure; Linux
// numbers its errno values differently, hence the table. The texts are our own,
// in Polish like the rest of the warning: the system's own are in its language.
constexpr ErrorName kErrors[] = {
    {10004, EINTR, "Przerwane wywołanie systemowe"},
    {10009, EBADF, "Błędny deskryptor pliku"},
    {kWsaAccessDenied, EACCES, "Brak uprawnień"},
    {10014, EFAULT, "Błędny adres"},
    {10022, EINVAL, "Nieprawidłowy argument"},
    {10024, EMFILE, "Zbyt wiele otwartych plików"},
    {10035, EWOULDBLOCK, "Operacja musiałaby czekać"},
    {10036, EINPROGRESS, "Operacja jest w toku"},
    {10037, EALREADY, "Operacja jest już w toku"},
    {10038, ENOTSOCK, "Operacja na obiekcie, który nie jest gniazdem"},
    {10039, EDESTADDRREQ, "Wymagany adres docelowy"},
    {kWsaMessageTooLong, EMSGSIZE, "Komunikat jest za długi"},
    {10041, EPROTOTYPE, "Protokół nieodpowiedni dla gniazda"},
    {10042, ENOPROTOOPT, "Błędna opcja protokołu"},
    {10043, EPROTONOSUPPORT, "Protokół nie jest obsługiwany"},
    {10045, EOPNOTSUPP, "Operacja nie jest obsługiwana"},
    {10047, EAFNOSUPPORT, "Rodzina adresów nie jest obsługiwana przez protokół"},
    {kWsaAddressInUse, EADDRINUSE, "Adres jest już używany"},
    {kWsaAddressNotAvailable, EADDRNOTAVAIL, "Nie można użyć żądanego adresu"},
    {10050, ENETDOWN, "Sieć nie działa"},
    {kWsaNetworkUnreachable, ENETUNREACH, "Sieć jest nieosiągalna"},
    {10052, ENETRESET, "Sieć zerwała połączenie przy resecie"},
    {10053, ECONNABORTED, "Połączenie przerwane przez oprogramowanie"},
    {10054, ECONNRESET, "Połączenie zerwane przez drugą stronę"},
    {10055, ENOBUFS, "Brak miejsca w buforach"},
    {10056, EISCONN, "Gniazdo jest już połączone"},
    {10057, ENOTCONN, "Gniazdo nie jest połączone"},
    {10060, ETIMEDOUT, "Przekroczony czas połączenia"},
    {10061, ECONNREFUSED, "Odmowa połączenia"},
    {kWsaHostDown, kHostDown, "Komputer docelowy nie działa"},
    {kWsaHostUnreachable, EHOSTUNREACH, "Komputer docelowy jest nieosiągalny"},
};
} // namespace

int wsaErrorFromErrno(int errnoValue)
{
#ifdef _WIN32
    return errnoValue;
#else
    for (const ErrorName& e : kErrors) {
        if (e.posix == errnoValue)
            return e.wsa;
    }
    return errnoValue;
#endif
}

bool isDestinationError(int wsaError)
{
    return wsaError == kWsaNetworkUnreachable || wsaError == kWsaHostUnreachable || wsaError == kWsaHostDown;
}

QString failureDescription(const char* step, int wsaError)
{
    return QString::fromUtf8(step) + QStringLiteral(": ") + wsaErrorText(wsaError);
}

QString wsaErrorText(int wsaError)
{
    for (const ErrorName& e : kErrors) {
        if (e.wsa == wsaError)
            return QString::fromUtf8(e.text);
    }
    return QStringLiteral("Nieznany błąd %1").arg(wsaError);
}

} // namespace platform
