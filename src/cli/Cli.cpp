#include "Cli.h"

#include "CliReporter.h"
#include "Mac.h"
#include "Output.h"
#include "Records.h"
#include "app/LanOptions.h"
#include "app/SimulatedShop.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/LocalNetwork.h"
#include "config/ModuleRepair.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "config/SingleSave.h"
#include "platform/SystemSettings.h"

#include <QCommandLineParser>
#include <QJsonArray>

#include <algorithm>

namespace cli {

namespace {

const QString kProgram = QStringLiteral("checkerconf-cli");

class Run;

struct Argument {
    QString name;
    QString description;
};

// A subcommand: its help, its arguments and options, its records, and what runs it.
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
    QList<Column> columns; // of its records, in the order CSV gives them
};

QCommandLineOption flag(const QString& name, const QString& description)
{
    return QCommandLineOption(name, description);
}

QCommandLineOption valued(const QString& name, const QString& description, const QString& valueName)
{
    return QCommandLineOption(name, description, valueName);
}

// The options every command takes besides its own.
QList<QCommandLineOption> commonOptions()
{
    return {
        QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Wyświetla tę pomoc.")),
        QCommandLineOption({QStringLiteral("q"), QStringLiteral("quiet")},
                           QStringLiteral("Bez informacji o postępie pracy.")),
        flag(QStringLiteral("json"), QStringLiteral("Wynik jako tablica JSON, jeden obiekt na sprawdzarkę.")),
        flag(QStringLiteral("csv"), QStringLiteral("Wynik jako CSV z nagłówkiem z tych samych kluczy."))};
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

QString badAddress(const QString& text)
{
    return QStringLiteral("Nieprawidłowy adres: %1").arg(text);
}

const QString kSkippedAfterFailure = QStringLiteral("Pominięta: przerwano po wcześniejszym błędzie.");

// --- the search's records

// Which of a checker's values a complete search could not read, as the keys name them and in Polish.
struct Unread {
    QStringList keys;
    QStringList names;
};

Unread unreadOf(const ValueReads& reads)
{
    Unread unread;
    const auto note = [&](int code, const char* key, const char* name) {
        if (code != tibbo::kSuccess) {
            unread.keys << QString::fromLatin1(key);
            unread.names << QString::fromUtf8(name);
        }
    };
    note(reads.server, "server", "serwer");
    note(reads.router, "router", "router");
    note(reads.mask, "mask", "maska");
    note(reads.type, "type", "typ");
    return unread;
}

struct StateNames {
    QString key;
    QString text;
};

StateNames namesOf(CheckerRecord::State state)
{
    switch (state) {
    case CheckerRecord::State::NotReachable:
        return {QStringLiteral("not-reachable"), QStringLiteral("niedostępna")};
    case CheckerRecord::State::SettingsError:
        return {QStringLiteral("settings-error"), QStringLiteral("błędne ustawienia")};
    case CheckerRecord::State::Reachable:
        break;
    }
    return {QStringLiteral("reachable"), QStringLiteral("dostępna")};
}

// Runs one parsed command against the engine.
class Run {
public:
    Run(QTextStream& out, QTextStream& err, const Environment& environment, const QCommandLineParser& parser,
        const Command& command, bool progress)
        : m_out(out), m_err(err), m_environment(environment), m_parser(parser), m_command(command),
          m_arguments(parser.positionalArguments().mid(1)), m_reporter(err, progress)
    {
        m_format = parser.isSet(QStringLiteral("json"))  ? Format::Json
                   : parser.isSet(QStringLiteral("csv")) ? Format::Csv
                                                         : Format::Table;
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
    bool discover() { return m_engine->RunCompleteDiscovery() && !m_reporter.terminated(); }
    QList<CheckerRecord> checkers() const { return m_engine->ScanResult(); }
    int outcomeOf(int code) const { return m_reporter.terminated() ? ended() : code; }
    std::optional<QString> valueOf(const char* option) const
    {
        const QString name = QString::fromLatin1(option);
        return m_parser.isSet(name) ? std::optional<QString>(m_parser.value(name)) : std::nullopt;
    }
    void print(const QList<Record>& records) { printRecords(m_out, m_command.columns, records, m_format); }
    // Neither or both of ADRES and --all: what is wrong, in the user's words.
    std::optional<QString> oneOrAllRefusal() const;
    Record scanRecord(const CheckerRecord& checker) const;
    int printChanges(config::AssignmentOutcome outcome, bool listed);
    // The one checker a command reached at `ip` without a search, and the code it ended with.
    int printOne(const QString& ip, int code);
    int configureEvery();
    int configureOne(const QString& ip);
    int restartEvery();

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

const QString kNoChecker = QStringLiteral("Nie znaleziono żadnej sprawdzarki.");

std::optional<QString> Run::oneOrAllRefusal() const
{
    const bool every = m_parser.isSet(QStringLiteral("all"));
    if (!every && m_arguments.isEmpty())
        return QStringLiteral("Podaj ADRES sprawdzarki albo --all");
    if (every && !m_arguments.isEmpty())
        return QStringLiteral("Podano i ADRES %1, i --all: podaj jedno z nich").arg(m_arguments[0]);
    return std::nullopt;
}

Record Run::scanRecord(const CheckerRecord& checker) const
{
    const ValueReads reads = m_engine->ValueReadsByMac().value(checker.mac);
    Record record = checkerRecord(checker.ip, checker.mac);
    const auto readValue = [&](const char* key, int code, const QString& value) {
        if (code == tibbo::kSuccess)
            record.set(QString::fromLatin1(key), value);
        else
            record.setNothing(QString::fromLatin1(key));
    };
    readValue("server", reads.server, checker.server);
    readValue("router", reads.router, checker.router);
    readValue("mask", reads.mask, reads.netmask);
    readValue("type", reads.type, checker.type);
    const Unread unread = unreadOf(reads);
    const StateNames state = namesOf(checker.state);
    record.set(QStringLiteral("state"), state.key,
               unread.keys.isEmpty()
                   ? state.text
                   : QStringLiteral("%1, nie odczytano: %2").arg(state.text, unread.names.join(", ")));
    record.set(QStringLiteral("unread"), QJsonArray::fromStringList(unread.keys), QString());
    return setOutcome(record, searchOutcome(*m_engine, checker));
}

int Run::scan()
{
    if (!discover())
        return ended();
    QList<Record> records;
    for (const CheckerRecord& checker : checkers())
        records << scanRecord(checker);
    print(records);
    if (m_format == Format::Table)
        m_out << QStringLiteral("Sprawdzarek: %1").arg(records.size()) << Qt::endl;
    return 0;
}

// `listed`: the changes follow the list of a search, whose checkers after the last change were not tried.
int Run::printChanges(config::AssignmentOutcome outcome, bool listed)
{
    m_reporter.endProgressLine();
    if (outcome.refused)
        return usage(outcome.message);
    if (m_reporter.terminated())
        return ended();
    // The checkers after the last change, not tried: listed before the search
    // below refills the list.
    QList<Record> untried;
    if (listed)
        addUntried(untried, *m_engine, outcome.changes.size(),
                   outcome.code == tibbo::kSuccess ? outcome.message : kSkippedAfterFailure, false);
    // A module that took its address is silent, and so is one that never heard
    // the assignment: only a search afterwards tells them apart.
    if (!outcome.changes.isEmpty() && !discover())
        return ended();
    const QString unanswered = config::UnansweredAssignments(outcome, m_engine->Devices);
    QList<Record> records;
    for (const config::AddressChange& change : outcome.changes) {
        Record record = checkerRecord(change.oldIp, change.mac);
        record.set(QStringLiteral("new_ip"), change.newIp);
        records << setOutcome(record, change.unanswered ? Outcome{QStringLiteral("unanswered"),
                                                                  tibbo::ErrorText(tibbo::kNoAnswer)}
                                                        : deviceOutcome(change.code));
    }
    print(records + untried);
    int code = tibbo::kSuccess;
    // A numbering that found no usable address goes back to its start, which is the user's to change.
    if (!outcome.message.isEmpty())
        code = failure(outcome.message, outcome.code != tibbo::kSuccess ? outcome.code : kExitUsage);
    if (!unanswered.isEmpty())
        code = failure(unanswered, code != tibbo::kSuccess ? code : tibbo::kNoAnswer);
    return code;
}

int Run::setIp()
{
    const std::optional<QString> mac = parseMac(m_arguments[0]);
    if (!mac)
        return usage(
            QStringLiteral("Nieprawidłowy MAC: %1 (sześć liczb od 0 do 255 rozdzielonych kropkami "
                           "albo sześć par cyfr szesnastkowych rozdzielonych dwukropkami lub myślnikami)")
                .arg(m_arguments[0]));
    const QString ip = m_arguments[1];
    // Judged before anything is sent, as the dialog judges it; another listed
    // checker's address is known only once the checkers have been searched for.
    if (!config::IsDottedQuad(ip))
        return usage(config::kBadCheckerIp);
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(*m_engine, ip, *mac))
        return usage(*refusal);
    if (!discover())
        return ended();
    m_reporter.progress(QStringLiteral("Nadawanie adresu %1…").arg(ip));
    const config::AssignmentOutcome outcome = config::ChangeCheckerIp(*m_engine, ip, *mac);
    if (outcome.message.isEmpty())
        config::WaitForReaddressedModule(*m_engine);
    return printChanges(outcome, false);
}

int Run::number()
{
    // Refused before the two seconds of a search are spent.
    if (!config::IsDottedQuad(m_arguments[0]) || !config::IsAcceptableCheckerIp(m_arguments[0]))
        return usage(config::kBadStartingAddress);
    if (!discover())
        return ended();
    if (checkers().isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    return printChanges(config::NumberEveryChecker(*m_engine, m_arguments[0]), true);
}

int Run::configure()
{
    if (const std::optional<QString> refusal = oneOrAllRefusal())
        return usage(*refusal);
    const bool every = m_parser.isSet(QStringLiteral("all"));
    for (const char* option : {"mode", "new-ip"}) {
        if (every && valueOf(option))
            return usage(QStringLiteral("--%1 dotyczy jednej sprawdzarki, nie --all")
                             .arg(QString::fromLatin1(option)));
    }
    if (const std::optional<QString> mode = valueOf("mode");
        mode && *mode != QLatin1String("3-line") && *mode != QLatin1String("2-line"))
        return usage(QStringLiteral("--mode: 3-line albo 2-line, nie %1").arg(*mode));
    // Every address given is judged before anything is sent, for every checker in the dialog's order.
    if (!every && !config::IsTypedHostAddress(m_arguments[0]))
        return usage(badAddress(m_arguments[0]));
    if (const std::optional<QString> refusal =
            every ? config::GlobalSaveRefusal(valueOf("server"), valueOf("mask"), valueOf("router"))
                  : std::nullopt)
        return usage(*refusal);
    const std::optional<QString> newIp = valueOf("new-ip");
    if (const std::optional<QString> refusal =
            config::TypedAddressesRefusal(newIp, valueOf("mask"), valueOf("router"), valueOf("server")))
        return usage(*refusal);
    if (const std::optional<QString> clash =
            newIp ? config::NewCheckerIpRefusal(*m_engine, *newIp, QString()) : std::nullopt)
        return usage(*clash);
    return every ? configureEvery() : configureOne(m_arguments[0]);
}

int Run::configureEvery()
{
    const std::optional<QString> server = valueOf("server");
    const std::optional<QString> mask = valueOf("mask");
    const std::optional<QString> router = valueOf("router");
    if (!discover())
        return ended();
    if (checkers().isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    if (const std::optional<QString> refusal = config::GlobalSaveUnavailable(m_engine->Devices)) {
        QList<Record> records;
        addUntried(records, *m_engine, 0, *refusal, true);
        print(records);
        return failure(*refusal, tibbo::kNoAnswer);
    }
    // Only what was given is written, and no mode: one mode for a whole shop is not a choice to guess.
    const QList<config::WriteOutcome> outcomes = config::WriteEveryChecker(
        *m_engine, server.value_or(QString()), mask.value_or(QString()), router.value_or(QString()), -1);
    m_reporter.endProgressLine();
    if (m_reporter.terminated())
        return ended();
    QList<Record> records;
    int first = tibbo::kSuccess;
    for (const config::WriteOutcome& outcome : outcomes) {
        Record record = checkerRecord(outcome.ip, outcome.mac);
        record.setIfAny(QStringLiteral("server"), server.value_or(QString()))
            .setIfAny(QStringLiteral("mask"), mask.value_or(QString()))
            .setIfAny(QStringLiteral("router"), router.value_or(QString()));
        records << setOutcome(record, deviceOutcome(outcome.code));
        if (first == tibbo::kSuccess)
            first = outcome.code;
    }
    print(records);
    return first;
}

int Run::configureOne(const QString& ip)
{
    if (!discover())
        return ended();
    const QList<CheckerRecord> listed = checkers();
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [&](const CheckerRecord& record) { return record.ip == ip; });
    // What came of it for the checker named, when nothing was written.
    const auto refusedWith = [&](const Outcome& outcome, const QString& text, int code) {
        Record record = checkerRecord(ip, found != listed.end() ? found->mac : QString());
        print({setOutcome(record, outcome)});
        return failure(text, code);
    };
    const config::SingleSaveStart start =
        found == listed.end() ? config::SingleSaveStart::AddressOnly
                              : config::HowToStartSingleSave(m_engine->Devices[found - listed.begin() + 1]);
    if (start == config::SingleSaveStart::AddressOnly) {
        const Outcome outcome =
            found == listed.end() ? deviceOutcome(tibbo::kNoAnswer) : searchOutcome(*m_engine, *found);
        return refusedWith(outcome, ip + QStringLiteral(": ") + outcome.message, tibbo::kNoAnswer);
    }
    // The window repairs such a module before it lets anyone configure it.
    if (start == config::SingleSaveStart::RepairFirst) {
        const QString text =
            QStringLiteral("%1: niektóre z ustawień są błędne; najpierw: %2 repair %1").arg(ip, kProgram);
        return refusedWith({QStringLiteral("needs-repair"), text}, text, tibbo::kInternalError);
    }
    config::SingleSave save = config::SingleSaveOf(m_engine->Devices[found - listed.begin() + 1]);
    if (const std::optional<QString> newIp = valueOf("new-ip")) {
        if (const std::optional<QString> clash = config::NewCheckerIpRefusal(*m_engine, *newIp, save.mac))
            return refusedWith({QStringLiteral("refused"), *clash}, *clash, kExitUsage);
    }
    const std::optional<QString> mode = valueOf("mode");
    if (mode && !save.modeCapable) {
        const QString text =
            QStringLiteral("--mode: sprawdzarka %1 nie ma trybów wyświetlania (typ: %2)")
                .arg(ip, found->type.isEmpty() ? QStringLiteral("nieodczytany") : found->type);
        return refusedWith({QStringLiteral("refused"), text}, text, kExitUsage);
    }

    // What is not given stays as the checker has it, as the dialog shows it.
    const QString newIp = valueOf("new-ip").value_or(ip);
    const QString server = valueOf("server").value_or(save.server);
    const QString router = valueOf("router").value_or(save.router);
    if (const std::optional<QString> given = valueOf("mask"))
        save.mask = *given;
    else
        config::ReadSingleSaveMask(*m_engine, save);
    const QString mask = save.mask;
    if (const std::optional<QString> refusal = config::SingleSaveRefusal(newIp, mask, router, server))
        return refusedWith({QStringLiteral("refused"), *refusal}, *refusal, kExitUsage);
    const int modeIndex = mode ? config::ModeIndexOf(*mode == QLatin1String("3-line")) : save.modeIndex;

    m_reporter.checkerStarted(1, 1, ip);
    const int code = config::WriteCheckerSettings(*m_engine, ip, newIp, save.mac, server, mask, router,
                                                  modeIndex, save.modeCapable);
    m_reporter.endProgressLine();
    if (m_reporter.terminated())
        return ended();
    if (code != tibbo::kSuccess)
        m_reporter.showMessage(config::kSingleSaveFailed);
    Record record = checkerRecord(ip, save.mac);
    record.set(QStringLiteral("server"), server)
        .set(QStringLiteral("mask"), mask)
        .set(QStringLiteral("router"), router);
    if (newIp != ip)
        record.set(QStringLiteral("new_ip"), newIp);
    if (save.modeCapable)
        record.set(QStringLiteral("mode"),
                   modeIndex == 0 ? QStringLiteral("3-line") : QStringLiteral("2-line"));
    print({setOutcome(record, deviceOutcome(code))});
    return code;
}

int Run::printOne(const QString& ip, int code)
{
    Record record = checkerRecord(ip, QString());
    print({setOutcome(record, deviceOutcome(code))});
    if (code != tibbo::kSuccess)
        return failure(ip + QStringLiteral(": ") + tibbo::ErrorText(code), code);
    return code;
}

int Run::repair()
{
    const QString ip = m_arguments[0];
    if (!config::IsTypedHostAddress(ip))
        return usage(badAddress(ip));
    m_reporter.progress(QStringLiteral("Przywracanie ustawień fabrycznych %1…").arg(ip));
    return printOne(ip, outcomeOf(config::RepairModule(*m_engine, ip)));
}

int Run::restart()
{
    if (const std::optional<QString> refusal = oneOrAllRefusal())
        return usage(*refusal);
    if (m_parser.isSet(QStringLiteral("all")))
        return restartEvery();
    const QString ip = m_arguments[0];
    if (!config::IsTypedHostAddress(ip))
        return usage(badAddress(ip));
    return printOne(ip, outcomeOf(config::RestartModule(*m_engine, ip)));
}

int Run::restartEvery()
{
    if (!discover())
        return ended();
    const QList<CheckerRecord> listed = checkers();
    if (listed.isEmpty())
        return failure(kNoChecker, tibbo::kNoAnswer);
    // Each module the search reached, after a login of its own, so that each
    // result is the module's; one the search could not reach is not tried again.
    QList<Record> records;
    int first = tibbo::kSuccess;
    for (const CheckerRecord& checker : listed) {
        const Outcome found = searchOutcome(*m_engine, checker);
        const bool reached = checker.state != CheckerRecord::State::NotReachable;
        const int code = reached ? outcomeOf(config::RestartModule(*m_engine, checker.ip)) : tibbo::kNoAnswer;
        if (m_reporter.terminated())
            return ended();
        Record record = checkerRecord(checker.ip, checker.mac);
        records << setOutcome(record, reached ? deviceOutcome(code) : found);
        if (first == tibbo::kSuccess)
            first = code;
    }
    print(records);
    return first;
}

int Run::detect()
{
    if (m_arguments.size() == 1)
        return usage(QStringLiteral("Podano IP %1 bez MASKI: podaj oba albo żadnego").arg(m_arguments[0]));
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
    struct Source {
        QString key;
        QString text;
    };
    Source addressFrom;
    Source maskFrom;
    switch (found.source) {
    case config::DetectionSource::CommandLine:
        addressFrom = maskFrom = {QStringLiteral("command-line"), QStringLiteral("parametry polecenia")};
        break;
    case config::DetectionSource::Windows95Registry:
        addressFrom = maskFrom = {QStringLiteral("windows95-registry"),
                                  QStringLiteral("rejestr Windows, karta sieciowa")};
        break;
    case config::DetectionSource::NtInterfaces:
        addressFrom = {QStringLiteral("host-name"), QStringLiteral("adres nazwy tego komputera")};
        maskFrom = {QStringLiteral("interface"), QStringLiteral("ustawienia interfejsu z tym adresem")};
        break;
    case config::DetectionSource::None:
        break;
    }
    const QString notFound = QStringLiteral("nie wykryto");
    if (m_format == Format::Table) {
        printTable(m_out,
                   {{QStringLiteral("Adres IP:"), found.ip, found.ip.isEmpty() ? notFound : addressFrom.text},
                    {QStringLiteral("Maska podsieci:"), found.mask,
                     found.mask.isEmpty() ? notFound : maskFrom.text}});
    } else {
        Record record;
        const auto setFound = [&](const char* key, const char* sourceKey, const QString& value,
                                  const Source& from) {
            record.setIfAny(QString::fromLatin1(key), value);
            record.setIfAny(QString::fromLatin1(sourceKey), value.isEmpty() ? QString() : from.key);
        };
        setFound("ip", "ip_source", found.ip, addressFrom);
        setFound("mask", "mask_source", found.mask, maskFrom);
        const Outcome outcome = found.message.isEmpty()
                                    ? deviceOutcome(tibbo::kSuccess)
                                    : Outcome{QStringLiteral("not-detected"), found.message};
        print({setOutcome(record, outcome)});
    }
    if (found.message.isEmpty())
        return 0;
    return failure(found.message, kExitUnavailable);
}

const QList<Command>& commands()
{
    const Column newIp{QStringLiteral("new_ip"), QStringLiteral("Nowy IP"), QStringLiteral("adres nadany")};
    static const QList<Command> list{
        {QStringLiteral("scan"),
         QStringLiteral("scan"),
         QStringLiteral("wyszukaj sprawdzarki i wypisz je"),
         QStringLiteral(
             "Wyszukuje sprawdzarki i wypisuje je w kolejności listy okna programu: IP, serwer, "
             "router, MAC, typ i stan. Każdą sprawdzarkę, która odpowie, pyta o wszystkie wartości, "
             "cokolwiek robią inne: milcząca sprawdzarka kosztuje tylko własne oczekiwanie. Niczego "
             "nie zmienia."),
         {},
         0,
         0,
         {},
         true,
         &Run::scan,
         QList<Column>{ipColumn(QStringLiteral("adres, z którego sprawdzarka odpowiedziała")),
                       {QStringLiteral("server"), QStringLiteral("IP serwera"),
                        QStringLiteral("IP serwera sprawdzarek (GDI); null, gdy nie odczytano")},
                       {QStringLiteral("router"), QStringLiteral("IP routera"),
                        QStringLiteral("IP routera (GGI); null, gdy nie odczytano")}} +
             macColumns().mid(0, 1) +
             QList<Column>{{QStringLiteral("type"), QStringLiteral("Typ sprawdzarki"),
                            QStringLiteral("typ, np. \"KR/KS/KT\" (\"????\": typ nieznany); null, gdy "
                                           "sprawdzarka nie odpowiedziała")},
                           {QStringLiteral("state"), QStringLiteral("Stan"),
                            QStringLiteral("reachable, not-reachable albo settings-error")}} +
             macColumns().mid(1) +
             QList<Column>{{QStringLiteral("mask"), QString(),
                            QStringLiteral("maska podsieci (GNM); null, gdy nie odczytano")},
                           {QStringLiteral("unread"), QString(),
                            QStringLiteral("lista nieodczytanych wartości: server, router, mask, type (w CSV "
                                           "rozdzielone spacją)")}} +
             outcomeColumns(
                 QStringLiteral("ok, albo przyczyna pierwszej nieodczytanej wartości (unreachable, "
                                "denied, ...), albo shared-address"),
                 false)},
        {QStringLiteral("set-ip"),
         QStringLiteral("set-ip MAC ADRES"),
         QStringLiteral("nadaj sprawdzarce o tym MAC nowy adres IP"),
         QStringLiteral(
             "Nadaje sprawdzarce nowy adres IP rozgłoszeniem do jej MAC, więc działa także wtedy, "
             "gdy obecny adres sprawdzarki jest poza zasięgiem tego komputera. Adresu tego komputera "
             "ani innej sprawdzarki nie nadaje; potem sprawdza, czy sprawdzarka odpowiada pod nowym "
             "adresem."),
         {{QStringLiteral("MAC"), QStringLiteral("MAC sprawdzarki: 0.36.119.10.10.20, 00:24:77:0A:0A:14 albo "
                                                 "00-24-77-0A-0A-14.")},
          {QStringLiteral("ADRES"), QStringLiteral("Nowy adres IP sprawdzarki.")}},
         2,
         2,
         {},
         true,
         &Run::setIp,
         macColumns() +
             QList<Column>{{QStringLiteral("ip"), QStringLiteral("Stary IP"),
                            QStringLiteral("dotychczasowy adres; null (nieznany bez wyszukiwania)")},
                           newIp} +
             outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied"))},
        {QStringLiteral("number"),
         QStringLiteral("number START"),
         QStringLiteral("ponumeruj wszystkie sprawdzarki od adresu START"),
         QStringLiteral("Wyszukuje sprawdzarki i nadaje im kolejne adresy od START w kolejności listy, "
                        "z pominięciem adresów sieci i rozgłoszeniowych oraz adresów tego komputera, a potem "
                        "sprawdza, czy każda odpowiada pod nowym adresem. Błąd przerywa numerowanie."),
         {{QStringLiteral("START"), QStringLiteral("Początkowy adres IP.")}},
         1,
         1,
         {},
         true,
         &Run::number,
         macColumns() +
             QList<Column>{
                 {QStringLiteral("ip"), QStringLiteral("Stary IP"), QStringLiteral("dotychczasowy adres")},
                 {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"),
                  QStringLiteral("adres nadany; null, gdy nie próbowano")}} +
             outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied; skipped po błędzie; "
                                           "unreachable albo shared-address według wyszukiwania"))},
        {QStringLiteral("configure"),
         QStringLiteral("configure ADRES|--all"),
         QStringLiteral("zapisz ustawienia sieciowe sprawdzarki lub wszystkich"),
         QStringLiteral("Zapisuje sprawdzarce ustawienia sieciowe i stały profil modułu, po czym uruchamia "
                        "moduł ponownie. Dla jednej sprawdzarki adres niepodany zostaje taki, jaki ona ma; "
                        "z --all zapisywane jest tylko to, co podano (co najmniej jeden adres), bez trybu, i "
                        "tylko wtedy, gdy wszystkie sprawdzarki są dostępne."),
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
         &Run::configure,
         QList<Column>{ipColumn(QStringLiteral("obecny adres sprawdzarki")),
                       {QStringLiteral("new_ip"), QStringLiteral("Nowy IP"),
                        QStringLiteral("adres nadany z --new-ip; null bez zmiany adresu")}} +
             macColumns() +
             QList<Column>{
                 {QStringLiteral("server"), QString(),
                  QStringLiteral("zapisany IP serwera; null: nie zapisywano")},
                 {QStringLiteral("mask"), QString(), QStringLiteral("zapisana maska; null: nie zapisywano")},
                 {QStringLiteral("router"), QString(),
                  QStringLiteral("zapisany IP routera; null: nie zapisywano")},
                 {QStringLiteral("mode"), QString(),
                  QStringLiteral("zapisany tryb KTM: 3-line albo 2-line; null: nie zapisywano")}} +
             outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable, not-sent; "
                                           "refused (wartość nie do przyjęcia), needs-repair; z --all "
                                           "skipped, gdy któraś sprawdzarka jest niedostępna"))},
        {QStringLiteral("repair"),
         QStringLiteral("repair ADRES"),
         QStringLiteral("przywróć ustawienia fabryczne modułu sprawdzarki"),
         QStringLiteral("Loguje się do modułu, przywraca jego ustawienia fabryczne i uruchamia go ponownie "
                        "(po jednej próbie), jak naprawa w oknie programu. Nie wyszukuje sprawdzarek."),
         {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki.")}},
         1,
         1,
         {},
         true,
         &Run::repair,
         QList<Column>{ipColumn()} + macColumns(QStringLiteral("; null: nieznany bez wyszukiwania")) +
             outcomeColumns(QStringLiteral("ok, rejected, internal-error, denied, unreachable"))},
        {QStringLiteral("restart"),
         QStringLiteral("restart ADRES|--all"),
         QStringLiteral("uruchom ponownie moduł sprawdzarki lub wszystkich"),
         QStringLiteral(
             "Loguje się do modułu sprawdzarki i uruchamia go ponownie, nie czekając na odpowiedź; "
             "z --all każdy moduł, który wyszukiwanie osiągnęło."),
         {{QStringLiteral("ADRES"), QStringLiteral("Adres IP sprawdzarki (bez --all).")}},
         0,
         1,
         {flag(QStringLiteral("all"), QStringLiteral("Wszystkie sprawdzarki w sieci."))},
         true,
         &Run::restart,
         QList<Column>{ipColumn()} + macColumns(QStringLiteral("; null bez --all")) +
             outcomeColumns(
                 QStringLiteral("ok, rejected, internal-error, denied, unreachable, shared-address"))},
        {QStringLiteral("detect"),
         QStringLiteral("detect [IP MASKA]"),
         QStringLiteral("wykryj adres IP i maskę podsieci tego komputera"),
         QStringLiteral("Wykrywa adres IP i maskę podsieci tego komputera tak jak przycisk okna "
                        "konfiguracji i podaje, skąd je wzięto. Podane IP i MASKA mają pierwszeństwo."),
         {{QStringLiteral("IP"), QStringLiteral("Adres IP tego komputera (opcjonalny, razem z MASKĄ).")},
          {QStringLiteral("MASKA"), QStringLiteral("Maska podsieci tego komputera.")}},
         0,
         2,
         {flag(
             QStringLiteral("simulate"),
             QStringLiteral("Ten komputer w sieci symulowanego sklepu (192.168.1.2, maska 255.255.255.0)."))},
         false,
         &Run::detect,
         QList<Column>{
             {QStringLiteral("ip"), QString(), QStringLiteral("adres IP tego komputera; null: nie wykryto")},
             {QStringLiteral("ip_source"), QString(),
              QStringLiteral("skąd: command-line, windows95-registry albo host-name")},
             {QStringLiteral("mask"), QString(), QStringLiteral("maska podsieci; null: nie wykryto")},
             {QStringLiteral("mask_source"), QString(),
              QStringLiteral("skąd: command-line, windows95-registry albo interface")}} +
             outcomeColumns(QStringLiteral("ok albo not-detected"))},
    };
    return list;
}

// The records a command prints, for its help: what --json and --csv give.
QString recordsHelp(const Command& command)
{
    QString text = wrapped(QStringLiteral("Z --json: tablica JSON, jeden obiekt na każdą sprawdzarkę, której "
                                          "polecenie dotyczyło, z kluczami:")) +
                   QLatin1Char('\n');
    if (command.name == QLatin1String("detect"))
        text = wrapped(QStringLiteral("Z --json: tablica JSON z jednym obiektem o kluczach:")) +
               QLatin1Char('\n');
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

QString generalHelp()
{
    QString description = wrapped(QStringLiteral("Konfiguracja sieciowych sprawdzarek cen z terminala lub "
                                                 "skryptu, tymi samymi funkcjami co okno programu.")) +
                          QStringLiteral("\n\nPolecenia:\n");
    for (const Command& command : commands())
        description += QStringLiteral("  %1%2\n").arg(command.synopsis.leftJustified(24), command.summary);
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

    Run run(out, err, environment, parser, *command,
            environment.progress && !parser.isSet(QStringLiteral("quiet")));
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
