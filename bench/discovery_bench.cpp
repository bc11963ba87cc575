// Figures, not verdicts: how a discovery of a full shop goes, and what a wait
// for a silent device costs in CPU.
#include "BenchSupport.h"
#include "comm/Engine.h"
#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <ctime>

namespace {
// CPU time of the whole process, every thread included. The simulated shop lives in this process
// too, so its share is in each figure; only the difference of two readings means anything.
double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // An argument that is not a number becomes 0, since toInt() gives 0 on failure.
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 254;

    sim::SimulatedLan lan;
    for (const sim::CheckerConfig& c : sim::plainShop(count))
        lan.addChecker(c);
    lan.setLogKept(false);
    if (!lan.start()) {
        out << "simulated LAN did not start\n";
        return 1;
    }
    QuietReporter reporter;
    // Built only after the LAN has started, because settingsFor() reads the broadcast address and
    // ports from it.
    Engine engine(reporter, settingsFor(lan));

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    engine.StartDiscovery();
    const bool server = engine.QueryServerAddresses();
    const qint64 afterEchoes = wall.elapsed();
    int found = 0;
    // Slots count from 1 and the first free one ends the count: with 1 to 3 in use, found is 3.
    // The bound is tested first, so no slot past kSlotCount is read.
    while (found < kSlotCount && engine.Devices[found + 1].inUse())
        ++found;
    // A failed server phase skips this one, so the phases print as 00, 10 or 11.
    const bool router = server && engine.QueryRouterAddresses();
    engine.FillDeviceList();
    engine.QueryCheckerTypes();
    int reachable = 0;
    for (int i = 1; i <= found; ++i)
        reachable += engine.Devices[i].Reachable;
    out << "checkers simulated: " << count << "\n"
        << "echo answers collected: " << found << " (lost: " << count - found << ")\n"
        << "reachable after both address phases: " << reachable << " (phases ok: " << server << router
        << ")\n"
        << "messages shown: " << reporter.messages << "\n"
        << "whole refresh: " << wall.elapsed()
        << " ms wall, of which the echo wait and phase 2: " << afterEchoes << " ms; CPU "
        << QString::number(cpuSeconds() - cpu0, 'f', 3) << " s\n";

    // A silent device: one reply timeout of waiting.
    const double cpu1 = cpuSeconds();
    wall.restart();
    engine.SendTibboCommand(QStringLiteral("127.0.9.9"), "L", 1, false);
    // CPU close to the wall time would mean the wait spins instead of sleeping.
    out << "one unanswered exchange: " << wall.elapsed() << " ms wall, CPU "
        << QString::number(cpuSeconds() - cpu1, 'f', 3) << " s\n";
    return 0;
}
