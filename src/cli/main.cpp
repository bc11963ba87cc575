// checkerconf-cli: the same core as the window, for scripts and terminals.
#include "Cli.h"
#include "app/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_WIN
// The texts go out as UTF-8, as on Linux; a Windows console shows them in its
// own code page (852 in Poland) unless told otherwise while the program runs.
struct Utf8Console {
    const UINT previous = GetConsoleOutputCP();
    Utf8Console() { SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() { SetConsoleOutputCP(previous); }
};
#else
struct Utf8Console {};
#endif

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
    [[maybe_unused]] const Utf8Console console;
    QCoreApplication app(argc, argv);
    commandline::installPolishTranslations(app);
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    cli::Environment environment;
    environment.progress = standardErrorIsTerminal();
    return cli::runCli(app.arguments().mid(1), out, err, environment);
}
