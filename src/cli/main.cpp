// checkerconf-cli: the same core as the window, for scripts and terminals.
#include "Cli.h"
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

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

// The report lays its text out on paper with Qt's GUI part; every other
// command goes without it. Where the environment names no platform, a report
// needs no display: on Linux there may be none (Windows always has its own).
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "report") != 0)
        return std::make_unique<QCoreApplication>(argc, argv);
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    return std::make_unique<QGuiApplication>(argc, argv);
}
} // namespace

int main(int argc, char* argv[])
{
    [[maybe_unused]] const Utf8Console console;
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    commandline::installPolishTranslations(*app);
    QCoreApplication::setApplicationName(QStringLiteral("checkerconf-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    cli::Environment environment;
    environment.progress = standardErrorIsTerminal();
    return cli::runCli(app->arguments().mid(1), out, err, environment);
}
