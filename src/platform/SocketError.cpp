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
// numbers its errno values differently, hence the table.
constexpr ErrorName kErrors[] = {
    {10004, EINTR, "Interrupted system call"},
    {10009, EBADF, "Bad file descriptor"},
    {kWsaAccessDenied, EACCES, "Permission denied"},
    {10014, EFAULT, "Bad address"},
    {10022, EINVAL, "Invalid argument"},
    {10024, EMFILE, "Too many open files"},
    {10035, EWOULDBLOCK, "Operation would block"},
    {10036, EINPROGRESS, "Operation now in progress"},
    {10037, EALREADY, "Operation already in progress"},
    {10038, ENOTSOCK, "Socket operation on non-socket"},
    {10039, EDESTADDRREQ, "Destination address required"},
    {kWsaMessageTooLong, EMSGSIZE, "Message too long"},
    {10041, EPROTOTYPE, "Protocol wrong type for socket"},
    {10042, ENOPROTOOPT, "Bad protocol option"},
    {10043, EPROTONOSUPPORT, "Protocol not supported"},
    {10045, EOPNOTSUPP, "Operation not supported"},
    {10047, EAFNOSUPPORT, "Address family not supported by protocol family"},
    {kWsaAddressInUse, EADDRINUSE, "Address in use"},
    {kWsaAddressNotAvailable, EADDRNOTAVAIL, "Cannot assign requested address"},
    {10050, ENETDOWN, "Network is down"},
    {kWsaNetworkUnreachable, ENETUNREACH, "The network is unreachable"},
    {10052, ENETRESET, "Network dropped connection on reset"},
    {10053, ECONNABORTED, "Software caused connection abort"},
    {10054, ECONNRESET, "Connection reset by peer"},
    {10055, ENOBUFS, "No buffer space available"},
    {10056, EISCONN, "Socket is already connected"},
    {10057, ENOTCONN, "Socket is not connected"},
    {10060, ETIMEDOUT, "Connection timed out"},
    {10061, ECONNREFUSED, "Connection refused"},
    {10064, kHostDown, "Host is down"},
    {kWsaHostUnreachable, EHOSTUNREACH, "Host is unreachable"},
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

QString wsaErrorText(int wsaError)
{
    for (const ErrorName& e : kErrors) {
        if (e.wsa == wsaError)
            return QString::fromLatin1(e.text);
    }
    return QStringLiteral("Unknown error %1").arg(wsaError);
}

} // namespace platform
