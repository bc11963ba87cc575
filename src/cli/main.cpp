// checkerconf-cli: the same core as the window, for scripts and terminals.
#include "Cli.h"
#include "app/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    commandline::installPolishTranslations(app);
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    cli::Environment environment;
    environment.progress = isatty(fileno(stderr)) != 0;
    return cli::runCli(app.arguments().mid(1), out, err, environment);
}
