#pragma once

#include "SystemSettings.h"

namespace platform {

// The real registry, version query and host look-up of Windows. Kept free of Qt
// so that it builds with a bare Windows tool chain and can be tried on its own.
class WindowsSystemSettings : public SystemSettings {
public:
    PlatformVersion version() override;
    std::unique_ptr<RegistryKey> openKey(const std::string& path) override;
    std::optional<std::string> hostAddress(const std::string& name) override;
};

} // namespace platform
