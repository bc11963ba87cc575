/*
 * Keeps a registry tree and host look-ups in maps and answers reads from them. The setters go
 * through key(), which creates missing keys on the way; openKey only looks up, and hands out a
 * copy of the key's contents. Both build the map index from the same split, lower-cased path, so
 * spelling differences in case or extra backslashes lead to one key.
 */
#include "MemorySystemSettings.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Empty parts are dropped: "A\\B\" with a doubled or trailing backslash still gives A and B.
// Without a further backslash, end is clamped to the size, so start passes it and the loop ends.
std::vector<std::string> pathParts(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string lookupName(const std::vector<std::string>& parts, std::size_t count)
{
    std::string name;
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            name += '\\';
        name += lowerCase(parts[i]);
    }
    return name;
}

// A snapshot of one key's contents: what was set afterwards does not show.
class MemoryKey : public RegistryKey {
public:
    MemoryKey(std::vector<std::string> subkeys, std::vector<std::pair<std::string, RegistryValue>> values)
        : m_subkeys(std::move(subkeys)), m_values(std::move(values))
    {
    }
    std::vector<std::string> subkeyNames() override { return m_subkeys; }
    RegistryValue value(const std::string& name) override
    {
        for (const auto& [valueName, value] : m_values) {
            if (lowerCase(valueName) == lowerCase(name))
                return value;
        }
        // A default RegistryValue has status Missing, so an unknown name is not a failure.
        return {};
    }

private:
    std::vector<std::string> m_subkeys;
    std::vector<std::pair<std::string, RegistryValue>> m_values;
};

} // namespace

MemorySystemSettings::Key& MemorySystemSettings::key(const std::string& path)
{
    const std::vector<std::string> parts = pathParts(path);
    Key* current = &m_keys[""];
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string name = lookupName(parts, i + 1);
        // Must be asked before m_keys[name] below, which inserts the key; otherwise no parent
        // would list it. The parent keeps the spelling of the first use. Inserting into a std::map
        // leaves `current` valid.
        if (!m_keys.contains(name))
            current->subkeys.push_back(parts[i]);
        current = &m_keys[name];
    }
    return *current;
}

std::unique_ptr<RegistryKey> MemorySystemSettings::openKey(const std::string& path)
{
    // Recorded before the look-up, so refused and unknown paths are listed too.
    m_opened.push_back(path);
    const std::vector<std::string> parts = pathParts(path);
    const auto found = m_keys.find(lookupName(parts, parts.size()));
    if (found == m_keys.end() || found->second.denied)
        return nullptr;
    return std::make_unique<MemoryKey>(found->second.subkeys, found->second.values);
}

std::optional<std::string> MemorySystemSettings::hostAddress(const std::string& name)
{
    const auto found = m_hosts.find(name);
    return found == m_hosts.end() ? std::nullopt : found->second;
}

void MemorySystemSettings::addKey(const std::string& path)
{
    key(path);
}

void MemorySystemSettings::setValue(const std::string& path, const std::string& name, RegistryType type,
                                    std::string data)
{
    RegistryValue value{RegistryValue::Status::Found, static_cast<unsigned long>(type), std::move(data), {}};
    auto& values = key(path).values;
    for (auto& [valueName, existing] : values) {
        // A replaced value keeps its place and the spelling of its first name.
        if (lowerCase(valueName) == lowerCase(name)) {
            existing = std::move(value);
            return;
        }
    }
    values.emplace_back(name, std::move(value));
}

void MemorySystemSettings::setText(const std::string& path, const std::string& name, const std::string& text,
                                   RegistryType type)
{
    setValue(path, name, type, text + '\0');
}

void MemorySystemSettings::setMultiText(const std::string& path, const std::string& name,
                                        const std::vector<std::string>& texts)
{
    std::string data;
    for (const std::string& text : texts)
        data += text + '\0';
    // "a" and "b" become a, 0, b, 0, 0: five bytes. An empty list is a single zero.
    setValue(path, name, RegistryType::MultiString, data + '\0');
}

void MemorySystemSettings::denyKey(const std::string& path)
{
    // Creates the key if needed. Keys below it can still be opened, as openKey checks only the
    // flag of the key asked for.
    key(path).denied = true;
}

void MemorySystemSettings::setHostAddress(const std::string& name, std::optional<std::string> address)
{
    // A stored nullopt reads like a name never set. Host names, unlike key paths, match by exact
    // case.
    m_hosts[name] = std::move(address);
}

} // namespace platform
