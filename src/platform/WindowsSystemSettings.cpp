/*
 * Answers questions about the machine through Win32 and WinSock: its system version, the keys
 * under HKEY_LOCAL_MACHINE and the IPv4 address of a host name. openKey() hands out an object that
 * owns the key's handle, and subkeys and values are read through it while it lives. A failed value
 * read carries an error text; a failed version query, key opening or look-up just gives an empty
 * result.
 */
#include "WindowsSystemSettings.h"

// winsock2.h must come before windows.h.
#include <winsock2.h>

#include <windows.h>

#include <cstring>

namespace platform {

namespace {

// Five 4-byte fields and a 128-byte text make 20 + 128 = 148. version() passes this size in the
// record, and GetVersionExA tells the record's variant by it.
static_assert(sizeof(OSVERSIONINFOA) == 148, "the basic version record");

class WindowsRegistryKey : public RegistryKey {
public:
    explicit WindowsRegistryKey(HKEY key) : m_key(key) {}
    ~WindowsRegistryKey() override { RegCloseKey(m_key); }
    // A copy would close the same handle a second time.
    WindowsRegistryKey(const WindowsRegistryKey&) = delete;
    WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

    std::vector<std::string> subkeyNames() override
    {
        std::vector<std::string> names;
        DWORD longest = 0;
        if (RegQueryInfoKeyA(m_key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        // The length reported leaves out the closing null, so a longest name of 8 characters needs
        // a buffer of 9.
        std::string buffer(longest + 1, '\0');
        for (DWORD index = 0;; ++index) {
            // Set anew on each turn, because the call replaces the room given with the length of
            // the name found.
            DWORD length = static_cast<DWORD>(buffer.size());
            if (RegEnumKeyExA(m_key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            names.emplace_back(buffer.data(), length);
        }
        return names;
    }

    RegistryValue value(const std::string& name) override
    {
        RegistryValue value;
        DWORD type = 0;
        DWORD size = 0;
        // The first call asks only for the size, the second reads the bytes. A value that grows in
        // between makes the second call fail, and the result is then Failed.
        LONG result = RegQueryValueExA(m_key, name.c_str(), nullptr, &type, nullptr, &size);
        if (result == ERROR_SUCCESS) {
            value.data.resize(size);
            result = RegQueryValueExA(m_key, name.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(value.data.data()), &size);
            // Drops the unused tail if the value shrank between the two calls.
            value.data.resize(size);
        }
        // A value that does not exist is no failure: it returns without an error text.
        if (result == ERROR_FILE_NOT_FOUND)
            return value;
        if (result != ERROR_SUCCESS) {
            value.status = RegistryValue::Status::Failed;
            value.error =
                "Nie można odczytać wartości '" + name + "' z rejestru (błąd " + std::to_string(result) + ")";
            return value;
        }
        value.status = RegistryValue::Status::Found;
        value.type = type;
        return value;
    }

private:
    HKEY m_key;
};

} // namespace

PlatformVersion WindowsSystemSettings::version()
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info))
        return {};
    return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

std::unique_ptr<RegistryKey> WindowsSystemSettings::openKey(const std::string& path)
{
    // The detection names some keys with a closing backslash, as the registry tools print them.
    std::string subkey = path;
    while (!subkey.empty() && subkey.back() == '\\')
        subkey.pop_back();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return std::make_unique<WindowsRegistryKey>(key);
}

std::optional<std::string> WindowsSystemSettings::hostAddress(const std::string& name)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return std::nullopt;
    std::optional<std::string> address;
    const hostent* host = gethostbyname(name.c_str());
    if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list[0]) {
        in_addr first;
        // WinSock owns the host record, so the first address is copied out as text before
        // WSACleanup().
        std::memcpy(&first, host->h_addr_list[0], sizeof first);
        address = inet_ntoa(first);
    }
    WSACleanup();
    return address;
}

std::unique_ptr<SystemSettings> makeSystemSettings()
{
    return std::make_unique<WindowsSystemSettings>();
}

} // namespace platform
