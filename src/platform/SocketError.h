#pragma once

#include <QString>

// Socket failures are reported to the technician with the numbers and texts of
// the Windows socket library, whatever the platform: those are the numbers the
// field documentation and the support staff know.
namespace platform {

inline constexpr int kWsaAccessDenied = 10013;
inline constexpr int kWsaMessageTooLong = 10040;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaAddressNotAvailable = 10049;
inline constexpr int kWsaNetworkUnreachable = 10051;
inline constexpr int kWsaHostUnreachable = 10065;

// Names the step in the description of a socket that could not be bound.
inline constexpr char kBindStep[] = "Socket bind failed";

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

// The text shown for a WinSock number, e.g. 10048 "Address in use".
QString wsaErrorText(int wsaError);

} // namespace platform
