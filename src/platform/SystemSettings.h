#pragma once

// What the local network detection reads of the system it runs on: the Windows
// version, values under HKEY_LOCAL_MACHINE and this computer's own address.
// Plain C++ without Qt, so that the Windows implementation builds and runs with
// a bare Windows tool chain. Every operation only reads.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The basic Windows version record: platform identifier, major and minor version.
struct PlatformVersion {
    unsigned long platformId = 0;
    unsigned long major = 0;
    unsigned long minor = 0;
};

inline constexpr unsigned long kPlatformWindows = 1; // VER_PLATFORM_WIN32_WINDOWS, the Windows 95 family
inline constexpr unsigned long kPlatformNt = 2;      // VER_PLATFORM_WIN32_NT

// Registry value types, numbered as Windows numbers them.
enum class RegistryType : unsigned long {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Number = 4,       // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
};

// Where Windows keeps the TCP/IP settings, under HKEY_LOCAL_MACHINE.
inline constexpr const char* kNetTransKey = "System\\CurrentControlSet\\Services\\Class\\NetTrans\\";
inline constexpr const char* kNtInterfacesKey =
    "System\\CurrentControlSet\\Services\\TCPIP\\Parameters\\Interfaces\\";

// A value as the registry holds it: its type and its bytes, or why it could not be had.
struct RegistryValue {
    enum class Status { Found, Missing, Failed };
    Status status = Status::Missing;
    unsigned long type = 0; // a RegistryType number, or any other the registry holds
    std::string data;       // the raw bytes (a string value's include its terminating zero)
    std::string error;      // when Failed: the text shown to the user (UTF-8)
};

// What a text or raw-data read gives: the text or bytes, or the registry's error text.
struct RegistryRead {
    bool failed = false;
    std::string data;
    std::string error; // UTF-8
};

// A key opened for reading; closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // The names of the key's subkeys in the order the registry enumerates them.
    virtual std::vector<std::string> subkeyNames() = 0;
    virtual RegistryValue value(const std::string& name) = 0;
};

class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    virtual PlatformVersion version() = 0;
    // A key below HKEY_LOCAL_MACHINE opened for reading; null when it cannot be opened.
    virtual std::unique_ptr<RegistryKey> openKey(const std::string& path) = 0;
    // The first IPv4 address of the named host as dotted text; the empty name
    // stands for this computer. Nothing when the look-up fails.
    virtual std::optional<std::string> hostAddress(const std::string& name) = 0;
};

inline constexpr std::size_t kRawDataLimit = 255;

// A single-string value (plain or expandable) up to its first zero byte. A
// missing value, or one of size 0, reads as empty text; any other type fails.
RegistryRead readTextValue(RegistryKey& key, const std::string& name);

// A value's raw bytes, at most `limit` of them. A missing value reads as no
// bytes. String and 32-bit number values fail, and so does anything longer.
RegistryRead readRawValue(RegistryKey& key, const std::string& name, std::size_t limit = kRawDataLimit);

// The real settings of the platform the program runs on.
std::unique_ptr<SystemSettings> makeSystemSettings();

} // namespace platform
