#pragma once

#include "Cli.h"
#include "CliReporter.h"
#include "comm/ScanResult.h"
#include "report/Output.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Engine;

namespace cli {

// The commands print the records every front end shares.
using namespace report;

// The name the program is installed under, as its help and messages give it.
inline const QString kProgram = QStringLiteral("checkerconf-cli");

// The options every command takes besides its own.
QList<QCommandLineOption> commonOptions();

class Context;
class Command;

// The columns of a command's records: its own, and for a command that writes,
// the backup its job saved.
QList<Column> recordColumns(const Command& command);

// A positional argument, as the command's help names and describes it.
struct Argument {
    QString name;
    QString description;
};

// A subcommand: its help, its arguments and options, its records, and what runs it.
class Command {
public:
    virtual ~Command() = default;

    // Runs the parsed command; returns the program's exit code.
    virtual int run(Context& context) const = 0;

    QString name;
    QString synopsis; // what follows the program's name in its usage line
    QString summary;  // its line in the general help
    QString description;
    QList<Argument> arguments;
    int leastArguments = 0;
    int mostArguments = 0;
    QList<QCommandLineOption> options;
    bool usesLan = true;
    QList<Column> columns;  // of its records, in the order CSV gives them
    bool perChecker = true; // one record per checker; otherwise a single one
    bool writes = false;    // changes settings: keeps a backup first, and takes --backup-dir
    // What its help says of its records, where they are not the usual ones.
    QString recordsIntroduction;
    // A module that refused every password makes the run fail, whatever the
    // command did; a command that judges each checker itself says so in its code.
    bool deniedLoginFails = true;
};

// One run of a parsed command: its words, its streams, the engine, and what
// every handler needs to answer in the same way.
class Context {
public:
    Context(QTextStream& out, QTextStream& err, const Environment& environment,
            const QCommandLineParser& parser, const Command& command, bool progress);
    ~Context();

    void startEngine(EngineSettings settings);

    Engine& engine() { return *m_engine; }
    CliReporter& reporter() { return m_reporter; }
    QTextStream& out() { return m_out; }
    const Environment& environment() const { return m_environment; }
    Format format() const { return m_format; }
    // The positional arguments after the command's name.
    const QStringList& arguments() const { return m_arguments; }
    bool isSet(const char* option) const;
    // --dry-run, of the commands that have it.
    bool dryRun() const { return isSet("dry-run"); }
    std::optional<QString> valueOf(const char* option) const;

    // The words were wrong: the text on standard error, and the usage code.
    int usage(const QString& text);
    // The work failed: the text as the core's messages go, and `code`.
    int failure(const QString& text, int code);
    // The search found no checker: what to look at, on standard error.
    void hintNoChecker();
    // The failure of a command that needs at least one checker, with that hint.
    int noCheckerFound();
    // A socket that failed ends the program; every command ends with the code of an unsent command.
    int ended() const;
    // `code`, unless a socket failure ended the work meanwhile.
    int outcomeOf(int code) const;
    // A complete search; false when it ended the work.
    bool discover();
    QList<CheckerRecord> checkers() const;
    void print(const QList<Record>& records);
    // The first line of --new-password-file's file. Nothing, with `refusal`
    // empty, when no file is given; with `refusal` set when it cannot be used.
    std::optional<QString> newPassword(QString* refusal) const;
    // Neither or both of ADRES and --all: what is wrong, in the user's words.
    std::optional<QString> oneOrAllRefusal() const;
    // A checker given `address` would drop out of this computer's reach: the
    // core's warning and how to insist. Nothing when it stays, or with --force.
    std::optional<QString> outsideNetworksRefusal(const QString& address) const;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    const Environment& m_environment;
    const QCommandLineParser& m_parser;
    const Command& m_command;
    QStringList m_arguments;
    CliReporter m_reporter;
    Format m_format = Format::Table;
    std::unique_ptr<Engine> m_engine;
};

// The --all of the commands that take ADRES or --all.
QCommandLineOption allOption();
// The --force of the commands that can be made to do what they refuse by default.
QCommandLineOption forceOption(const QString& description);
// The --dry-run of the commands that change settings.
QCommandLineOption dryRunOption();

// --backup-dir, which every command that changes settings takes.
QCommandLineOption backupDirOption();

// --password-file, which every command that talks to the modules takes.
QCommandLineOption passwordFileOption();

// The module passwords of the run: the lines of --password-file's file, else
// the environment's CHECKERCONF_PASSWORD, else none. Nothing,
// with `refusal` set, when the file cannot be read or a module could not use it.
std::optional<QStringList> runPasswords(const QCommandLineParser& parser, QString* refusal);

QString badAddress(const QString& text);

} // namespace cli
