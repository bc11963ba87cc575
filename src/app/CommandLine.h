#pragma once

class QCommandLineParser;
class QCoreApplication;

// What every front end's command line shares.
namespace commandline {

// Qt's own texts (the boxes' buttons, the parser's help) in Polish, where the
// system has Qt's Polish catalogue; English otherwise.
void installPolishTranslations(QCoreApplication& app);

// -h/--help and -v/--version with Polish descriptions (Qt's catalogue has none
// for them); handleHelpAndVersion prints and ends the program when one is given.
void addHelpAndVersion(QCommandLineParser& parser);
void handleHelpAndVersion(QCommandLineParser& parser);

} // namespace commandline
