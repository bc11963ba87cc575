// Figures, not verdicts: a technician's whole job on a full shop, done in the
// window with its real dialogs, against a plain-sockets script that sends the
// same datagrams with the same waits to the same simulated shop, alternating in
// the same run. The job: the list refreshed; every checker numbered with
// "Zmień wszystkie IP", its plan agreed to (the dialog refreshes the list, and
// so does the window when it becomes active again); the server, mask and
// router written to every checker with "Ustaw wszystkie", the quiet while the
// modules restart, and the list refreshed. Every wait is the real one.
//
//   dbus-run-session -- xvfb-run -a whole_shop_bench [checkers=253] [rounds=3]
//
// Needs root: the shop gets addresses a checker may have (loopback ones are
// refused by the numbering) on the loopback of a network namespace of its
// own, so nothing leaves this process. Under a D-Bus session and an X server
// the window's accessibility goes out over the AT-SPI bridge as when a screen
// reader runs (the offscreen platform has no bridge); otherwise it is only
// switched on in the process, so that its events are still built.
#include "../tests/common/MainWindowParts.h"
#include "PlainScript.h"
#include "comm/Engine.h"
#include "controls/AddressEdit.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "dialogs/NumberingPreview.h"
#include "main/MainWindow.h"
#include "sim/Scenario.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace {
// Two neighbouring subnets: the shop is numbered into the one it is not in, so
// that every round moves every checker. This computer is .1 of both.
const char* const kSubnets[] = {"10.213.8", "10.213.9"};
const QByteArray kServer = "10.213.8.10";
const QByteArray kMask = "255.255.255.0";
const QByteArray kRouter = "10.213.8.254";

bool enterPrivateLan(QTextStream& out)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        out << "whole_shop_bench needs root, for a network namespace of its own: " << std::strerror(errno)
            << "\n";
        return false;
    }
    const char* const steps[] = {
        "ip link set lo up",
        "ip addr add 10.213.8.1/24 dev lo",
        "ip addr add 10.213.9.1/24 dev lo",
        // Every address of both subnets is this namespace's own, as 127.0.0.0/8 is.
        "ip route add local 10.213.8.0/23 dev lo table local",
    };
    for (const char* step : steps) {
        if (std::system(step) != 0) {
            out << "whole_shop_bench: failed: " << step << "\n";
            return false;
        }
    }
    return true;
}

// Runs the event loop until `done` holds; a short timer wakes the check when
// nothing else happens. A job that never ends is a fault worth seeing, not a figure.
template <typename Done> void waitFor(Done done, const char* what)
{
    QTimer wake;
    wake.start(5);
    QElapsedTimer patience;
    patience.start();
    while (!done()) {
        if (patience.elapsed() > 600'000) {
            QTextStream(stderr) << "whole_shop_bench: gave up waiting for " << what << "\n";
            std::exit(2);
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// What the kernel counted as sent from UDP sockets in this network namespace:
// the tool's or the script's datagrams and the shop's answers, nothing else.
qint64 udpDatagramsSent()
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QList<QByteArray> names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("Udp: "))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype at = names.indexOf("OutDatagrams");
        return at > 0 && at < fields.size() ? fields[at].toLongLong() : -1;
    }
    return -1;
}

// Acts on the next dialog of type D once it is up and active, as a user would.
template <typename D, typename Act> void onNextDialog(Act act)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || QApplication::activeWindow() != dialog)
            return;
        poll->stop();
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}

// The list as a technician waits for it: every checker with its type, nothing
// running, the window active again.
bool listShown(TForm1& form, int count)
{
    if (!form.isActiveWindow() || QApplication::activeModalWidget() || !bPobierzIP(form)->isEnabled() ||
        !lvIP(form)->isEnabled() || lvIP(form)->topLevelItemCount() != count)
        return false;
    for (int row = 0; row < count; ++row) {
        if (lvIP(form)->topLevelItem(row)->text(CheckerList::TypeColumn).isEmpty())
            return false;
    }
    return true;
}

void toolJob(TForm1& form, int count, const QString& firstAddress)
{
    bPobierzIP(form)->click();
    onNextDialog<TForm5>([firstAddress](TForm5* dialog) {
        dialog->IPPoczatkowe->setIPString(firstAddress);
        dialog->bZapisz->click();
    });
    onNextDialog<NumberingPreview>([](NumberingPreview* preview) { preview->accept(); });
    Button2(form)->click();
    waitFor([&] { return listShown(form, count); }, "the list after the numbering");
    onNextDialog<TForm2>([](TForm2* dialog) {
        dialog->mIPSerw->setIPString(QString::fromLatin1(kServer));
        dialog->mSubnet->setIPString(QString::fromLatin1(kMask));
        dialog->mRIP->setIPString(QString::fromLatin1(kRouter));
        dialog->Button1->click();
    });
    bUstawWsz(form)->click();
    waitFor([&] { return listShown(form, count); }, "the list after the save");
}

// The same job's exchanges and waits, as the window makes them.
void scriptJob(PlainScript& script, const EngineSettings& timing, const QByteArray& subnet)
{
    const QList<PlainScript::Checker> found = script.refresh(timing.discoveryWaitMs);
    int host = 2;
    for (const PlainScript::Checker& checker : found)
        script.assign(checker.mac, subnet + '.' + QByteArray::number(host++));
    // The numbering dialog's refresh, then the window's own when it is active again.
    script.refresh(timing.discoveryWaitMs);
    const QList<PlainScript::Checker> numbered = script.refresh(timing.discoveryWaitMs);
    for (const PlainScript::Checker& checker : numbered)
        script.writeProfile(checker.ip, kServer, kMask, kRouter);
    script.quiet(timing.saveSettleWaitMs);
    script.refresh(timing.discoveryWaitMs);
}

struct Side {
    QList<double> wall;
    QList<double> cpu;
    QList<double> mainThreadCpu;
    QList<double> cpuPerExchange; // microseconds per answer the shop sent
    qint64 sent = 0;              // datagrams, in the last job
    ShopThread::Counts received;
};

QString figures(const QList<double>& values, int decimals)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'f', decimals);
    return texts.join(QStringLiteral(", "));
}
} // namespace

int main(int argc, char* argv[])
{
    QTextStream out(stdout);
    if (!enterPrivateLan(out))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (bus) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        // Qt joins the accessibility bus only once it runs; on a desktop it
        // does, in a bare D-Bus session it is started by asking for it.
        if (std::system("dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress >/dev/null") != 0)
            out << "the accessibility bus did not start (is at-spi2-core installed?)\n";
    }
    QApplication app(argc, argv);
    // Qt asks the system's proxy settings, in a thread of its own, whenever a
    // socket is bound to an address off loopback, and the shop binds two for
    // every checker that moves. That thread's time would count as the tool's.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const int count = std::clamp(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 253, 1, 253);
    const int rounds = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 3;

    ShopThread shopThread(sim::plainShop(count, QStringLiteral("10.213.8.2")),
                          QStringLiteral("10.213.8.255"));
    QString error;
    const ShopThread::Shop shop = shopThread.waitStarted(&error);
    if (shop.broadcast.isEmpty()) {
        out << "the simulated shop did not start: " << error << "\n";
        return 1;
    }
    EngineSettings settings = settingsFor(shop);
    // The limited broadcast has no way out of a namespace with nothing but loopback.
    settings.broadcastOnEveryInterface = false;
    settings.thisComputersAddresses = QStringList{QStringLiteral("10.213.8.1"), QStringLiteral("10.213.9.1")};
    // The backups each job saves before it writes, kept apart from the user's own.
    const QTemporaryDir backups;
    settings.backupFolder = backups.path();

    TForm1 form(settings);
    form.show();
    form.activateWindow();
    // The first activation's refresh, before anything is timed.
    waitFor([&] { return listShown(form, count); }, "the first list");
    if (!bus)
        QAccessible::setActive(true);
    out << "accessibility: "
        << (bus ? (QAccessible::isActive() ? "the AT-SPI bridge on the session bus"
                                           : "asked for, but no AT-SPI bridge came up")
                : "no D-Bus session: on in the process only, no bridge")
        << " (platform " << QGuiApplication::platformName() << ")"
        << "\n";
    out.flush();

    PlainScript script(shop);
    Side tool, plain;
    QList<double> ratios, cpuRatios;
    int subnet = 1;
    const auto timed = [&](Side& side, auto job) {
        const ShopThread::Counts before = shopThread.received();
        const qint64 sent0 = udpDatagramsSent();
        const double shopCpu0 = shopThread.cpuSeconds();
        const double cpu0 = processCpuSeconds();
        const double mainCpu0 = threadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        job();
        const double ms = elapsedMs(wall);
        side.wall << ms;
        // Everything this process spent but the shop's thread: the window's
        // thread and whatever threads Qt runs for it (the accessibility bus).
        side.cpu << ((processCpuSeconds() - cpu0) - (shopThread.cpuSeconds() - shopCpu0)) * 1000;
        side.mainThreadCpu << (threadCpuSeconds() - mainCpu0) * 1000;
        side.received = shopThread.receivedWhenQuiet() - before;
        side.cpuPerExchange << side.cpu.last() * 1000 / std::max(1, side.received.answers);
        side.sent = udpDatagramsSent() - sent0 - side.received.answers;
        return ms;
    };
    for (int round = 0; round < rounds; ++round) {
        const QByteArray toolSubnet = kSubnets[subnet];
        subnet = 1 - subnet;
        const double toolMs =
            timed(tool, [&] { toolJob(form, count, QString::fromLatin1(toolSubnet + ".2")); });
        const QByteArray scriptSubnet = kSubnets[subnet];
        subnet = 1 - subnet;
        const double scriptMs = timed(plain, [&] { scriptJob(script, settings, scriptSubnet); });
        ratios << toolMs / scriptMs;
        cpuRatios << tool.cpuPerExchange.last() / plain.cpuPerExchange.last();
        out << "round " << round + 1 << ": tool " << QString::number(toolMs / 1000, 'f', 2) << " s (CPU "
            << QString::number(tool.cpu.last() / toolMs * 100, 'f', 1) << " %), script "
            << QString::number(scriptMs / 1000, 'f', 2) << " s (CPU "
            << QString::number(plain.cpu.last() / scriptMs * 100, 'f', 1) << " %), ratio "
            << QString::number(toolMs / scriptMs, 'f', 3) << "\n";
        out.flush();
    }
    const auto sent = [](const Side& side) {
        return QStringLiteral("%1 datagrams, %2 of them checker frames; the shop answered %3")
            .arg(side.sent)
            .arg(side.received.checkerFrames)
            .arg(side.received.answers);
    };
    out << "checkers: " << count << "; sent in one job, as the kernel counted them:\n"
        << "  tool   " << sent(tool) << "\n"
        << "  script " << sent(plain) << "\n"
        << "wall: tool " << figures(tool.wall, 0) << " ms; script " << figures(plain.wall, 0) << " ms\n"
        << "median: tool " << QString::number(median(tool.wall) / 1000, 'f', 2) << " s, script "
        << QString::number(median(plain.wall) / 1000, 'f', 2) << " s, ratio "
        << QString::number(median(ratios), 'f', 3) << " (target 1.10)\n"
        << "tool CPU: " << QString::number(median(tool.cpu), 'f', 0) << " ms, "
        << QString::number(median(tool.cpu) / median(tool.wall) * 100, 'f', 1)
        << " % of wall (target 10 %), of which the window's own thread "
        << QString::number(median(tool.mainThreadCpu), 'f', 0)
        << " ms and Qt's other threads (X events, the accessibility bus) the rest;"
        << " script CPU: " << QString::number(median(plain.cpu), 'f', 0) << " ms, "
        << QString::number(median(plain.cpu) / median(plain.wall) * 100, 'f', 1) << " %\n"
        << "CPU per exchange: tool " << QString::number(median(tool.cpuPerExchange), 'f', 1) << " µs, script "
        << QString::number(median(plain.cpuPerExchange), 'f', 1) << " µs, the tool's over the script's "
        << QString::number(median(cpuRatios), 'f', 2) << " (median of the rounds)\n";
    return 0;
}
