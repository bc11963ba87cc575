#pragma once

#include "comm/EngineSettings.h"

#include <QString>

#include <memory>

class QCommandLineParser;
class QObject;

namespace sim {
class SimulatedLan;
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
    // Starts the simulated shop when one was asked for and points the settings at it.
    bool startSimulation(QObject* parent, QString* error);

    const EngineSettings& settings() const { return m_settings; }
    EngineSettings& settings() { return m_settings; }
    bool simulated() const { return m_simulate; }
    sim::SimulatedLan* simulation() const { return m_lan; }

private:
    EngineSettings m_settings;
    bool m_simulate = false;
    QString m_scenario;
    int m_count = 0;
    sim::SimulatedLan* m_lan = nullptr;
};
