#include "Cli.h"

#include "Command.h"
#include "ConfigureCommand.h"
#include "DetectCommand.h"
#include "NumberCommand.h"
#include "Records.h"
#include "RepairCommand.h"
#include "RestartCommand.h"
#include "ScanCommand.h"
#include "SetIpCommand.h"
#include "app/LanOptions.h"

#include <QCommandLineParser>

#include <algorithm>

namespace cli {

namespace {

// In the order the general help lists them.
const QList<const Command*>& commands()
{
    static const ScanCommand scan;
    static const SetIpCommand setIp;
    static const NumberCommand number;
    static const ConfigureCommand configure;
    static const RepairCommand repair;
    static const RestartCommand restart;
    static const DetectCommand detect;
    static const QList<const Command*> list{&scan, &setIp, &number, &configure, &repair, &restart, &detect};
    return list;
}

// Qt prints a description as it is given: broken here into lines a terminal
// holds. `text` follows `label`, and each further line starts under its first.
QString labelled(const QString& label, const QString& text)
{
    const qsizetype width = 79 - label.size();
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    return label + lines.join(QLatin1Char('\n') + QString(label.size(), QLatin1Char(' ')));
}

QString wrapped(const QString& text)
{
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString& paragraph : paragraphs)
        paragraph = labelled(QString(), paragraph);
    return paragraphs.join(QLatin1Char('\n'));
}

// The records a command prints, for its help: what --json and --csv give.
QString recordsHelp(const Command& command)
{
    const QString introduction =
        command.perChecker
            ? QStringLiteral("Z --json: tablica JSON, jeden obiekt na każdą sprawdzarkę, której "
                             "polecenie dotyczyło, z kluczami:")
            : QStringLiteral("Z --json: tablica JSON z jednym obiektem o kluczach:");
    QString text = wrapped(introduction) + QLatin1Char('\n');
    for (const Column& column : command.columns)
        text += labelled(QStringLiteral("  %1 ").arg(column.key.leftJustified(11)), column.description) +
                QLatin1Char('\n');
    return text + wrapped(QStringLiteral("Z --csv: te same klucze w tej kolejności jako nagłówek, potem "
                                         "wiersz na obiekt."));
}

// The parser's own usage line names the program as it was started; ours names it as it is installed.
QString helpWithUsage(const QCommandLineParser& parser, const QString& synopsis)
{
    const QString text = parser.helpText();
    return QStringLiteral("Użycie: %1 %2 [opcje]\n").arg(kProgram, synopsis) +
           text.mid(text.indexOf('\n') + 1);
}

QString generalHelp(const QList<const Command*>& commands)
{
    QString description = wrapped(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen z terminala lub "
                                                 "skryptu, tymi samymi funkcjami co okno programu.")) +
                          QStringLiteral("\n\nPolecenia:\n");
    for (const Command* command : commands)
        description += QStringLiteral("  %1%2\n").arg(command->synopsis.leftJustified(24), command->summary);
    description +=
        QLatin1Char('\n') +
        wrapped(QStringLiteral("Każde polecenie wypisuje tabelę, a z --json lub --csv jeden rekord na "
                               "sprawdzarkę: adres, MAC (także szesnastkowo), wynik jako stały klucz "
                               "angielski, komunikat po polsku i wartości zapisane lub odczytane.\n"
                               "Wyniki (outcome): %1\n"
                               "MAC: 0.36.119.10.10.20, 00:24:77:0A:0A:14 albo 00-24-77-0A-0A-14.\n"
                               "Kody wyjścia: 0 sukces; 1–5 kod błędu urządzenia przy pierwszym "
                               "niepowodzeniu; 64 błędne użycie; 69 detect nie wykrył ustawień.\n"
                               "Opcje i rekordy polecenia: %2 POLECENIE --help")
                    .arg(kOutcomeKeys, kProgram));
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addOption(commonOptions().constFirst());
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Wyświetla wersję programu.")});
    return helpWithUsage(parser, QStringLiteral("POLECENIE"));
}

// The option as the user typed it: "--bogus", "-x", "--all=1".
QString typedOption(const QStringList& arguments, const QString& name)
{
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-')))
            bare.remove(0, 1);
        if (bare == name)
            return argument.section(QLatin1Char('='), 0, 0);
    }
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// What the parser refused, in the user's words.
QString parseFailure(const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("Nieznana opcja: %1")
            .arg(typedOption(arguments, parser.unknownOptionNames().constFirst()));
    // A valued option takes the next word whatever it is, so only the last word can lack its value.
    const QString last = arguments.value(arguments.size() - 1);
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
    parser.setApplicationDescription(wrapped(command->description) + QStringLiteral("\n\n") +
                                     recordsHelp(*command));
    LanOptions lan;
    parser.addOptions(commonOptions() + command->options);
    if (command->usesLan)
        lan.addTo(parser);
    for (const Argument& argument : command->arguments)
        parser.addPositionalArgument(argument.name, argument.description);
    if (!parser.parse(QStringList{kProgram} + arguments)) {
        err << parseFailure(parser, arguments) << Qt::endl;
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << helpWithUsage(parser, command->synopsis) << Qt::flush;
        return 0;
    }
    if (parser.isSet(QStringLiteral("json")) && parser.isSet(QStringLiteral("csv"))) {
        err << QStringLiteral("--json i --csv wykluczają się") << Qt::endl;
        return kExitUsage;
    }
    const QStringList given = parser.positionalArguments().mid(1);
    if (given.size() < command->leastArguments) {
        err << QStringLiteral("Brak argumentu %1. Użycie: %2 %3")
                   .arg(command->arguments[given.size()].name, kProgram, command->synopsis)
            << Qt::endl;
        return kExitUsage;
    }
    if (given.size() > command->mostArguments) {
        err << QStringLiteral("Nadmiarowy argument: %1. Użycie: %2 %3")
                   .arg(given[command->mostArguments], kProgram, command->synopsis)
            << Qt::endl;
        return kExitUsage;
    }

    Context context(out, err, environment, parser, *command,
                    environment.progress && !parser.isSet(QStringLiteral("quiet")));
    QObject simulationOwner;
    if (command->usesLan) {
        QString error;
        if (!lan.read(parser, &error) || !lan.startSimulation(&simulationOwner, &error)) {
            err << error << Qt::endl;
            return kExitUsage;
        }
        context.startEngine(environment.settings ? *environment.settings : lan.settings());
    }
    const int code = command->run(context);
    out.flush();
    err.flush();
    return code;
}

} // namespace cli
