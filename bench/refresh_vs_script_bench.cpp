// Figures, not verdicts: the refresh after the echo window (the address and
// type exchanges with every checker) done by the engine, against a plain
// sockets loop that sends exactly the same datagrams to the same simulated
// shop, in the same run, alternating. The shop runs in a thread of its own so
// that the blocking loop can be answered; the tool's CPU is its own thread's.
//
//   refresh_vs_script_bench [checkers=100] [rounds=7]
#include "BenchSupport.h"
#include "PlainScript.h"
#include "comm/Engine.h"
#include "sim/Scenario.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100;
    const int rounds = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 7;

    ShopThread shopThread(sim::plainShop(count), QStringLiteral("127.255.255.255"));
    QString error;
    const ShopThread::Shop shop = shopThread.waitStarted(&error);
    if (shop.broadcast.isEmpty()) {
        out << "the simulated shop did not start: " << error << "\n";
        return 1;
    }
    QuietReporter reporter;
    EngineSettings settings = settingsFor(shop);
    // The echo window is waited for outside the timed part.
    settings.discoveryWaitMs = 0;
    Engine engine(reporter, settings);
    PlainScript script(shop);

    QList<double> toolWall, toolCpu, scriptWall, scriptCpu, ratios;
    // Microseconds of each side's CPU per exchange (per answer the shop sent it).
    QList<double> toolCpuPerExchange, scriptCpuPerExchange, cpuRatios;
    int found = 0;
    ShopThread::Counts toolSent, scriptSent;
    for (int round = 0; round < rounds; ++round) {
        engine.StartDiscovery();
        engine.ProcessMessagesFor(300);
        QElapsedTimer wall;
        const ShopThread::Counts beforeTool = shopThread.received();
        wall.start();
        const double cpu0 = threadCpuSeconds();
        engine.QueryServerAddresses();
        engine.QueryRouterAddresses();
        engine.FillDeviceList();
        engine.QueryCheckerTypes();
        const double tool = elapsedMs(wall);
        toolCpu << (threadCpuSeconds() - cpu0) * 1000;
        toolWall << tool;
        toolSent = shopThread.receivedWhenQuiet() - beforeTool;

        QList<PlainScript::Checker> checkers;
        for (int i = 1; i <= kSlotCount && engine.Devices[i].inUse(); ++i)
            checkers << PlainScript::Checker{engine.Devices[i].MAC.toLatin1(),
                                             engine.Devices[i].IP.toLatin1()};
        found = static_cast<int>(checkers.size());
        const ShopThread::Counts beforeScript = shopThread.receivedWhenQuiet();
        wall.restart();
        const double scriptCpu0 = threadCpuSeconds();
        script.readAddressesAndTypes(checkers);
        const double plain = elapsedMs(wall);
        scriptCpu << (threadCpuSeconds() - scriptCpu0) * 1000;
        scriptWall << plain;
        scriptSent = shopThread.receivedWhenQuiet() - beforeScript;
        ratios << tool / plain;
        toolCpuPerExchange << toolCpu.last() * 1000 / std::max(1, toolSent.answers);
        scriptCpuPerExchange << scriptCpu.last() * 1000 / std::max(1, scriptSent.answers);
        cpuRatios << toolCpuPerExchange.last() / scriptCpuPerExchange.last();
        out << "round " << round + 1 << ": tool " << QString::number(tool, 'f', 1) << " ms, script "
            << QString::number(plain, 'f', 1) << " ms, ratio " << QString::number(tool / plain, 'f', 2)
            << "\n";
        out.flush();
    }
    const double cpuShare = median(toolCpu) / median(toolWall) * 100;
    out << "checkers: " << found << " of " << count << "; datagrams the shop received per refresh: tool "
        << toolSent.moduleCommands << " commands + " << toolSent.checkerFrames << " frames, script "
        << scriptSent.moduleCommands << " + " << scriptSent.checkerFrames << "\n"
        << "median: tool " << QString::number(median(toolWall), 'f', 1) << " ms, script "
        << QString::number(median(scriptWall), 'f', 1) << " ms, ratio "
        << QString::number(median(ratios), 'f', 2) << " (target 1.10)\n"
        << "tool CPU during the refresh: " << QString::number(median(toolCpu), 'f', 1) << " ms, "
        << QString::number(cpuShare, 'f', 1)
        << " % of wall (target 5 %); the script's: " << QString::number(median(scriptCpu), 'f', 1) << " ms\n"
        << "CPU per exchange: tool " << QString::number(median(toolCpuPerExchange), 'f', 1) << " µs, script "
        << QString::number(median(scriptCpuPerExchange), 'f', 1) << " µs, the tool's over the script's "
        << QString::number(median(cpuRatios), 'f', 2) << " (median of the rounds; target 1.30)\n";
    return 0;
}
