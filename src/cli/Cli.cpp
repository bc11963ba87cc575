/*
 * Runs one command line from its words to its exit code. runCli() answers general help and version
 * itself, finds the command by name, and builds a parser from the common options plus those the
 * command's flags call for. Once options and argument counts pass, a command that uses the LAN
 * gets its settings, perhaps a simulated shop, and a started engine with the passwords. Only then
 * does the command run; afterwards the backup is told, the simulated shop saved and the code
 * settled. Refusals before the run go to `err` with kExitUsage.
 */
#include "Cli.h"

#include "ApplyCommand.h"
#include "Command.h"
#include "ConfigureCommand.h"
#include "DetectCommand.h"
#include "Help.h"
#include "NoteCommand.h"
#include "NumberCommand.h"
#include "RepairCommand.h"
#include "ReportCommand.h"
#include "RestartCommand.h"
#include "RestoreCommand.h"
#include "ScanCommand.h"
#include "SetIpCommand.h"
#include "app/LanOptions.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QCommandLineParser>

#include <algorithm>

namespace cli {

namespace {

// In the order the general help lists them.
const QList<const Command*>& commands()
{
    // Built on the first call and kept until the program ends, so the pointers in the list stay
    // valid. A new command must also be put in the list, or neither the help nor the lookup finds
    // it.
    static const ScanCommand scan;
    static const SetIpCommand setIp;
    static const NumberCommand number;
    static const ConfigureCommand configure;
    static const RepairCommand repair;
    static const RestartCommand restart;
    static const RestoreCommand restore;
    static const ApplyCommand apply;
    static const ReportCommand report;
    static const DetectCommand detect;
    static const NoteCommand note;
    static const QList<const Command*> list{&scan,    &setIp, &number, &configure, &repair, &restart,
                                            &restore, &apply, &report, &note,      &detect};
    return list;
}

// The option as the user typed it: "--bogus", "-x", "--all=1".
QString typedOption(const QStringList& arguments, const QString& name)
{
    // The parser reports names without dashes, so each word is stripped of its dashes and value
    // before comparing. For the name "bogus", the word "--bogus=1" gives "--bogus".
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    // Reached when no whole word matches, as with letters run together: "-xy" with an unknown "y"
    // gives "-y".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What the parser refused, in the user's words.
QString parseFailure(const QCommandLineParser& parser, const QStringList& arguments)
{
    // The order matters: an unknown option is ruled out first, so the later guesses concern known
    // ones only.
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("Nieznana opcja: %1")
            .arg(typedOption(arguments, parser.unknownOptionNames().constFirst()));
    // A valued option takes the next word whatever it is, so only the last word can lack its value.
    const QString last = arguments.value(arguments.size() - 1);
    // "apply shop.json --backup-dir" ends in an option without its value and is reported here. A
    // last word with "=" did bring a value and is left to the loop below.
    if (last.startsWith(QLatin1Char('-')) && !last.contains(QLatin1Char('=')))
        return QStringLiteral("Brak wartości opcji %1").arg(last);
    // What is left: a value given to an option that takes none.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1Char('-')) && argument.contains(QLatin1Char('=')))
            return QStringLiteral("Opcja %1 nie przyjmuje wartości")
                .arg(argument.section(QLatin1Char('='), 0, 0));
    }
    return parser.errorText();
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Environment& environment)
{
    // value(0) gives an empty text for an empty list, which the test for a missing command below
    // catches.
    const QString first = arguments.value(0);
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        out << generalHelp(commands()) << Qt::flush;
        return 0;
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        out << kProgram << ' ' << QStringLiteral(CHECKERCONF_VERSION) << Qt::endl;
        return 0;
    }
    if (first.isEmpty() || first.startsWith(QLatin1Char('-'))) {
        err << QStringLiteral("Najpierw podaj polecenie. Pomoc: %1 --help").arg(kProgram) << Qt::endl;
        return kExitUsage;
    }
    const auto found = std::find_if(commands().begin(), commands().end(),
                                    [&](const Command* c) { return c->name == first; });
    if (found == commands().end()) {
        err << QStringLiteral("Nieznane polecenie: %1").arg(first) << Qt::endl;
        return kExitUsage;
    }
    const Command* command = *found;

    QCommandLineParser parser;
    parser.setApplicationDescription(commandDescription(*command));
    // Made for every command, since saveSimulation() is called on it at the end even when the LAN
    // is not used.
    LanOptions lan;
    parser.addOptions(commonOptions() + command->options);
    // The options depend on the command, so they are added before parsing; --reset given to a
    // command without the LAN is then refused as unknown.
    if (command->usesLan) {
        lan.addTo(parser);
        parser.addOption(passwordFileOption());
        parser.addOption(QCommandLineOption(
            QStringLiteral("reset"), QStringLiteral("Z --simulate: sklep demonstracyjny od nowa, bez zmian "
                                                    "z poprzednich uruchomień.")));
    }
    if (command->writes)
        parser.addOption(backupDirOption());
    for (const Argument& argument : command->arguments)
        parser.addPositionalArgument(argument.name, argument.description);
    // parse() takes the first word for the program's name and skips it, so one is put in front.
    if (!parser.parse(QStringList{kProgram} + arguments)) {
        err << parseFailure(parser, arguments) << Qt::endl;
        return kExitUsage;
    }
    // Comes before the argument counts, so "apply --help" works without a file.
    if (parser.isSet(QStringLiteral("help"))) {
        out << helpWithUsage(parser, command->synopsis) << Qt::flush;
        return 0;
    }
    if (parser.isSet(QStringLiteral("json")) && parser.isSet(QStringLiteral("csv"))) {
        err << QStringLiteral("--json i --csv wykluczają się") << Qt::endl;
        return kExitUsage;
    }
    // An empty folder would be taken for none given, and the backups would go elsewhere.
    if (command->writes && parser.isSet(QStringLiteral("backup-dir")) &&
        parser.value(QStringLiteral("backup-dir")).isEmpty()) {
        err << QStringLiteral("Brak wartości opcji --backup-dir") << Qt::endl;
        return kExitUsage;
    }
    // The first positional word is the command itself: "apply shop.json" leaves just "shop.json".
    const QStringList given = parser.positionalArguments().mid(1);
    // The number given is also the index of the first missing argument, which the message names.
    if (given.size() < command->leastArguments) {
        err << QStringLiteral("Brak argumentu %1. Użycie: %2 %3")
                   .arg(command->arguments[given.size()].name, kProgram, command->synopsis)
            << Qt::endl;
        return kExitUsage;
    }
    // The entry at mostArguments is the first one too many: "apply a.json b.json" allows one, so
    // b.json at index 1 is named.
    if (given.size() > command->mostArguments) {
        err << QStringLiteral("Nadmiarowy argument: %1. Użycie: %2 %3")
                   .arg(given[command->mostArguments], kProgram, command->synopsis)
            << Qt::endl;
        return kExitUsage;
    }

    Context context(out, err, environment, parser, *command,
                    environment.progress && !parser.isSet(QStringLiteral("quiet")));
    // The parent for the simulated shop. It lasts until runCli returns, so the shop is still there
    // for the command and for saveSimulation().
    QObject simulationOwner;
    if (command->usesLan) {
        QString error;
        // The demo shop of the command line lives on between runs, so that a
        // job and its restore can be tried one after the other.
        lan.keepSimulationIn(LanOptions::demoShopStatePath(), parser.isSet(QStringLiteral("reset")));
        if (parser.isSet(QStringLiteral("reset")) && !parser.isSet(QStringLiteral("simulate"))) {
            err << QStringLiteral("--reset działa tylko z --simulate") << Qt::endl;
            return kExitUsage;
        }
        // The options are read first, because they decide whether a shop is started; if reading
        // fails, startSimulation() is not called and `error` keeps the first message.
        if (!lan.read(parser, &error) || !lan.startSimulation(&simulationOwner, &error)) {
            err << error << Qt::endl;
            return kExitUsage;
        }
        const std::optional<QStringList> passwords = runPasswords(parser, &error);
        if (!passwords) {
            err << error << Qt::endl;
            return kExitUsage;
        }
        // Comes after startSimulation(), which may have pointed the LAN settings at the shop.
        // Settings from the environment replace them whole. The passwords follow because they need
        // the engine.
        context.startEngine(environment.settings ? *environment.settings : lan.settings());
        for (const QString& password : *passwords)
            context.engine().AddModulePassword(password);
    }
    // A nonzero code from the command is kept; only a zero can still become kAccessDenied below.
    int code = command->run(context);
    if (command->writes)
        context.reporter().tellBackup();
    // A shop that could not be saved is only reported; the exit code stays as it was.
    if (QString error; !lan.saveSimulation(&error))
        context.reporter().showMessage(error);
    // A module that refused every password given makes the run fail, whatever
    // the command did with the others: a script must notice it.
    if (code == 0 && command->usesLan && command->deniedLoginFails && !context.reporter().terminated() &&
        !context.engine().ModulesDenyingPassword().isEmpty())
        code = tibbo::kAccessDenied;
    out.flush();
    err.flush();
    return code;
}

} // namespace cli
