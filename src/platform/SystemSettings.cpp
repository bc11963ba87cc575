/*
 * Turns a raw registry value into text or bytes, or into an error text for the user. Both readers
 * check the status before the type, so a failed read keeps the registry's own error and a missing
 * value succeeds with empty data.
 */
#include "SystemSettings.h"

namespace platform {

namespace {

RegistryRead failure(std::string text)
{
    return RegistryRead{true, {}, std::move(text)};
}

RegistryRead wrongType(const std::string& name)
{
    return failure("Nieprawidłowy typ danych wartości '" + name + "' w rejestrze");
}

bool isType(unsigned long type, RegistryType expected)
{
    return type == static_cast<unsigned long>(expected);
}

} // namespace

RegistryRead readTextValue(RegistryKey& key, const std::string& name)
{
    const RegistryValue value = key.value(name);
    if (value.status == RegistryValue::Status::Failed)
        return failure(value.error);
    // Tested before the type: a value of size 0 reads as empty text even if it is binary.
    if (value.status == RegistryValue::Status::Missing || value.data.empty())
        return {};
    if (!isType(value.type, RegistryType::String) && !isType(value.type, RegistryType::ExpandString))
        return wrongType(name);
    // With no zero byte, find gives npos and substr takes everything.
    return RegistryRead{false, value.data.substr(0, value.data.find('\0')), {}};
}

RegistryRead readRawValue(RegistryKey& key, const std::string& name, std::size_t limit)
{
    const RegistryValue value = key.value(name);
    if (value.status == RegistryValue::Status::Failed)
        return failure(value.error);
    if (value.status == RegistryValue::Status::Missing)
        return {};
    if (isType(value.type, RegistryType::String) || isType(value.type, RegistryType::ExpandString) ||
        isType(value.type, RegistryType::Number))
        return wrongType(name);
    // An overlong value is refused, not cut: with a limit of 255, 255 bytes pass and 256 fail.
    if (value.data.size() > limit)
        return failure("Wartość '" + name + "' w rejestrze jest dłuższa niż " + std::to_string(limit) +
                       " bajtów");
    return RegistryRead{false, value.data, {}};
}

} // namespace platform
