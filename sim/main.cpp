// checker-sim: a shop of simulated price checkers on this machine, for trying
// the tool without hardware.

#include "sim/Scenario.h"
#include "sim/SimulatedLan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Limits --count; the size of a scenario is not checked against it here.
constexpr int kLargestShop = 1000;
constexpr quint16 kRealModulePort = 65535;
constexpr quint16 kRealCheckerPort = 1001;
// Port 1001 needs root, so on loopback the checkers listen a thousand higher.
constexpr quint16 kLoopbackCheckerPort = 11001;

// Created on first use and shared by everything that prints to stdout. Callers end their lines
// with Qt::endl, which flushes, so entries appear at once even when the output goes to a pipe.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void failWith(const QString& message)
{
    QTextStream(stderr) << "checker-sim: " << message << Qt::endl;
    // std::exit does not destroy main's local objects, so this suits failures found before the
    // event loop runs.
    std::exit(2);
}

#ifdef Q_OS_UNIX
// The handler writes to end 0 and the notifier watches end 1. They are global because a signal
// handler receives nothing but the signal number.
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // write is one of the calls POSIX allows inside a signal handler. The handler has no way to
    // deal with a failed write, so the result is dropped.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// Qt may not be called from a signal handler; the handler only wakes the
// event loop, which then quits in its own time.
void quitOnTerminationSignals(QCoreApplication& app)
{
    // Without the socket pair no handler is installed, and both signals keep their default action
    // of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    // Set up before the handlers, so a signal that comes before app.exec leaves its byte waiting
    // and the loop quits as soon as it runs. The byte need not be read, as the first one already
    // ends the loop.
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
#else
void quitOnTerminationSignals(QCoreApplication&) {}
#endif

quint16 portOption(const QCommandLineParser& parser, const QString& name, quint16 fallback)
{
    if (!parser.isSet(name))
        return fallback;
    // toUInt returns 0 for text that is not a number, and 0 is a valid port here, so ok has to be
    // tested. The range test comes before the cast, which would turn 70000 into 4464.
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    if (!ok || port > 65535)
        failWith(QStringLiteral("--%1 needs a port number from 0 to 65535").arg(name));
    return static_cast<quint16>(port);
}

QList<sim::CheckerConfig> chosenShop(const QCommandLineParser& parser)
{
    // Each option given adds 1: --count 5 with --demo makes 2 and is refused, while none at all
    // makes 0 and ends in the demo shop below.
    if (int(parser.isSet("count")) + int(parser.isSet("demo")) + int(parser.isSet("scenario")) > 1)
        failWith(QStringLiteral("give one of --count, --demo and --scenario"));
    const QString first = parser.value("first-address");
    if (QHostAddress(first).protocol() != QAbstractSocket::IPv4Protocol)
        failWith(QStringLiteral("--first-address needs an IPv4 address"));
    if (parser.isSet("scenario")) {
        QString error;
        const QList<sim::CheckerConfig> shop = sim::loadScenario(parser.value("scenario"), &error);
        // An empty shop is treated as a failure, with error as the reason printed.
        if (shop.isEmpty())
            failWith(error);
        return shop;
    }
    if (parser.isSet("count")) {
        bool ok = false;
        const int count = parser.value("count").toInt(&ok);
        if (!ok || count < 1 || count > kLargestShop)
            failWith(QStringLiteral("--count needs a number from 1 to %1").arg(kLargestShop));
        return sim::plainShop(count, first);
    }
    return sim::demoShop(first);
}

QString describe(const sim::SimulatedLan& lan, const sim::SimulatedChecker& checker)
{
    QStringList traits;
    if (checker.type() == '2')
        traits << (checker.threeLineMode() ? QStringLiteral("mode-capable, three-line mode")
                                           : QStringLiteral("mode-capable, two-line mode"));
    else if (checker.type() == '1')
        traits << QStringLiteral("two-line");
    else
        traits << QStringLiteral("type %1").arg(QLatin1Char(checker.type()));
    if (checker.settingsError())
        traits << QStringLiteral("erroneous settings");
    if (checker.faults().silent)
        traits << QStringLiteral("silent");
    if (checker.faults().silentOnFrames)
        traits << QStringLiteral("silent on frames");
    if (!checker.faults().answerRules.isEmpty())
        traits << QStringLiteral("answer rules");
    if (checker.faults().answerDelayMs > 0)
        traits << QStringLiteral("answers %1 ms late").arg(checker.faults().answerDelayMs);
    if (checker.faults().malformedTypeAnswer)
        traits << QStringLiteral("malformed type answer");
    // Meaningful only after start: on a LAN that is not running, isReachable is false for every
    // checker and each line would say UNREACHABLE.
    if (!lan.isReachable(&checker))
        traits << QStringLiteral("UNREACHABLE");
    return QStringLiteral("  %1  %2  %3")
        .arg(checker.mac(), -20)
        .arg(checker.ip(), -15)
        .arg(traits.join(", "));
}

void printIntroduction(const sim::SimulatedLan& lan)
{
    // The ports come from the LAN, not from the options, so a port given as 0 shows here as the
    // number that was bound. This too requires a started LAN.
    out() << lan.checkers().size() << " simulated checkers, broadcast " << lan.broadcastAddress()
          << ", module port " << lan.modulePort() << ", checker port " << lan.checkerPort() << Qt::endl;
    for (const sim::SimulatedChecker* checker : lan.checkers())
        out() << describe(lan, *checker) << Qt::endl;
    // The local checker port is given as 0 so that the tool takes any free one and does not
    // compete for a fixed port on the same machine.
    out() << "Point the tool at them with:" << Qt::endl
          << "  checkerconf --broadcast " << lan.broadcastAddress() << " --module-port " << lan.modulePort()
          << " --checker-port " << lan.checkerPort() << " --local-checker-port 0" << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    // Declared before lan, so it is destroyed after it; the LAN's timers and sockets depend on a
    // living application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("checker-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHECKER_SIM_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulated price checkers on this machine, answering the tool over UDP.\n"
                       "Every checker has its own address; on loopback no set-up is needed."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"count", "A plain shop of <n> two-line checkers.", "n"},
        {"demo", "A mixed shop for demonstrations (the default)."},
        {"scenario", "The shop described in the JSON <file>.", "file"},
        {"first-address", "Where --count and --demo place the first checker.", "address", "127.0.0.2"},
        {"broadcast", "The broadcast address the checkers listen to.", "address", "127.255.255.255"},
        {"module-port", "The modules' command port (0: any free port).", "port",
         QString::number(kRealModulePort)},
        {"checker-port", "The checkers' frame port (0: any free port); 11001 on loopback, else 1001.",
         "port"},
        {"quiet", "Do not print the datagrams."},
    });
    parser.process(app);

    const QList<sim::CheckerConfig> shop = chosenShop(parser);
    const QString broadcast = parser.value("broadcast");
    const bool onLoopback = QHostAddress(broadcast).isLoopback();
    const quint16 modulePort = portOption(parser, "module-port", kRealModulePort);
    const quint16 checkerPort =
        portOption(parser, "checker-port", onLoopback ? kLoopbackCheckerPort : kRealCheckerPort);

    sim::SimulatedLan lan;
    lan.setLogKept(false);
    for (const sim::CheckerConfig& config : shop)
        lan.addChecker(config);
    // Both signals are connected before start, because start already emits notes about addresses
    // it cannot bind.
    QObject::connect(&lan, &sim::SimulatedLan::noted,
                     [](const QString& text) { out() << "# " << text << Qt::endl; });
    if (!parser.isSet("quiet")) {
        QObject::connect(&lan, &sim::SimulatedLan::logged,
                         [](const sim::LogEntry& entry) { out() << entry.line() << Qt::endl; });
    }
    QString error;
    if (!lan.start(broadcast, modulePort, checkerPort, &error))
        failWith(error);
    printIntroduction(lan);

    quitOnTerminationSignals(app);
    const int status = app.exec();
    // Reached once quit has ended the event loop; the sockets are closed while app still exists.
    lan.stop();
    return status;
}
