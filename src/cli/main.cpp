// checkerconf-cli: the same core as the window, for scripts and terminals.
#include "CliReporter.h"
#include "app/CommandLine.h"
#include "app/LanOptions.h"
#include "comm/Engine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace {
enum ExitCode { Ok = 0, SocketFailure = 1, Usage = 2 };
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    commandline::installPolishTranslations(app);
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHECKERCONF_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Wyszukuje sprawdzarki cen w sieci LAN i wypisuje ich listę.\n\n"
                       "Polecenia:\n  list   wyszukaj i wypisz sprawdzarki (domyślne)"));
    commandline::addHelpAndVersion(parser);
    parser.addPositionalArgument(QStringLiteral("polecenie"), QStringLiteral("list"),
                                 QStringLiteral("[list]"));
    LanOptions lan;
    lan.addTo(parser);
    parser.process(app);
    commandline::handleHelpAndVersion(parser);

    const QStringList args = parser.positionalArguments();
    if (args.size() > 1 || (args.size() == 1 && args[0] != QLatin1String("list"))) {
        err << QStringLiteral("Nieznane polecenie: ") << args.join(QChar(u' ')) << Qt::endl;
        return Usage;
    }
    QString error;
    if (!lan.read(parser, &error) || !lan.startSimulation(&app, &error)) {
        err << error << Qt::endl;
        return Usage;
    }

    CliReporter reporter(out, err);
    Engine engine(reporter, lan.settings());
    engine.RunDiscoveryCycle();
    if (reporter.terminated())
        return SocketFailure;
    reporter.printTable(engine.Devices);
    return Ok;
}
