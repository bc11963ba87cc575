#pragma once

#include <QString>

// Socket failures are reported to the technician with the numbers of the
// Windows socket library, whatever the platform: those are the numbers the
// field documentation and the support staff know. Their texts are Polish.
namespace platform {

inline constexpr int kWsaAccessDenied = 10013;
inline constexpr int kWsaMessageTooLong = 10040;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaAddressNotAvailable = 10049;
inline constexpr int kWsaNetworkUnreachable = 10051;
inline constexpr int kWsaHostDown = 10064;
inline constexpr int kWsaHostUnreachable = 10065;

// The WinSock number for an errno value of this platform (on Windows, the
// number itself). Numbers without a WinSock counterpart pass through.
int wsaErrorFromErrno(int errnoValue);

// A failure that concerns the one address a datagram was sent to (no route to
// its network, its host unreachable or down), not the socket itself.
bool isDestinationError(int wsaError);

// The text shown for a WinSock number, e.g. 10048 "Adres jest już używany".
QString wsaErrorText(int wsaError);

} // namespace platform
