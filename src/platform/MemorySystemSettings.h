#pragma once

#include "SystemSettings.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A system held in memory: any Windows version, any keys and values (of any
// type, readable or not), and any host look-up. Tests play each Windows family
// with it, and the Linux layer serves the machine's interfaces through it.
// Key paths and value names match without regard to letter case, as in the registry.
class MemorySystemSettings : public SystemSettings {
public:
    PlatformVersion version() override { return m_version; }
    std::unique_ptr<RegistryKey> openKey(const std::string& path) override;
    std::optional<std::string> hostAddress(const std::string& name) override;

    void setVersion(PlatformVersion version) { m_version = version; }
    // Creates the key and those above it; a new key is listed last under its parent.
    void addKey(const std::string& path);
    void setValue(const std::string& path, const std::string& name, RegistryType type, std::string data);
    // A string value as Windows stores it, with its terminating zero.
    void setText(const std::string& path, const std::string& name, const std::string& text,
                 RegistryType type = RegistryType::String);
    // A multi-string value: each string ends with a zero, and one more zero ends the list.
    void setMultiText(const std::string& path, const std::string& name,
                      const std::vector<std::string>& texts);
    // The key stays listed under its parent but cannot be opened.
    void denyKey(const std::string& path);
    void setHostAddress(const std::string& name, std::optional<std::string> address);

    // Every path passed to openKey, in order.
    const std::vector<std::string>& openedKeys() const { return m_opened; }

private:
    struct Key {
        std::vector<std::string> subkeys;
        std::vector<std::pair<std::string, RegistryValue>> values;
        bool denied = false;
    };
    Key& key(const std::string& path);

    PlatformVersion m_version;
    std::map<std::string, Key> m_keys; // by lower-case path without empty parts
    std::map<std::string, std::optional<std::string>> m_hosts;
    std::vector<std::string> m_opened;
};

} // namespace platform
