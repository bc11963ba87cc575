#pragma once

#include "comm/EngineSettings.h"
#include "comm/Reporter.h"
#include "sim/SimulatedLan.h"

// What every benchmark's engine needs: a reporter that only counts, and the
// addressing of a started simulated LAN with free local ports.
class QuietReporter : public Reporter {
public:
    int messages = 0;
    bool terminated = false;
    void showMessage(const QString&) override { ++messages; }
    void showSocketWarning(const QString&) override { ++messages; }
    void terminate() override { terminated = true; }
};

inline EngineSettings settingsFor(const sim::SimulatedLan& lan)
{
    EngineSettings settings;
    settings.broadcastAddress = lan.broadcastAddress();
    settings.modulePort = lan.modulePort();
    settings.checkerPort = lan.checkerPort();
    settings.initialCommandPort = settings.localCommandPort = settings.localCheckerPort = 0;
    return settings;
}
