#pragma once

#include "comm/EngineSettings.h"

#include <QString>

#include <functional>
#include <memory>

class QCommandLineParser;
class QObject;
class SimulatedShop;

namespace platform {
class SystemSettings;
}

// The options that say which LAN the tool talks to: the real one by default,
// checkers elsewhere (another broadcast address, other ports), or a simulated
// shop started inside the program.
class LanOptions {
public:
    LanOptions();
    ~LanOptions();

    void addTo(QCommandLineParser& parser);
    // Reads the options; false with a message for the user when one is wrong.
    bool read(const QCommandLineParser& parser, QString* error);
    // The demo shop of --simulate is kept in the file at `path` between runs
    // (the command line's); `reset` starts it afresh. A --scenario or --count
    // shop is not kept.
    void keepSimulationIn(const QString& path, bool reset);
    // Where the command line keeps the demo shop: in the user's data folder.
    static QString demoShopStatePath();
    // Starts the simulated shop when one was asked for and points the settings at it.
    bool startSimulation(QObject* parent, QString* error);
    // Writes the kept shop as it is now; true when there is none to keep.
    bool saveSimulation(QString* error) const;

    const EngineSettings& settings() const { return m_settings; }
    EngineSettings& settings() { return m_settings; }
    bool simulated() const { return m_simulate; }
    SimulatedShop* simulation() const { return m_shop; }
    // Where the local network detection reads this computer's settings: the
    // simulated shop's network when there is one; empty for the real system.
    std::function<std::unique_ptr<platform::SystemSettings>()> systemSettings() const;

private:
    EngineSettings m_settings;
    bool m_simulate = false;
    QString m_scenario;
    int m_count = 0;
    SimulatedShop* m_shop = nullptr;
    QString m_statePath; // empty: the shop lives for the run only
    bool m_reset = false;
};
