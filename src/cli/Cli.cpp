#include "Cli.h"

#include "CliReporter.h"
#include "Output.h"
#include "app/LanOptions.h"
#include "app/SimulatedShop.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/LocalNetwork.h"
#include "config/ModuleMaintenance.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "platform/SystemSettings.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

namespace cli {

namespace {

const QString kProgram = QStringLiteral("checkerconf-cli");

class Run;

struct Argument {
    QString name;
    QString description;
};

// A subcommand: its help, its arguments and options, and what runs it.
struct Command {
    QString name;
    QString synopsis; // what follows the program's name in its usage line
    QString summary;  // its line in the general help
    QString description;
    QList<Argument> arguments;
    int leastArguments = 0;
    int mostArguments = 0;
    QList<QCommandLineOption> options;
    bool usesLan = true;
    int (Run::*handler)() = nullptr;
};

QCommandLineOption flag(const QString& name, const QString& description)
{
    return QCommandLineOption(name, description);
}

QCommandLineOption valued(const QString& name, const QString& description, const QString& valueName)
{
    return QCommandLineOption(name, description, valueName);
}

QCommandLineOption quietOption()
{
    return QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                              QStringLiteral("Bez informacji o postępie pracy."));
}

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Wyświetla tę pomoc."));
}

// Six decimal numbers of 0 to 255 joined by dots, as the modules give their MACs.
bool isMacText(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,3})(\\.\\d{1,3}){5}$"));
    if (!shape.match(text).hasMatch())
        return false;
    const QStringList numbers = text.split(QLatin1Char('.'));
    return std::all_of(numbers.begin(), numbers.end(), [](const QString& n) { return n.toInt() <= 255; });
}

// Qt prints a description as it is given: broken here into lines a terminal holds.
QString wrapped(const QString& text)
{
    constexpr qsizetype kWidth = 79;
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > kWidth) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString resultText(int code)
{
    return code == tibbo::kSuccess ? QStringLiteral("OK") : tibbo::ErrorText(code);
}

// Runs one parsed command against the engine.
class Run {
public:
    Run(QTextStream& out, QTextStream& err, const Environment& environment, const QCommandLineParser& parser,
        bool progress)
        : m_out(out), m_err(err), m_environment(environment), m_parser(parser),
          m_arguments(parser.positionalArguments().mid(1)), m_reporter(err, progress)
    {
    }

    void startEngine(EngineSettings settings)
    {
        // The window's command socket starts on another port and moves before
        // its first refresh; a command that sends before any refresh uses the
        // port the modules are used to from the start.
        settings.initialCommandPort = settings.localCommandPort;
        m_engine = std::make_unique<Engine>(m_reporter, settings);
    }

    int scan();
    int setIp();
    int number();
    int configure();
    int repair();
    int restart();
    int detect();

private:
    int usage(const QString& text)
    {
        m_err << text << Qt::endl;
        return kExitUsage;
    }
    int failure(const QString& text, int code)
    {
        m_reporter.showMessage(text);
        return code;
    }
    // A socket that failed ends the program; every command ends with the code of an unsent command.
    int ended() const { return tibbo::kFrameNotSent; }
    bool discover() { return m_engine->RunDiscoveryCycle() && !m_reporter.terminated(); }
    int outcomeOf(int code) const { return m_reporter.terminated() ? ended() : code; }
    std::optional<QString> valueOf(const char* option) const
    {
        const QString name = QString::fromLatin1(option);
        return m_parser.isSet(name) ? std::optional<QString>(m_parser.value(name)) : std::nullopt;
    }
    int printChanges(const config::AssignmentOutcome& outcome);
    int configureEvery();
    int configureOne(const QString& ip);

    QTextStream& m_out;
    QTextStream& m_err;
    const Environment& m_environment;
    const QCommandLineParser& m_parser;
    QStringList m_arguments;
    CliReporter m_reporter;
    std::unique_ptr<Engine> m_engine;
};

const QString kNoChecker = QStringLiteral("Nie znaleziono żadnej sprawdzarki.");

int Run::scan()
{
    if (m_parser.isSet(QStringLiteral("json")) && m_parser.isSet(QStringLiteral("csv")))
        return usage(QStringLiteral("--json i --csv wykluczają się"));
    if (!discover())
        return ended();
    const ScanFormat format = m_parser.isSet(QStringLiteral("json"))  ? ScanFormat::Json
                              : m_parser.isSet(QStringLiteral("csv")) ? ScanFormat::Csv
                                                                      : ScanFormat::Table;
    printScan(m_out, m_engine->ScanResult(), format);
    return 0;
}

int Run::printChanges(const config::AssignmentOutcome& outcome)
{
    m_reporter.endProgressLine();
    if (outcome.refused)
        return usage(outcome.message);
    if (m_reporter.terminated())
        return ended();
    QList<QStringList> lines{{QStringLiteral("MAC"), QStringLiteral("Stary IP"), QStringLiteral("Nowy IP"),
                              QStringLiteral("Wynik")}};
    for (const config::AddressChange& change : outcome.changes)
        lines << QStringList{change.mac, change.oldIp, change.newIp, resultText(change.code)};
    if (!outcome.changes.isEmpty())
        printTable(m_out, lines);
    if (outcome.message.isEmpty())
        return 0;
    // A numbering that found no usable address goes back to its start, which is the user's to change.
    return failure(outcome.message, outcome.code != tibbo::kSuccess ? outcome.code : kExitUsage);
}

int Run::setIp()
{
    const QString mac = m_arguments[0];
    if (!isMacText(mac))
        return usage(QStringLiteral("Nieprawidłowy MAC: %1 (sześć liczb od 0 do 255 rozdzielonych kropkami)")
                         .arg(mac));
    m_reporter.progress(QStringLiteral("Nadawanie adresu %1…").arg(m_arguments[1]));
    return printChanges(config::ChangeCheckerIp(*m_engine, m_arguments[1], mac));
}

int Run::number()
{
    // Refused before the two seconds of a search are spent.
    if (!config::IsAcceptableCheckerIp(m_arguments[0]))
        return usage(config::kBadStartingAddress);
    if (!discover())
        return ended();
    if (m_engine->ScanResult().isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    return printChanges(config::NumberEveryChecker(*m_engine, m_arguments[0]));
}

int Run::configure()
{
    const bool every = m_parser.isSet(QStringLiteral("all"));
    if (every == !m_arguments.isEmpty())
        return usage(QStringLiteral("Podaj ADRES sprawdzarki albo --all"));
    if (every && (m_parser.isSet(QStringLiteral("mode")) || m_parser.isSet(QStringLiteral("new-ip"))))
        return usage(QStringLiteral("--mode i --new-ip dotyczą jednej sprawdzarki, nie --all"));
    if (const std::optional<QString> mode = valueOf("mode");
        mode && *mode != QLatin1String("3-line") && *mode != QLatin1String("2-line"))
        return usage(QStringLiteral("--mode: 3-line albo 2-line, nie %1").arg(*mode));
    return every ? configureEvery() : configureOne(m_arguments[0]);
}

int Run::configureEvery()
{
    const std::optional<QString> server = valueOf("server");
    const std::optional<QString> mask = valueOf("mask");
    const std::optional<QString> router = valueOf("router");
    if (const std::optional<QString> refusal = config::GlobalSaveRefusal(server, mask, router))
        return usage(*refusal);
    if (!discover())
        return ended();
    if (m_engine->ScanResult().isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    if (const std::optional<QString> refusal = config::GlobalSaveUnavailable(m_engine->Devices))
        return failure(*refusal, tibbo::kNoAnswer);
    // Only what was given is written, and no mode: one mode for a whole shop is not a choice to guess.
    const QList<config::WriteOutcome> outcomes = config::WriteEveryChecker(
        *m_engine, server.value_or(QString()), mask.value_or(QString()), router.value_or(QString()), -1);
    m_reporter.endProgressLine();
    if (m_reporter.terminated())
        return ended();
    QList<QStringList> lines{
        {QStringLiteral("IP sprawdzarki"), QStringLiteral("MAC"), QStringLiteral("Wynik")}};
    int first = tibbo::kSuccess;
    for (const config::WriteOutcome& outcome : outcomes) {
        lines << QStringList{outcome.ip, outcome.mac, resultText(outcome.code)};
        if (first == tibbo::kSuccess)
            first = outcome.code;
    }
    printTable(m_out, lines);
    return first;
}

int Run::configureOne(const QString& ip)
{
    if (!discover())
        return ended();
    const QList<CheckerRecord> records = m_engine->ScanResult();
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const CheckerRecord& record) { return record.ip == ip; });
    if (found == records.end() || found->state == CheckerRecord::State::NotReachable)
        return failure(ip + QStringLiteral(": ") + tibbo::ErrorText(tibbo::kNoAnswer), tibbo::kNoAnswer);
    // The window repairs such a module before it lets anyone configure it.
    if (found->state == CheckerRecord::State::SettingsError)
        return failure(
            QStringLiteral("%1: niektóre z ustawień są błędne; najpierw: %2 repair %1").arg(ip, kProgram),
            tibbo::kInternalError);
    const CheckerRecord checker = *found;

    // What is not given stays as the checker has it, as the dialog shows it.
    const QString newIp = valueOf("new-ip").value_or(ip);
    const QString server = valueOf("server").value_or(checker.server);
    const QString router = valueOf("router").value_or(checker.router);
    QString mask;
    if (const std::optional<QString> given = valueOf("mask"))
        mask = *given;
    else
        m_engine->ReadNetmask(mask, ip, 3);
    if (const std::optional<QString> refusal = config::SingleSaveRefusal(newIp, mask, router, server))
        return usage(*refusal);
    const std::optional<QString> mode = valueOf("mode");
    const int modeIndex = mode ? (*mode == QLatin1String("3-line") ? 0 : 1) : (checker.threeLineMode ? 0 : 1);

    m_reporter.checkerStarted(1, 1, ip);
    const int code = config::WriteCheckerSettings(*m_engine, ip, newIp, checker.mac, server, mask, router,
                                                  modeIndex, checker.modeCapable);
    m_reporter.endProgressLine();
    if (m_reporter.terminated())
        return ended();
    if (code != tibbo::kSuccess)
        m_reporter.showMessage(config::kSingleSaveFailed);
    printTable(m_out, {{QStringLiteral("IP sprawdzarki"), QStringLiteral("MAC"), QStringLiteral("Wynik")},
                       {newIp, checker.mac, resultText(code)}});
    return code;
}

int Run::repair()
{
    const QString ip = m_arguments[0];
    if (!config::IsUsableAddress(ip))
        return usage(QStringLiteral("Nieprawidłowy adres: %1").arg(ip));
    m_reporter.progress(QStringLiteral("Przywracanie ustawień fabrycznych %1…").arg(ip));
    const int code = outcomeOf(config::RepairModule(*m_engine, ip));
    if (code != tibbo::kSuccess)
        return failure(ip + QStringLiteral(": ") + tibbo::ErrorText(code), code);
    printTable(m_out, {{QStringLiteral("IP sprawdzarki"), QStringLiteral("Wynik")}, {ip, resultText(code)}});
    return code;
}

int Run::restart()
{
    const bool every = m_parser.isSet(QStringLiteral("all"));
    if (every == !m_arguments.isEmpty())
        return usage(QStringLiteral("Podaj ADRES sprawdzarki albo --all"));
    QList<QStringList> lines{
        {QStringLiteral("IP sprawdzarki"), QStringLiteral("MAC"), QStringLiteral("Wynik")}};
    if (!every) {
        const QString ip = m_arguments[0];
        if (!config::IsUsableAddress(ip))
            return usage(QStringLiteral("Nieprawidłowy adres: %1").arg(ip));
        const int code = outcomeOf(config::RestartModule(*m_engine, ip));
        if (code != tibbo::kSuccess)
            return failure(ip + QStringLiteral(": ") + tibbo::ErrorText(code), code);
        printTable(m_out, lines << QStringList{ip, QString(), resultText(code)});
        return code;
    }
    if (!discover())
        return ended();
    const QList<CheckerRecord> records = m_engine->ScanResult();
    if (records.isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    // As the window does when it closes: every listed module, without waiting for answers.
    m_engine->RestartAllAndClose();
    for (const CheckerRecord& record : records)
        lines << QStringList{record.ip, record.mac, resultText(tibbo::kSuccess)};
    printTable(m_out, lines);
    return tibbo::kSuccess;
}

int Run::detect()
{
    std::unique_ptr<platform::SystemSettings> system;
    if (m_environment.systemSettings)
        system = m_environment.systemSettings();
    else if (m_parser.isSet(QStringLiteral("simulate")))
        system = SimulatedShop({}).systemSettings();
    else
        system = platform::makeSystemSettings();
    const config::DialogDetection found = config::DetectForDialog(m_arguments, *system, m_reporter);
    if (!found.failure.isEmpty())
        return failure(found.failure, kExitUnavailable);
    QString addressFrom;
    QString maskFrom;
    switch (found.source) {
    case config::DetectionSource::CommandLine:
        addressFrom = maskFrom = QStringLiteral("parametry polecenia");
        break;
    case config::DetectionSource::Windows95Registry:
        addressFrom = maskFrom = QStringLiteral("rejestr Windows, karta sieciowa");
        break;
    case config::DetectionSource::NtInterfaces:
        addressFrom = QStringLiteral("adres nazwy tego komputera");
        maskFrom = QStringLiteral("ustawienia interfejsu z tym adresem");
        break;
    case config::DetectionSource::None:
        break;
    }
    const QString notFound = QStringLiteral("nie wykryto");
    printTable(m_out,
               {{QStringLiteral("Adres IP:"), found.ip, found.ip.isEmpty() ? notFound : addressFrom},
                {QStringLiteral("Maska podsieci:"), found.mask, found.mask.isEmpty() ? notFound : maskFrom}});
    if (found.message.isEmpty())
        return 0;
    return failure(found.message, kExitUnavailable);
}

const QList<Command>& commands()
{
    static const QList<Command> list{
        {QStringLiteral("scan"),
         QStringLiteral("scan [--json|--csv]"),
         QStringLiteral("wyszukaj sprawdzarki i wypisz je"),
         QStringLiteral("Wyszukuje sprawdzarki tak jak odświeżenie listy w oknie programu i wypisuje je w "
                        "kolejności listy: IP, serwer, router, MAC, typ i stan. Niczego nie zmienia."),
         {},
         0,
         0,
         {flag(QStringLiteral("json"),
               QStringLiteral("Tablica JSON z kluczami ip, server, router, mac, type, "
                              "state (reachable, not-reachable, settings-error).")),
          flag(QStringLiteral("csv"), QStringLiteral("CSV z nagłówkiem o tych samych kluczach."))},
         true,
         &Run::scan},
        {QStringLiteral("set-ip"),
         QStringLiteral("set-ip MAC ADRES"),
         QStringLiteral("nadaj sprawdzarce o tym MAC nowy adres IP"),
         QStringLiteral("Nadaje sprawdzarce nowy adres IP rozgłoszeniem do jej MAC, więc działa także wtedy, "
                        "gdy obecny adres sprawdzarki jest poza zasięgiem tego komputera."),
         {{QStringLiteral("MAC"), QStringLiteral("MAC sprawdzarki, np. 0.36.119.40.17.3.")},
          {QStringLiteral("ADRES"), QStringLiteral("Nowy adres IP sprawdzarki.")}},
         2,
         2,
         {},
         true,
         &Run::setIp},
        {QStringLiteral("number"),
         QStringLiteral("number START"),
         QStringLiteral("ponumeruj wszystkie sprawdzarki od adresu START"),
         QStringLiteral("Wyszukuje sprawdzarki i nadaje im kolejne adresy od START w kolejności listy, "
                        "z pominięciem adresów sieci i rozgłoszeniowych."),
         {{QStringLiteral("START"), QStringLiteral("Początkowy adres IP.")}},
         1,
         1,
         {},
         true,
         &Run::number},
        {QStringLiteral("configure"),
         QStringLiteral("configure ADRES|--all"),
         QStringLiteral("zapisz ustawienia sieciowe sprawdzarki lub wszystkich"),
         QStringLiteral("Zapisuje sprawdzarce ustawienia sieciowe i stały profil modułu, po czym uruchamia "
                        "moduł ponownie. Dla jednej sprawdzarki adres niepodany zostaje taki, jaki ona ma; "
                        "z --all zapisywane jest tylko to, co podano (co najmniej jeden adres), bez trybu."),
         {{QStringLiteral("ADRES"), QStringLiteral("Obecny adres IP sprawdzarki (bez --all).")}},
         0,
         1,
         {flag(QStringLiteral("all"), QStringLiteral("Wszystkie sprawdzarki w sieci.")),
          valued(QStringLiteral("server"), QStringLiteral("IP serwera sprawdzarek."),
                 QStringLiteral("adres")),
          valued(QStringLiteral("mask"), QStringLiteral("Maska podsieci."), QStringLiteral("maska")),
          valued(QStringLiteral("router"), QStringLiteral("IP routera sieci."), QStringLiteral("adres")),
          valued(QStringLiteral("mode"), QStringLiteral("Tryb KTM: 3-line (3-liniowy/swobodny) albo 2-line."),
                 QStringLiteral("tryb")),
          valued(QStringLiteral("new-ip"), QStringLiteral("Nowy adres IP sprawdzarki."),
                 QStringLiteral("adres"))},
         true,
         &Run::configure},
        {QStringLiteral("repair"),
         QStringLiteral("repair ADRES"),
         QStringLiteral("przywróć ustawienia fabryczne modułu sprawdzarki"),
         QStringLiteral("Loguje się do modułu, przywraca jego ustawienia fabryczne i uruchamia go ponownie "
                        "(po jednej próbie), jak naprawa w oknie programu."),
         {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki.")}},
         1,
         1,
         {},
         true,
         &Run::repair},
        {QStringLiteral("restart"),
         QStringLiteral("restart ADRES|--all"),
         QStringLiteral("uruchom ponownie moduł sprawdzarki lub wszystkich"),
         QStringLiteral("Uruchamia ponownie moduł sprawdzarki, a z --all moduły wszystkich znalezionych "
                        "sprawdzarek, nie czekając na odpowiedź."),
         {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki (bez --all).")}},
         0,
         1,
         {flag(QStringLiteral("all"), QStringLiteral("Wszystkie sprawdzarki w sieci."))},
         true,
         &Run::restart},
        {QStringLiteral("detect"),
         QStringLiteral("detect [IP MASKA]"),
         QStringLiteral("wykryj adres IP i maskę podsieci tego komputera"),
         QStringLiteral("Wykrywa adres IP i maskę podsieci tego komputera tak jak przycisk okna "
                        "konfiguracji i podaje, skąd je wzięto. Podane IP i MASKA mają pierwszeństwo."),
         {{QStringLiteral("IP"), QStringLiteral("Adres IP tego komputera (opcjonalny).")},
          {QStringLiteral("MASKA"), QStringLiteral("Maska podsieci tego komputera.")}},
         0,
         2,
         {flag(
             QStringLiteral("simulate"),
             QStringLiteral("Ten komputer w sieci symulowanego sklepu (192.168.1.2, maska 255.255.255.0)."))},
         false,
         &Run::detect},
    };
    return list;
}

// The parser's own usage line names the program as it was started; ours names it as it is installed.
QString helpWithUsage(const QCommandLineParser& parser, const QString& synopsis)
{
    const QString text = parser.helpText();
    return QStringLiteral("Użycie: %1 %2 [opcje]\n").arg(kProgram, synopsis) +
           text.mid(text.indexOf('\n') + 1);
}

QString generalHelp()
{
    QString description = wrapped(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen z terminala lub "
                                                 "skryptu, tymi samymi funkcjami co okno programu.")) +
                          QStringLiteral("\n\nPolecenia:\n");
    for (const Command& command : commands())
        description += QStringLiteral("  %1%2\n").arg(command.synopsis.leftJustified(24), command.summary);
    description += QLatin1Char('\n') +
                   wrapped(QStringLiteral("Kody wyjścia: 0 sukces; 1–5 kod błędu urządzenia przy pierwszym "
                                          "niepowodzeniu; 64 błędne użycie; 69 detect nie wykrył ustawień.\n"
                                          "Opcje polecenia: %1 POLECENIE --help")
                               .arg(kProgram));
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addOption(helpOption());
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Wyświetla wersję programu.")});
    return helpWithUsage(parser, QStringLiteral("POLECENIE"));
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, const Environment& environment)
{
    const QString first = arguments.value(0);
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        out << generalHelp() << Qt::flush;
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
    const auto command =
        std::find_if(commands().begin(), commands().end(), [&](const Command& c) { return c.name == first; });
    if (command == commands().end()) {
        err << QStringLiteral("Nieznane polecenie: %1").arg(first) << Qt::endl;
        return kExitUsage;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(wrapped(command->description));
    parser.addOption(helpOption());
    parser.addOption(quietOption());
    parser.addOptions(command->options);
    LanOptions lan;
    if (command->usesLan)
        lan.addTo(parser);
    for (const Argument& argument : command->arguments)
        parser.addPositionalArgument(argument.name, argument.description);
    if (!parser.parse(QStringList{kProgram} + arguments)) {
        err << parser.errorText() << Qt::endl;
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << helpWithUsage(parser, command->synopsis) << Qt::flush;
        return 0;
    }
    const qsizetype given = parser.positionalArguments().size() - 1;
    if (given < command->leastArguments || given > command->mostArguments) {
        err << QStringLiteral("Użycie: %1 %2").arg(kProgram, command->synopsis) << Qt::endl;
        return kExitUsage;
    }

    Run run(out, err, environment, parser, environment.progress && !parser.isSet(QStringLiteral("quiet")));
    QObject simulationOwner;
    if (command->usesLan) {
        QString error;
        if (!lan.read(parser, &error) || !lan.startSimulation(&simulationOwner, &error)) {
            err << error << Qt::endl;
            return kExitUsage;
        }
        run.startEngine(environment.settings ? *environment.settings : lan.settings());
    }
    const int code = (run.*command->handler)();
    out.flush();
    err.flush();
    return code;
}

} // namespace cli
