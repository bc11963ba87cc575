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

// The steps a socket's failure is described by, in Polish like the rest of the
// warning; the description of a socket that could not be bound begins with kBindStep.
inline constexpr char kBindStep[] = "Błąd wiązania gniazda z portem";
inline constexpr char kBroadcastPermissionStep[] = "Błąd ustawienia zgody na rozgłaszanie";
inline constexpr char kSendStep[] = "Błąd wysyłania";
inline constexpr char kReceiveStep[] = "Błąd odbioru";

// Whether a bind refused with kWsaAccessDenied means a port below 1024 without the
// privilege for it; on Windows it means that another program holds the port.
#ifdef _WIN32
inline constexpr bool kLowPortsNeedPrivilege = false;
#else
inline constexpr bool kLowPortsNeedPrivilege = true;
#endif

// The WinSock number for an errno value of this platform (on Windows, the
// number itself). Numbers without a WinSock counterpart pass through.
int wsaErrorFromErrno(int errnoValue);

// A failure that concerns the one address a datagram was sent to (no route to
// its network, its host unreachable or down), not the socket itself.
bool isDestinationError(int wsaError);

// A failure's description: the step, then the text of its WinSock number.
QString failureDescription(const char* step, int wsaError);

// The text shown for a WinSock number, e.g. 10048 "Adres jest już używany".
QString wsaErrorText(int wsaError);

} // namespace platform
