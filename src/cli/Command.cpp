/*
 * Builds the options that several commands share and gives a running command one common way to
 * answer: its words, the engine, the exit codes and the printed records. The Context constructor
 * only stores what was parsed and picks the format; startEngine has to run before discover,
 * checkers or outsideNetworksRefusal uses the engine. Messages go through the reporter to standard
 * error, records to the output stream. The reporter also holds two facts about the run: its
 * terminated flag overrides the results of discover and outcomeOf, and its backup path is what
 * print adds to the records of a command that writes.
 */
#include "Command.h"

#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressRules.h"
#include "config/ModulePassword.h"
#include "config/NoCheckerHint.h"
#include "report/ScanRecords.h"

#include <QDir>

namespace cli {

QList<QCommandLineOption> commonOptions()
{
    return {QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                               QStringLiteral("Wyświetla tę pomoc.")),
            QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                               QStringLiteral("Bez informacji o postępie pracy.")),
            QCommandLineOption(QStringLiteral("json"),
                               QStringLiteral("Wynik jako tablica JSON, jeden obiekt na sprawdzarkę.")),
            QCommandLineOption(QStringLiteral("csv"),
                               QStringLiteral("Wynik jako CSV z nagłówkiem z tych samych kluczy."))};
}

QCommandLineOption allOption()
{
    return QCommandLineOption(QStringLiteral("all"), QStringLiteral("Wszystkie sprawdzarki w sieci."));
}

QCommandLineOption forceOption(const QString& description)
{
    return QCommandLineOption(QStringLiteral("force"), description);
}

QCommandLineOption backupDirOption()
{
    // The third argument names a value, which is what makes QCommandLineOption expect one; options
    // built without it are plain switches.
    return QCommandLineOption(
        QStringLiteral("backup-dir"),
        QStringLiteral("Folder kopii ustawień i dziennika zmian (domyślnie checkerconf/kopie w folderze "
                       "danych użytkownika, ten sam co okna programu)."),
        QStringLiteral("folder"));
}

QCommandLineOption dryRunOption()
{
    return QCommandLineOption(
        QStringLiteral("dry-run"),
        QStringLiteral("Tylko pokazuje, co by zrobiono: wyszukuje i sprawdza jak zwykle, ale niczego nie "
                       "zmienia w sprawdzarkach (wynik planned)."));
}

QCommandLineOption passwordFileOption()
{
    return QCommandLineOption(
        QStringLiteral("password-file"),
        QStringLiteral("Hasła modułów chronionych hasłem: po jednym w wierszu pliku (zamiast zmiennej "
                       "środowiska CHECKERCONF_PASSWORD, która podaje jedno); każdy moduł dostaje to, "
                       "które przyjmuje. Moduły bez hasła działają jak zawsze."),
        QStringLiteral("plik"));
}

namespace {
// A password from a file, or from the environment where no file option is
// given; never from an option's own value, which other users of the computer see.
std::optional<QString> passwordFrom(const QCommandLineParser& parser, const QString& fileOption,
                                    const char* variable, QString* refusal)
{
    // There are three results: a usable password, nothing with a refusal, and nothing with
    // `refusal` untouched because there was no source to read.
    std::optional<QString> password;
    if (parser.isSet(fileOption))
        password = config::ReadPasswordFile(parser.value(fileOption), refusal);
    else if (variable)
        password = qEnvironmentVariable(variable);
    else
        return std::nullopt;
    if (!password)
        return std::nullopt;
    // Whatever the source, the password passes the same rules here, and a refused one is never
    // handed back.
    if (const std::optional<QString> unusable = config::ModulePasswordRefusal(*password)) {
        *refusal = *unusable;
        return std::nullopt;
    }
    return password;
}
} // namespace

std::optional<QStringList> runPasswords(const QCommandLineParser& parser, QString* refusal)
{
    // The option is dealt with here as a whole list, so passwordFrom below takes its environment
    // branch.
    if (parser.isSet(QStringLiteral("password-file")))
        return config::ReadPasswordList(parser.value(QStringLiteral("password-file")), refusal);
    const std::optional<QString> password =
        passwordFrom(parser, QStringLiteral("password-file"), "CHECKERCONF_PASSWORD", refusal);
    if (!password)
        return std::nullopt;
    // An empty list says that the run has no password; nullopt is kept for a refusal, and the two
    // must stay apart.
    return password->isEmpty() ? QStringList{} : QStringList{*password};
}

std::optional<QString> Context::newPassword(QString* refusal) const
{
    // Callers must pass an empty `refusal` and test it afterwards, since the returned optional
    // looks the same for no file and for an unusable one.
    return passwordFrom(m_parser, QStringLiteral("new-password-file"), nullptr, refusal);
}

QString badAddress(const QString& text)
{
    return QStringLiteral("Nieprawidłowy adres: %1").arg(text);
}

// Keeps references to the streams, the environment, the parser and the command, so all of them
// must outlive the Context. The first positional argument is the command's own name, which mid(1)
// drops.
Context::Context(QTextStream& out, QTextStream& err, const Environment& environment,
                 const QCommandLineParser& parser, const Command& command, bool progress)
    : m_out(out), m_err(err), m_environment(environment), m_parser(parser), m_command(command),
      m_arguments(parser.positionalArguments().mid(1)), m_reporter(err, progress)
{
    // With both options given, --json wins over --csv.
    m_format = parser.isSet(QStringLiteral("json"))  ? Format::Json
               : parser.isSet(QStringLiteral("csv")) ? Format::Csv
                                                     : Format::Table;
}

// Defined here, where Engine is a complete type: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
Context::~Context() = default;

void Context::startEngine(EngineSettings settings)
{
    // The window's command socket starts on another port and moves before
    // its first refresh; a command that sends before any refresh uses the
    // port the modules are used to from the start.
    settings.initialCommandPort = settings.localCommandPort;
    // `writes` is tested first because only commands that write take --backup-dir. Without the
    // option the folder already in `settings` stays.
    if (m_command.writes && isSet("backup-dir"))
        settings.backupFolder = m_parser.value(QStringLiteral("backup-dir"));
    // m_engine is the last member declared, so it is destroyed before the reporter it is given
    // here.
    m_engine = std::make_unique<Engine>(m_reporter, settings);
}

bool Context::isSet(const char* option) const
{
    return m_parser.isSet(QString::fromLatin1(option));
}

std::optional<QString> Context::valueOf(const char* option) const
{
    const QString name = QString::fromLatin1(option);
    // The optional tells an option that was not given from one given with an empty value.
    return m_parser.isSet(name) ? std::optional<QString>(m_parser.value(name)) : std::nullopt;
}

int Context::usage(const QString& text)
{
    // A refusal can follow a search, whose dots are still on their line.
    m_reporter.endProgressLine();
    m_err << text << Qt::endl;
    return kExitUsage;
}

int Context::failure(const QString& text, int code)
{
    m_reporter.showMessage(text);
    return code;
}

void Context::hintNoChecker()
{
    m_reporter.showMessage(config::NoCheckerHint());
}

int Context::noCheckerFound()
{
    // The failure is told before the hint, and the hint leaves the exit code alone.
    const int code = failure(kNoChecker, tibbo::kNoAnswer);
    hintNoChecker();
    return code;
}

int Context::ended() const
{
    return tibbo::kFrameNotSent;
}

int Context::outcomeOf(int code) const
{
    // The flag is read at the moment of the call, so call this after the work that gave `code`.
    return m_reporter.terminated() ? ended() : code;
}

bool Context::discover()
{
    // The flag is read after the search, so a socket that fails during it gives false even if the
    // search itself returns true.
    return m_engine->RunCompleteDiscovery() && !m_reporter.terminated();
}

QList<CheckerRecord> Context::checkers() const
{
    return m_engine->ScanResult();
}

QList<Column> recordColumns(const Command& command)
{
    // The added key must stay the one that print fills in, and it comes after the command's own
    // columns.
    if (!command.writes)
        return command.columns;
    return command.columns +
           QList<Column>{{QStringLiteral("backup"), QString(),
                          QStringLiteral("plik kopii ustawień zapisanej przed zadaniem; null, "
                                         "gdy zadanie niczego nie wysłało")}};
}

void Context::print(const QList<Record>& records)
{
    if (!m_command.writes) {
        printRecords(m_out, m_command.columns, records, m_format);
        return;
    }
    // The copy is needed because the records come in as const. Each one gets the same path, as the
    // reporter keeps a single backup for the run, so the job must be over before its records are
    // printed.
    QList<Record> withBackup = records;
    for (Record& record : withBackup)
        record.setIfAny(QStringLiteral("backup"), QDir::toNativeSeparators(m_reporter.backup()));
    printRecords(m_out, recordColumns(m_command), withBackup, m_format);
}

std::optional<QString> Context::oneOrAllRefusal() const
{
    // Passing means one of two forms: --all with no argument, or an argument without --all.
    const bool every = isSet("all");
    if (!every && m_arguments.isEmpty())
        return QStringLiteral("Podaj ADRES sprawdzarki albo --all");
    if (every && !m_arguments.isEmpty())
        return QStringLiteral("Podano i ADRES %1, i --all: podaj jedno z nich").arg(m_arguments[0]);
    return std::nullopt;
}

std::optional<QString> Context::outsideNetworksRefusal(const QString& address) const
{
    // With --force the networks are not looked at, so no warning is given either.
    if (isSet("force"))
        return std::nullopt;
    const std::optional<QString> warning = config::LeavesThisComputersNetworks(m_engine->settings(), address);
    if (!warning)
        return std::nullopt;
    return *warning + QStringLiteral(" Aby mimo to nadać ten adres, dodaj --force.");
}

} // namespace cli
