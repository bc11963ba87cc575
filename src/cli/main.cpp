// checkerconf-cli: the same core as the window, for scripts and terminals.
#include "Cli.h"
#include "app/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
// Progress is for a person watching, not for a file or a pipe.
bool standardErrorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    commandline::installPolishTranslations(app);
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    cli::Environment environment;
    environment.progress = standardErrorIsTerminal();
    return cli::runCli(app.arguments().mid(1), out, err, environment);
}
