/*
 * Puts the simulated checkers on a LAN whose network lives in memory, and gives out the settings
 * that lead the engine there. The constructor lays out the network and fills the LAN, start()
 * opens it, and settings() points a caller at it. start() and settings() both take addresses and
 * ports from a default EngineSettings, so the two sides meet.
 */
#include "SimulatedShop.h"

#include "sim/SimulatedChecker.h"

#include "platform/InetAddress.h"
#include "platform/SystemSettings.h"

#include <QSet>

namespace {
const QString kClassC = QStringLiteral("255.255.255.0");

// The first host address of the /24 that holds `address` that no checker has.
QString freeAddressBeside(const QString& address, const QSet<QString>& taken)
{
    const std::uint32_t network = platform::inetAddr(address) & platform::inetAddr(kClassC);
    for (std::uint32_t host = 1; host < 255; ++host) {
        const QString candidate = platform::inetNtoa(network | (host << 24));
        if (!taken.contains(candidate))
            return candidate;
    }
    return {};
}
} // namespace

SimulatedShop::SimulatedShop(const QList<sim::CheckerConfig>& checkers, QObject* parent) : QObject(parent)
{
    m_network.addInterface(kComputerAddress, kMask);
    m_network.setDefaultGateway(kRouter);
    QSet<QString> taken{kComputerAddress, kRouter};
    // All checkers are entered before an interface is chosen, so none takes a later checker's
    // address. The round trip through inetAddr gives the same spelling as the candidates.
    for (const sim::CheckerConfig& checker : checkers)
        taken.insert(platform::inetNtoa(platform::inetAddr(checker.ip)));
    for (const sim::CheckerConfig& checker : checkers) {
        if (!m_network.isReachable(checker.ip)) {
            const QString beside = freeAddressBeside(checker.ip, taken);
            if (!beside.isEmpty()) {
                m_network.addInterface(beside, kClassC);
                taken.insert(beside);
            }
        }
        m_lan.addChecker(checker);
    }
    m_lan.setNetwork(&m_network);
}

SimulatedShop::~SimulatedShop()
{
    m_lan.stop();
}

bool SimulatedShop::start(QString* error)
{
    const EngineSettings wire;
    return m_lan.start(wire.broadcastAddress, wire.modulePort, wire.checkerPort, error);
}

EngineSettings SimulatedShop::settings(EngineSettings base)
{
    const EngineSettings wire;
    // Fields not set here keep the caller's values. The network pointer leads into this object, so
    // the settings must not be used after the shop is gone.
    base.broadcastAddress = wire.broadcastAddress;
    base.modulePort = wire.modulePort;
    base.checkerPort = wire.checkerPort;
    base.initialCommandPort = wire.initialCommandPort;
    base.localCommandPort = wire.localCommandPort;
    base.localCheckerPort = wire.localCheckerPort;
    base.network = &m_network;
    return base;
}

std::unique_ptr<platform::SystemSettings> SimulatedShop::systemSettings() const
{
    return m_network.systemSettings();
}

QList<sim::CheckerConfig> SimulatedShop::state() const
{
    QList<sim::CheckerConfig> checkers;
    for (const sim::SimulatedChecker* checker : m_lan.checkers())
        checkers << checker->state();
    return checkers;
}
