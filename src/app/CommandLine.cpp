/*
 * Installs Qt's Polish texts and defines the help and version options; the parser must have parsed
 * the arguments before handleHelpAndVersion is called.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace commandline {

void installPolishTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    // load returns false when no catalogue is found, and the unused translator is then deleted.
    if (translator->load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void addHelpAndVersion(QCommandLineParser& parser)
{
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Wyświetla tę pomoc.")});
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Wyświetla wersję programu.")});
}

void handleHelpAndVersion(QCommandLineParser& parser)
{
    // showHelp ends the process, so with both options given the version is not printed.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

} // namespace commandline
