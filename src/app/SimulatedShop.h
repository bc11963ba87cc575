#pragma once

#include "comm/EngineSettings.h"
#include "platform/MemoryNetwork.h"
#include "sim/CheckerConfig.h"
#include "sim/SimulatedLan.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {
class SystemSettings;
}

// The shop built into the program: simulated checkers on a private network
// held in memory, where this computer sits at 192.168.1.2/24 beside a router
// at .1, so that every address a real shop could use works, and a checker
// given a new address answers there for the rest of the run. The tool talks
// to it at the wire's own addresses and ports.
class SimulatedShop : public QObject {
    Q_OBJECT
public:
    static inline const QString kComputerAddress = QStringLiteral("192.168.1.2");
    static inline const QString kMask = QStringLiteral("255.255.255.0");
    static inline const QString kRouter = QStringLiteral("192.168.1.1");
    // Where the demo shop and a shop of --count checkers begin.
    static inline const QString kFirstChecker = QStringLiteral("192.168.1.20");

    // Checkers outside this computer's subnet (a scenario's, or those of a
    // shop too large for it) put an interface of this computer in their /24.
    explicit SimulatedShop(const QList<sim::CheckerConfig>& checkers, QObject* parent = nullptr);
    ~SimulatedShop() override;

    bool start(QString* error);

    // `base` (its timing) pointed at this shop.
    EngineSettings settings(EngineSettings base = {});
    // This computer's network as the local network detection sees it.
    std::unique_ptr<platform::SystemSettings> systemSettings() const;

    // Every checker as it is now, to start the shop again so.
    QList<sim::CheckerConfig> state() const;

    platform::MemoryNetwork& network() { return m_network; }
    sim::SimulatedLan& lan() { return m_lan; }

private:
    platform::MemoryNetwork m_network;
    sim::SimulatedLan m_lan; // after the network: its sockets close first
};
