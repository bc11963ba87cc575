#pragma once

#include "SystemSettings.h"

namespace platform {

// What a system without the Windows registry offers the detection: it passes
// for the NT family and serves one key of the NT interface table per IPv4
// address of the machine's interfaces, read afresh at every opening.
class LinuxSystemSettings : public SystemSettings {
public:
    PlatformVersion version() override;
    std::unique_ptr<RegistryKey> openKey(const std::string& path) override;
    // This computer (the empty name) is looked up by its host name. Where that
    // gives no address but loopback ones (Debian maps the host name to 127.0.1.1),
    // or none, the address of the interface that carries the default route is
    // taken, else the first address of an interface other than loopback.
    std::optional<std::string> hostAddress(const std::string& name) override;
};

} // namespace platform
