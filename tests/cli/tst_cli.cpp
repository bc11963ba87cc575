// The command line against a simulated shop, in-process with its streams
// swapped for buffers: what each command prints, what it leaves in the
// checkers and the exit code a script sees. One case runs the real program.
#include "../common/TestSupport.h"
#include "app/LanOptions.h"
#include "app/SimulatedShop.h"
#include "cli/Cli.h"
#include "comm/TibboProtocol.h"
#include "config/Backup.h"
#include "config/CheckerNotes.h"
#include "config/NoCheckerHint.h"
#include "platform/MemorySystemSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using sim::AnswerRule;
using sim::CheckerConfig;
using sim::LogEntry;

namespace {

// What one run of the command line left behind, with both streams kept whole because several cases
// compare them to the letter. The code starts at -1, not 0, so that a run that never set it does
// not pass for a success.
struct Result {
    int code = -1;
    QString out;
    QString err;

    // Empty parts are dropped, so the last line end adds no empty entry and takeLast() gives the
    // real last line. A blank line in the output would be lost here too; cases that need the exact
    // text compare out itself.
    QStringList outLines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

// For cases where silence is part of the outcome (an address taken, a module
// restarting, a checker that does not answer frames): each silence costs one
// reply timeout, while answers on loopback come within microseconds.
constexpr int kSilenceMs = 500;

// This computer's address on the shop's cable, beside loopback.
const QString kThisComputer = QStringLiteral("192.168.77.9");
const QString kGateway = QStringLiteral("192.168.77.1");
// Loopback, the shop's cable, and a small office network, where the tests
// move checkers off loopback without leaving this computer's reach.
const QStringList kThisComputersNetworks{QStringLiteral("127.0.0.1/255.0.0.0"),
                                         QStringLiteral("192.168.77.9/255.255.255.0"),
                                         QStringLiteral("10.1.1.9/255.255.255.128")};
// In none of them.
const QString kOutside = QStringLiteral("172.16.0.20");

// Every command a module took that changes something: settings, addresses, restarts.
QList<QByteArray> changesIn(const sim::SimulatedLan& lan)
{
    // Collects the payloads in the order of the log, repeats included, so a command tried three
    // times counts three times. An empty result therefore means that no module on the network
    // received a change, whichever checker it was meant for.
    QList<QByteArray> changes;
    for (const LogEntry& e : lan.log()) {
        if (e.direction == LogEntry::Direction::Received && e.channel == LogEntry::Channel::Module &&
            !e.payload.isEmpty() && QByteArray("SAIE").contains(e.payload[0]))
            changes << e.payload;
    }
    return changes;
}

// A simulated shop and the command line pointed at it.
struct Shop {
    // Lives as long as the Shop, so the log and the checkers' settings add up over several runs. A
    // case that wants two runs from the same starting state builds two shops, as
    // everyCommandAnswersInRecords and dryRunSendsNothing do.
    TestLan lan;
    // Goes into the settings that run() makes. A test that hands run() settings of its own has to
    // put the reply time in them itself, for this one is not used then.
    int replyTimeoutMs;
    // Stands for standard error being a terminal. It is off unless a test turns it on, so that
    // standard error holds only messages and can be compared whole.
    bool progress = false;
    // Empty in the cases that do not ask about this computer's own configuration; detect() fills
    // it before it runs the command. It is copied into the environment at each run, so a change
    // counts from the next run on.
    std::function<std::unique_ptr<platform::SystemSettings>()> system;

    // The patient default suits shops where every exchange is answered: a long wait costs nothing
    // there, and a slow machine does not turn an answer into silence. A shop with a mute, moved or
    // switched-off checker passes a short time instead, because each unanswered try is waited out
    // to its end.
    explicit Shop(const QList<CheckerConfig>& checkers, int replyMs = kPatientReplyMs)
        : replyTimeoutMs(replyMs)
    {
        for (const CheckerConfig& c : checkers)
            lan.addChecker(c);
        QString error;
        // Ends the whole program rather than using QVERIFY, which on failure only returns from the
        // function it stands in. From a constructor that would leave the test running on against a
        // network that never started.
        if (!lan.start(QStringLiteral("127.255.255.255"), 0, 0, &error))
            qFatal("simulated LAN did not start: %s", qPrintable(error));
    }

    // Runs one command to its end inside this process. Without settings it makes them from the
    // network and describes this computer with the constants above. With settings it takes them as
    // they are and adds nothing, so a caller whose command judges addresses must fill in the
    // computer's addresses, gateways and networks, as numberMendsTheWalk does.
    Result run(const QStringList& arguments, std::optional<EngineSettings> settings = std::nullopt)
    {
        Result r;
        // The streams write through pointers into r's own strings, so r has to exist before them
        // and stay in place until runCli has returned.
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        cli::Environment environment;
        environment.progress = progress;
        environment.settings = settings ? *settings : fastSettings(lan, replyTimeoutMs);
        if (!settings) {
            environment.settings->thisComputersAddresses =
                QStringList{QStringLiteral("127.0.0.1"), kThisComputer, QStringLiteral("10.1.1.9")};
            environment.settings->thisComputersGateways = QStringList{kGateway};
            environment.settings->thisComputersNetworks = kThisComputersNetworks;
        }
        environment.systemSettings = system;
        r.code = cli::runCli(arguments, out, err, environment);
        return r;
    }

    // Looked up by MAC because the MAC stays while set-ip and number change the address. The
    // result is the live simulated checker and not a snapshot, which is what lets QTRY_COMPARE
    // read its restart count again and again until it changes.
    sim::SimulatedChecker* checker(const CheckerConfig& c) const { return lan.checkerByMac(c.mac); }
    QList<QByteArray> moduleReceived(const CheckerConfig& c) const
    {
        return lan.received(c.mac, LogEntry::Channel::Module);
    }
    // The frames to the price checker behind the module, such as the type query of a search and
    // its acknowledgement. A change of mode shows here and not among the module's commands.
    QList<QByteArray> checkerReceived(const CheckerConfig& c) const
    {
        return lan.received(c.mac, LogEntry::Channel::Checker);
    }
    QList<QByteArray> changesSent() const { return changesIn(lan); }
};

// The shop built into the program, with the command line pointed at it as
// --simulate points it, and the tests' short waits.
struct BuiltInShop {
    SimulatedShop shop;

    explicit BuiltInShop(const QList<CheckerConfig>& checkers) : shop(checkers)
    {
        QString error;
        if (!shop.start(&error))
            qFatal("built-in shop did not start: %s", qPrintable(error));
    }

    // Takes the arguments by value because it may add the password option to them. The checkers
    // keep what each run did, so a job and its restore can be run one after the other on the same
    // shop.
    Result run(QStringList arguments)
    {
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        cli::Environment environment;
        environment.settings = shop.settings(fastTiming(kSilenceMs));
        // Commands that talk to the checkers get the password file; detect only looks at this
        // computer and is run without it. value(0) gives an empty string for an empty list, where
        // arguments[0] would not be allowed.
        if (!m_passwords.isEmpty() && arguments.value(0) != QLatin1String("detect"))
            arguments << QStringLiteral("--password-file") << m_passwords;
        r.code = cli::runCli(arguments, out, err, environment);
        return r;
    }

    // Every command run from here on is given the demo shop's two module
    // passwords, as a technician who knows them would.
    void giveTheDemosPasswords()
    {
        // Until this is set, run() adds no password option and the protected modules refuse the
        // login. The file holds one password a line, and each module takes the one that fits it.
        // It lies in m_folder, which goes only with the shop, so the path stays good for the later
        // runs.
        m_passwords = m_folder.filePath(QStringLiteral("hasla"));
        QFile file(m_passwords);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(sim::kDemoShopPassword) + '\n' + sim::kDemoShopSecondPassword + '\n') < 0)
            qFatal("the password file was not written");
    }

    sim::SimulatedChecker* checker(const QString& mac) { return shop.lan().checkerByMac(mac); }

private:
    QTemporaryDir m_folder;
    QString m_passwords;
};

// Replaces the checker's whole list of rules, so two calls do not add up. A rule is the beginning
// of a command, the answer to give to it, and how many times, -1 being every time. {"SBR", "C",
// -1} answers C to each SBR4, and a rule with the count 1 leaves the second try to the module's
// usual answer.
CheckerConfig withRules(CheckerConfig c, QList<AnswerRule> rules)
{
    c.faults.answerRules = std::move(rules);
    return c;
}

// A checker of type '2' is listed as KTM together with its present mode: "KTM (tryb
// 3-liniowy/swobodny)" for true, "KTM (tryb 2-liniowy)" for false. One from checkerAt() without a
// type is listed as KR/KS/KT, and a mode for it is refused.
CheckerConfig modeCapable(int lastOctet, bool threeLine)
{
    CheckerConfig c = checkerAt(lastOctet, '2');
    c.threeLineMode = threeLine;
    return c;
}

// Answers the echo and nothing else: every login goes unanswered.
CheckerConfig mute(int lastOctet)
{
    // Because the echo is still answered, a search lists such a checker, as not-reachable, instead
    // of missing it. Each command that needs a login then waits out its tries: three of L in a
    // scan or a restart.
    return withRules(checkerAt(lastOctet), {{"L", "", -1}});
}

// Its module says that its settings are wrong. A scan lists it as settings-error with the outcome
// ok, a configure of that checker is refused until it is repaired, and a restart is taken as
// usual.
CheckerConfig erroneous(int lastOctet)
{
    CheckerConfig c = checkerAt(lastOctet);
    c.settingsError = true;
    return c;
}

// Keeps the order and the repeats. The letter picks the kind of command: 'S' gives the settings
// written and 'I' the resets, so an empty list shows that none of that kind was sent.
QList<QByteArray> commandsStartingWith(const QList<QByteArray>& sent, char letter)
{
    QList<QByteArray> found;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(found),
                 [&](const QByteArray& p) { return p.startsWith(letter); });
    return found;
}

// The fixed part of the profile, as a module holds it once written.
const QList<QPair<QByteArray, QByteArray>> kFixedProfile{
    {"RM", "1"}, {"TP", "0"},    {"CT", "255"},  {"RC", "0"}, {"SE", "0"}, {"PW", ""},
    {"BR", "4"}, {"PN", "1001"}, {"DP", "1001"}, {"PR", "0"}, {"BB", "1"}, {"FC", "0"},
    {"MD", "0"}, {"SA", "0"},    {"F1", "1"},    {"F2", "0"}, {"F3", "0"}, {"S1", "2"},
    {"U1", "1"}, {"U2", "0"},    {"U3", "0"},    {"E1", "3"},
};

// True only when each pair of the table matches. Server, router and mask (DI, GI, NM) are not in
// the table, so the answer does not depend on what a test configured. PW is in it as empty, so a
// module that keeps a password fails this check, and the password cases compare PW by themselves.
// The pointer must not be null.
bool holdsFixedProfile(const sim::SimulatedChecker* checker)
{
    return std::all_of(kFixedProfile.begin(), kFixedProfile.end(), [&](const auto& setting) {
        return checker->setting(setting.first) == setting.second;
    });
}

// Splits an aligned table into its cells (cells hold no double space).
QList<QStringList> tableCells(const QStringList& lines)
{
    // Static, so the pattern is compiled once. Two or more blanks part the cells and a single one
    // stays inside: "IP sprawdzarki  IP serwera" gives two cells. An empty cell would melt into
    // the gap and shift the ones after it, so the expected rows rely on the "-" that the table
    // prints for a missing value.
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    QList<QStringList> cells;
    for (const QString& line : lines)
        cells << line.split(gap);
    return cells;
}

// Splits CSV into rows of cells, quoted as RFC 4180 has it.
QList<QStringList> csvRows(const QString& text)
{
    // A small state machine over the characters: cell grows into row, row into rows. It is used
    // where a value may hold commas or quotes; scanFormatsAgree, whose values hold neither, splits
    // its lines at the commas.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    // Stays set across commas and line ends, which are plain text while it is true. That is how
    // one cell can hold a line end sent by a device without starting a new row.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Has to be tested before the single quote below. Within quotes a doubled quote stands for
        // one, and ++i passes over its second half: "a""b" gives a"b. mid() past the end gives an
        // empty string, so a quote that is the last character counts as a closing one.
        if (quoted && c == QLatin1Char('"') && text.mid(i + 1, 1) == QLatin1String("\"")) {
            cell += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            // An opening or closing quote flips the state and is not part of the value, so a cell
            // reads the same whether the program quoted it or not.
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (!quoted && c == QLatin1Char('\n')) {
            // A row is handed over only at its line end, so the last row has to end with one too.
            // The appended list is a copy, which is why row and cell can be cleared for the next
            // line.
            rows << (row << cell);
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    return rows;
}

// A command's JSON output: its array of records, each one object.
QList<QJsonObject> jsonRecords(const Result& r)
{
    // Reads the whole of standard output as one document, so a stray message printed among the
    // records makes the parse fail instead of going unnoticed.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    // Bad output only warns, and an empty list comes back. The test then fails at its own
    // comparison, with the output it could not read in the log; a caller therefore has to compare
    // the number of records or a field of them.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qWarning("not a JSON array (%s): %s", qPrintable(error.errorString()), qPrintable(r.out));
    QList<QJsonObject> records;
    for (const QJsonValue& value : document.array())
        records << value.toObject();
    return records;
}

// One entry for each record, in their order, so a whole column is compared in a single QCOMPARE. A
// null becomes the word null and so stays apart from an empty text. A key that a record lacks
// gives an empty string, and so does a value that is not text.
QStringList field(const QList<QJsonObject>& records, const char* key)
{
    QStringList values;
    for (const QJsonObject& record : records)
        values << (record[QLatin1String(key)].isNull() ? QStringLiteral("null")
                                                       : record[QLatin1String(key)].toString());
    return values;
}

// A JSON value as its CSV cell holds it: null empty, a list's items separated by spaces.
QString asCsvCell(const QJsonValue& value)
{
    // The items ["server", "mask"] become "server mask", and an empty list becomes an empty cell.
    // This is how the field unread looks in CSV.
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue& item : value.toArray())
            items << item.toString();
        return items.join(QLatin1Char(' '));
    }
    // toString() of a number is empty, so numbers need a branch of their own. A null takes the
    // other branch and comes out empty, as CSV has it.
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

// Written out rather than taken from tibbo::ErrorText, so the cases that use it fix the very words
// a technician reads and not merely that the program agrees with its own table.
const QString kDenied = QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");

} // namespace

// Each test with checkers makes its own shop, so no test depends on what another did to a module.
// Two files outlive a test, the notes of this computer and the demo shop's saved state, and the
// cases that write there clear up after themselves. A slot ending in _data supplies the rows of
// the test it is named after, which runs once for each row.
class TstCli : public QObject {
    Q_OBJECT
private slots:
    void scanMatchesTheSimulatedShop();
    void silentCheckerFirstCostsOnlyItself_data();
    void silentCheckerFirstCostsOnlyItself();
    void scanFormatsAgree_data();
    void scanFormatsAgree();
    void scanChangesNothing();
    void badUsageSendsNothing_data();
    void badUsageSendsNothing();
    void help();
    void setIp_data();
    void setIp();
    void setIpSendsOnlyAChange_data();
    void setIpSendsOnlyAChange();
    void theJournalSaysWhatHappened();
    void macForms_data();
    void macForms();
    void addressesOutsideThisComputersNetworks_data();
    void addressesOutsideThisComputersNetworks();
    void everyCommandAnswersInRecords_data();
    void everyCommandAnswersInRecords();
    void textFromTheNetworkStaysData();
    void numberMendsTheWalk();
    void numberStopsAtTheFirstFailure();
    void numberPassesOverTheBuiltInShopsHosts();
    void searchFindsNoChecker_data();
    void searchFindsNoChecker();
    void configureAllLeavesTheProfile();
    void configureAllWritesOnlyWhatIsGiven();
    void modulePasswordSources_data();
    void modulePasswordSources();
    void configureKeepsOrChangesTheModulePassword_data();
    void configureKeepsOrChangesTheModulePassword();
    void configureAllGoesOnAfterAFailure();
    void configureAllRefusedWithAnUnreachableChecker();
    void configureOne_data();
    void configureOne();
    void oneCheckerRefusals_data();
    void oneCheckerRefusals();
    void configureOneFailure();
    void aDeniedLoginExitsAlike_data();
    void aDeniedLoginExitsAlike();
    void dryRunSendsNothing_data();
    void dryRunSendsNothing();
    void repair_data();
    void repair();
    void repairOnlyAnErroneousModule_data();
    void repairOnlyAnErroneousModule();
    void restart_data();
    void restart();
    void restartAll();
    void detect_data();
    void detect();
    void progressOnlyWhenWanted_data();
    void progressOnlyWhenWanted();
    void socketFailureEndsWithCodeFive();
    void restoreUndoesAJob_data();
    void restoreUndoesAJob();
    void restoreRefusesABadFile_data();
    void restoreRefusesABadFile();
    void noJobWithoutItsBackup_data();
    void noJobWithoutItsBackup();
    void applyChangesOnlyWhatDiffers_data();
    void applyChangesOnlyWhatDiffers();
    void applyRefusesABadFile_data();
    void applyRefusesABadFile();
    void applyGoesOnPastACheckerItCannotChange_data();
    void applyGoesOnPastACheckerItCannotChange();
    void applyTakesABackup();
    void applySetsNotes();
    void noteKeptOrRefused_data();
    void noteKeptOrRefused();
    void aNoteFollowsItsChecker();
    void aModuleDenyingTheLoginFailsWhereDeclared_data();
    void aModuleDenyingTheLoginFailsWhereDeclared();
    void scanNamesTheComputerAndTheTime();
    void aWholeJobOnTheBuiltInShop();
    void theDemoShopLivesOnBetweenRuns();
    void theProgram();
};

// Checks one scan in two ways: against a written list of ten checkers, which fixes states, types
// and outcomes, and against the simulated modules themselves, which fixes the values read. The
// short reply time is needed because some of these checkers leave requests unanswered.
void TstCli::scanMatchesTheSimulatedShop()
{
    Shop shop(sim::demoShop(), kSilenceMs);
    const Result r = shop.run({QStringLiteral("scan"), QStringLiteral("--json")});
    // Its protected module refuses the empty login: a script is told by the exit code.
    QCOMPARE(r.code, 3);
    const QList<QJsonObject> records = jsonRecords(r);
    QCOMPARE(records.size(), shop.lan.checkers().size());

    // The list's order: descending addresses, the two sharing one address last.
    struct Expected {
        // The last number of the MAC 2.0.0.1.0.N. The type is a QJsonValue so that a null, a type
        // that could not be read, differs from a text.
        int mac;
        QJsonValue type;
        QString state;
        QStringList unread;
        QString outcome;
    };
    const QList<Expected> expected{
        {12, QJsonValue::Null, "not-reachable", {"server", "router", "mask", "type"}, "unreachable"}, // off
        {11, QJsonValue::Null, "password-protected", {"server", "router", "mask", "type"}, "denied"},
        {10, QJsonValue::Null, "password-protected", {"server", "router", "mask", "type"}, "denied"},
        {7, QJsonValue::Null, "reachable", {"type"}, "unreachable"}, // silent on frames
        {6, "KR/KS/KT", "settings-error", {}, "ok"},
        {5, "KTM (tryb 3-liniowy/swobodny)", "reachable", {}, "ok"},
        {4, "KTM (tryb 2-liniowy)", "reachable", {}, "ok"},
        {3, "KR/KS/KT", "reachable", {}, "ok"},
        {2, "KR/KS/KT", "reachable", {}, "ok"},
        {1, "KR/KS/KT", "reachable", {}, "ok"},
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject record = records[i];
        QCOMPARE(record.keys(),
                 (QStringList{"host", "ip", "mac", "mac_hex", "mask", "message", "note", "outcome", "router",
                              "server", "state", "time", "type", "unread"}));
        const sim::SimulatedChecker* checker = shop.lan.checkerByMac(record["mac"].toString());
        QVERIFY2(checker, qPrintable(record["mac"].toString()));
        QCOMPARE(record["ip"].toString(), checker->ip());
        const QStringList unread = record["unread"].toVariant().toStringList();
        // A setting named in unread has to be null in the record, which toString() turns into an
        // empty text. One not named there has to be exactly what the module holds under its code:
        // DI for the server, GI for the router, NM for the mask.
        for (const auto& [key, code] : {std::pair{"server", "DI"}, {"router", "GI"}, {"mask", "NM"}})
            QCOMPARE(record[key].toString(),
                     unread.contains(key) ? QString() : QString::fromLatin1(checker->setting(code)));
        // Has to come before the lines that read expected[i]: the list has ten rows, and the pair
        // at one address would index past its end.
        if (i >= expected.size()) {
            // The pair sharing an address: whatever was read there may be either's.
            QCOMPARE(record["ip"].toString(), QStringLiteral("127.0.0.2"));
            QCOMPARE(record["outcome"].toString(), QStringLiteral("shared-address"));
            continue;
        }
        QCOMPARE(record["mac"].toString(), QStringLiteral("2.0.0.1.0.%1").arg(expected[i].mac));
        // The number as two hex digits, filled with a zero and in capitals: 7 gives 07 and 12
        // gives 0C.
        QCOMPARE(record["mac_hex"].toString(),
                 QStringLiteral("02:00:00:01:00:%1").arg(expected[i].mac, 2, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(record["type"], expected[i].type);
        QCOMPARE(record["state"].toString(), expected[i].state);
        QCOMPARE(record["unread"].toVariant().toStringList(), expected[i].unread);
        QCOMPARE(record["outcome"].toString(), expected[i].outcome);
        // The record's message has to be the text of the code that its outcome stands for. Both
        // ways of being unreachable, switched off and silent on frames, are told as no answer.
        const int code = expected[i].outcome == "ok"       ? tibbo::kSuccess
                         : expected[i].outcome == "denied" ? tibbo::kAccessDenied
                                                           : tibbo::kNoAnswer;
        QCOMPARE(record["message"].toString(), tibbo::ErrorText(code));
    }
    // Of the two at one address exactly one is not-reachable. Which of them it is stays open,
    // since either may have answered first.
    QCOMPARE(field(records.mid(expected.size()), "state").count("not-reachable"), 1);
    // The denial is told as the module gave it.
    QCOMPARE(r.err.trimmed(), tibbo::ErrorText(tibbo::kAccessDenied));
}

void TstCli::silentCheckerFirstCostsOnlyItself_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << "--json";
    QTest::newRow("csv") << "--csv";
}

// The window stops its phases at the first checker that fails; a script's
// search reads every other checker whole.
void TstCli::silentCheckerFirstCostsOnlyItself()
{
    QFETCH(QString, format);
    // The list goes down by address, so .9 comes first although it is added second. A search that
    // stopped at its first failure would therefore leave both working checkers unread.
    const CheckerConfig silent = mute(9);
    CheckerConfig working = modeCapable(5, true);
    working.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}, {"NM", "255.255.255.0"}};
    Shop shop({working, silent, checkerAt(4)}, kSilenceMs);
    const Result r = shop.run({QStringLiteral("scan"), format});
    QCOMPARE(r.code, 0);
    // Both formats are brought to one shape, a map from key to text, so the checks below are
    // written once. A JSON null is kept as the word null because that is the one thing an empty
    // CSV cell cannot tell apart from an empty text.
    QList<QMap<QString, QString>> records;
    if (format == QLatin1String("--json")) {
        for (const QJsonObject& o : jsonRecords(r)) {
            QMap<QString, QString> record;
            for (auto it = o.begin(); it != o.end(); ++it)
                record.insert(it.key(), it->isNull() ? QStringLiteral("null") : asCsvCell(*it));
            records << record;
        }
    } else {
        QList<QStringList> rows = csvRows(r.out);
        // The header comes off before the rows are read. Its order is compared as well, because a
        // script may pick CSV columns by position, while JSON fields go by name.
        const QStringList keys = rows.takeFirst();
        QCOMPARE(keys, (QStringList{"ip", "server", "router", "mac", "type", "state", "mac_hex", "mask",
                                    "unread", "outcome", "message", "host", "time", "note"}));
        for (const QStringList& row : rows) {
            QCOMPARE(row.size(), keys.size());
            QMap<QString, QString> record;
            for (qsizetype i = 0; i < keys.size(); ++i)
                record.insert(keys[i], row[i]);
            records << record;
        }
    }
    // CSV has no null: an empty cell.
    const QString none = format == QLatin1String("--json") ? QStringLiteral("null") : QString();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0]["ip"], silent.ip);
    QCOMPARE(records[0]["state"], QStringLiteral("not-reachable"));
    QCOMPARE(records[0]["unread"], QStringLiteral("server router mask type"));
    QCOMPARE(records[0]["outcome"], QStringLiteral("unreachable"));
    QCOMPARE(records[0]["message"], tibbo::ErrorText(tibbo::kNoAnswer));
    QCOMPARE(records[0]["server"], none);
    QCOMPARE(records[0]["mask"], none);
    QCOMPARE(records[0]["type"], none);
    const QList<QStringList> complete{
        {working.ip, "192.168.1.10", "192.168.1.1", "255.255.255.0", "KTM (tryb 3-liniowy/swobodny)",
         "00:24:77:28:11:05"},
        {"127.0.0.4", "0.0.0.1", "0.0.0.1", "0.0.0.0", "KR/KS/KT", "00:24:77:28:11:04"}};
    // records[0] is the silent checker, already judged above, so complete[0], the one at .5,
    // belongs to records[1] and complete[1] to records[2].
    for (int i = 0; i < 2; ++i) {
        const QMap<QString, QString>& record = records[i + 1];
        QCOMPARE((QStringList{record["ip"], record["server"], record["router"], record["mask"],
                              record["type"], record["mac_hex"]}),
                 complete[i]);
        QCOMPARE(record["state"], QStringLiteral("reachable"));
        QCOMPARE(record["unread"], QString());
        QCOMPARE(record["outcome"], QStringLiteral("ok"));
        QCOMPARE(record["message"], QString());
    }
    // The silent checker cost its three login tries of the server and nothing more.
    QCOMPARE(shop.moduleReceived(silent), (QList<QByteArray>{"X", "L", "L", "L"}));
}

void TstCli::scanFormatsAgree_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("table") << QString();
    QTest::newRow("json") << "--json";
    QTest::newRow("csv") << "--csv";
}

// Reads the same three checkers in one of the three formats, cuts the output down to the seven
// columns of the table, and compares it with one expected list. Only the words for a state and the
// sign for a missing note differ between people's table and the machine formats.
void TstCli::scanFormatsAgree()
{
    QFETCH(QString, format);
    CheckerConfig working = checkerAt(5);
    working.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}};
    Shop shop({working, modeCapable(4, true), erroneous(3)});
    const QString mac = QStringLiteral("0.36.119.40.17.%1");
    // The technician's note, which no module holds, shows with its checker.
    QString error;
    QVERIFY2(config::SetNote(testNotesFile(), mac.arg(4), QStringLiteral("Nabiał"), &error),
             qPrintable(error));
    QStringList arguments{QStringLiteral("scan")};
    if (!format.isEmpty())
        arguments << format;
    const Result r = shop.run(arguments);
    // Taken away before the first check of the result. A QCOMPARE that fails leaves the test at
    // once, and a note still in the shared file would then show up in the cases that follow.
    QVERIFY(config::SetNote(testNotesFile(), mac.arg(4), QString(), &error));
    QCOMPARE(r.code, 0);
    // Checkers answered: no hint of what to check.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));

    // ip, server, router, mac, type, state, note
    QList<QStringList> rows;
    if (format == QLatin1String("--json")) {
        for (const QJsonValue& value : QJsonDocument::fromJson(r.out.toUtf8()).array()) {
            const QJsonObject o = value.toObject();
            rows << QStringList{o["ip"].toString(),  o["server"].toString(), o["router"].toString(),
                                o["mac"].toString(), o["type"].toString(),   o["state"].toString(),
                                o["note"].toString()};
        }
    } else if (format == QLatin1String("--csv")) {
        QStringList lines = r.outLines();
        QCOMPARE(lines.takeFirst(),
                 QStringLiteral(
                     "ip,server,router,mac,type,state,mac_hex,mask,unread,outcome,message,host,time,note"));
        for (const QString& line : lines) {
            // A plain split is enough here, since no value in this shop holds a comma or a quote.
            // The first six cells and the last one are the columns the table has; those between
            // are for scripts only.
            const QStringList cells = line.split(QLatin1Char(','));
            rows << cells.mid(0, 6) + QStringList{cells.last()};
        }
    } else {
        QStringList lines = r.outLines();
        // takeLast() also removes the count from the lines, so that only the heading and the
        // checkers are left to be split into cells.
        QCOMPARE(lines.takeLast(), QStringLiteral("Sprawdzarek: 3"));
        const QList<QStringList> cells = tableCells(lines);
        QCOMPARE(cells[0], (QStringList{"IP sprawdzarki", "IP serwera", "IP routera", "MAC",
                                        "Typ sprawdzarki", "Stan", "Opis"}));
        rows = cells.mid(1);
    }
    const bool people = format.isEmpty();
    const QString none = people ? QStringLiteral("-") : QString();
    QCOMPARE(rows, (QList<QStringList>{
                       {"127.0.0.5", "192.168.1.10", "192.168.1.1", mac.arg(5), "KR/KS/KT",
                        people ? "dostępna" : "reachable", none},
                       {"127.0.0.4", "0.0.0.1", "0.0.0.1", mac.arg(4), "KTM (tryb 3-liniowy/swobodny)",
                        people ? "dostępna" : "reachable", "Nabiał"},
                       {"127.0.0.3", "0.0.0.1", "0.0.0.1", mac.arg(3), "KR/KS/KT",
                        people ? "błędne ustawienia" : "settings-error", none},
                   }));
}

void TstCli::scanChangesNothing()
{
    const QList<CheckerConfig> checkers{checkerAt(3), modeCapable(2, false)};
    Shop shop(checkers);
    QCOMPARE(shop.run({QStringLiteral("scan")}).code, 0);
    for (const CheckerConfig& c : checkers) {
        // A scan does talk to each module. Without this check the empty list of changes below
        // would also pass if the command had sent nothing at all.
        QVERIFY(!shop.moduleReceived(c).isEmpty());
        QCOMPARE(shop.checker(c)->restartCount(), 0);
    }
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

// The rows go from the form of the command line (command, options, number of arguments) to the
// values in it. Standard error is compared whole, so a row with several bad values also fixes
// which of them is judged first.
void TstCli::badUsageSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList{} << "Najpierw podaj polecenie. Pomoc: checkerconf-cli --help";
    QTest::newRow("option first") << QStringList{"--simulate", "scan"}
                                  << "Najpierw podaj polecenie. Pomoc: checkerconf-cli --help";
    QTest::newRow("unknown command") << QStringList{"format"} << "Nieznane polecenie: format";
    QTest::newRow("the old list command") << QStringList{"list"} << "Nieznane polecenie: list";
    QTest::newRow("json and csv") << QStringList{"scan", "--json", "--csv"}
                                  << "--json i --csv wykluczają się";
    QTest::newRow("argument too many")
        << QStringList{"scan", "10.0.0.1"} << "Nadmiarowy argument: 10.0.0.1. Użycie: checkerconf-cli scan";
    QTest::newRow("set-ip without address")
        << QStringList{"set-ip", "0.36.119.40.17.3"}
        << "Brak argumentu ADRES. Użycie: checkerconf-cli set-ip MAC ADRES";
    QTest::newRow("unknown option") << QStringList{"scan", "--bogus"} << "Nieznana opcja: --bogus";
    QTest::newRow("unknown option with a value")
        << QStringList{"restart", "--all", "--bogus=1"} << "Nieznana opcja: --bogus";
    QTest::newRow("unknown short option") << QStringList{"scan", "-x"} << "Nieznana opcja: -x";
    QTest::newRow("option without its value")
        << QStringList{"configure", "127.0.0.3", "--server"} << "Brak wartości opcji --server";
    QTest::newRow("an empty backup folder")
        << QStringList{"number", "10.1.1.1", "--backup-dir", ""} << "Brak wartości opcji --backup-dir";
    QTest::newRow("value to a flag") << QStringList{"scan", "--json=yes"}
                                     << "Opcja --json nie przyjmuje wartości";
    const QString macForms =
        QStringLiteral(" (sześć liczb od 0 do 255 rozdzielonych kropkami albo sześć par cyfr "
                       "szesnastkowych rozdzielonych dwukropkami lub myślnikami)");
    // Each breaks one rule of the two forms: a number above 255, five numbers, seven numbers, five
    // pairs, a pair of one digit, mixed separators, a digit that is not hex, groups of four,
    // blanks as separators, and a 0x in front.
    for (const char* mac : {"0.36.119.40.17.256", "0.36.119.40.17", "0.36.119.40.17.3.1", "00:24:77:28:11",
                            "00:24:77:28:11:3", "00:24-77:28:11:03", "00:24:77:28:11:0g", "0024.7728.1103",
                            "00 24 77 28 11 03", "0x00:24:77:28:11:03"})
        QTest::addRow("set-ip, MAC %s", mac) << QStringList{"set-ip", mac, "10.0.0.5"}
                                             << QStringLiteral("Nieprawidłowy MAC: ") + mac + macForms;
    QTest::newRow("set-ip, loopback")
        << QStringList{"set-ip", "0.36.119.40.17.3", "127.0.0.1"} << "Bad price checker's IP";
    QTest::newRow("set-ip, broadcast host")
        << QStringList{"set-ip", "0.36.119.40.17.3", "192.168.1.255"} << "Bad price checker's IP";
    QTest::newRow("number, network address")
        << QStringList{"number", "192.168.1.0"} << "Błędny początkowy adres IP";
    QTest::newRow("number, not an address") << QStringList{"number", "abc"} << "Błędny początkowy adres IP";
    // Every address is judged whole and as four decimal numbers before anything is sent.
    const QString mac = QStringLiteral("0.36.119.40.17.3");
    QTest::newRow("set-ip, text after the address")
        << QStringList{"set-ip", mac, "10.0.0.9 junk"} << "Bad price checker's IP";
    QTest::newRow("set-ip, short form") << QStringList{"set-ip", mac, "10.1"} << "Bad price checker's IP";
    QTest::newRow("set-ip, this computer's address")
        << QStringList{"set-ip", mac, kThisComputer} << "Adres 192.168.77.9 jest adresem tego komputera.";
    QTest::newRow("set-ip, this computer's gateway")
        << QStringList{"set-ip", mac, kGateway}
        << "Adres 192.168.77.1 jest adresem bramy domyślnej tego komputera.";
    QTest::newRow("set-ip, this computer's address in octal")
        << QStringList{"set-ip", mac, "192.168.77.011"} << "Bad price checker's IP";
    QTest::newRow("number, text after the address")
        << QStringList{"number", "10.0.0.9 x"} << "Błędny początkowy adres IP";
    QTest::newRow("configure, not an address")
        << QStringList{"configure", "300.1.1.1"} << "Nieprawidłowy adres: 300.1.1.1";
    QTest::newRow("configure, new address a broadcast host")
        << QStringList{"configure", "127.0.0.3", "--new-ip", "192.168.1.255"}
        << "Błędny numer IP sprawdzarki";
    QTest::newRow("configure, new address on loopback")
        << QStringList{"configure", "127.0.0.3", "--new-ip", "127.0.0.9"} << "Błędny numer IP sprawdzarki";
    QTest::newRow("configure, new address this computer's")
        << QStringList{"configure", "127.0.0.3", "--new-ip", kThisComputer}
        << "Adres 192.168.77.9 jest adresem tego komputera.";
    QTest::newRow("configure, short server")
        << QStringList{"configure", "127.0.0.3", "--server", "10.1"} << "Błędny numer IP serwera sprawdzarek";
    QTest::newRow("configure, text after the router")
        << QStringList{"configure", "127.0.0.3", "--router", "10.0.0.1 x"} << "Błędny numer IP routera";
    QTest::newRow("configure, mask with a gap")
        << QStringList{"configure", "127.0.0.3", "--mask", "255.0.255.0"} << "Błędna maska podsieci";
    QTest::newRow("configure --all, mask with a gap")
        << QStringList{"configure", "--all", "--mask", "1.2.3.4"} << "Błędna maska podsieci";
    QTest::newRow("repair, short form") << QStringList{"repair", "127.1"} << "Nieprawidłowy adres: 127.1";
    QTest::newRow("configure, no checker named")
        << QStringList{"configure", "--server", "10.0.0.1"} << "Podaj ADRES sprawdzarki albo --all";
    QTest::newRow("configure, both") << QStringList{"configure", "--all", "127.0.0.5", "--server", "10.0.0.1"}
                                     << "Podano i ADRES 127.0.0.5, i --all: podaj jedno z nich";
    QTest::newRow("configure --all, a mode") << QStringList{"configure", "--all", "--mode", "2-line"}
                                             << "--mode dotyczy jednej sprawdzarki, nie --all";
    QTest::newRow("configure --all, a new address")
        << QStringList{"configure", "--all", "--new-ip", "10.0.0.5"}
        << "--new-ip dotyczy jednej sprawdzarki, nie --all";
    QTest::newRow("configure --all, --force")
        << QStringList{"configure", "--all", "--force", "--server", "10.0.0.1"}
        << "--force dotyczy jednej sprawdzarki, nie --all";
    QTest::newRow("configure, unknown mode")
        << QStringList{"configure", "127.0.0.3", "--mode", "free"} << "--mode: 3-line albo 2-line, nie free";
    QTest::newRow("configure --all, nothing given")
        << QStringList{"configure", "--all"} << "Brak danych do zapisania";
    // Checked as the dialog checks them: mask, server, router.
    QTest::newRow("configure --all, mask first")
        << QStringList{"configure", "--all",   "--router", "x",
                       "--server",  "0.0.0.0", "--mask",   "255.255.255.255"}
        << "Błędna maska podsieci";
    QTest::newRow("configure --all, then server")
        << QStringList{"configure", "--all",   "--router", "x",
                       "--server",  "0.0.0.0", "--mask",   "255.255.255.0"}
        << "Błędny numer IP serwera sprawdzarek";
    QTest::newRow("configure --all, then router")
        << QStringList{"configure", "--all", "--router", "x", "--server", "10.0.0.1"}
        << "Błędny numer IP routera";
    QTest::newRow("repair, not an address")
        << QStringList{"repair", "checker"} << "Nieprawidłowy adres: checker";
    QTest::newRow("restart, nothing named")
        << QStringList{"restart", "--csv"} << "Podaj ADRES sprawdzarki albo --all";
    QTest::newRow("restart, both") << QStringList{"restart", "127.0.0.3", "--all"}
                                   << "Podano i ADRES 127.0.0.3, i --all: podaj jedno z nich";
    QTest::newRow("restart, not an address")
        << QStringList{"restart", "0.0.0.0"} << "Nieprawidłowy adres: 0.0.0.0";
    QTest::newRow("port out of range")
        << QStringList{"scan", "--module-port", "70000"} << "Nieprawidłowy numer portu --module-port: 70000";
    QTest::newRow("count without a simulation")
        << QStringList{"scan", "--count", "3"} << "--scenario i --count działają tylko z --simulate";
    QTest::newRow("LAN option to detect")
        << QStringList{"detect", "--count", "3"} << "Nieznana opcja: --count";
    QTest::newRow("detect, an address without a mask")
        << QStringList{"detect", "192.168.1.5"} << "Podano IP 192.168.1.5 bez MASKI: podaj oba albo żadnego";
}

void TstCli::badUsageSendsNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    Shop shop({checkerAt(3)});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, cli::kExitUsage);
    QCOMPARE(r.err.trimmed(), message);
    QVERIFY(r.out.isEmpty());
    // The whole log is empty and not only its changes: a refusal for bad usage comes before the
    // search. Standard output is empty as well, so a script that reads records cannot take an
    // error for one.
    QCOMPARE(shop.lan.log().size(), 0);
}

// The texts are checked for what they must contain, so they can be reworded freely; only the usage
// line at the top is fixed. The shop has no checkers and its log has to stay empty, since asking
// for help needs no search.
void TstCli::help()
{
    Shop shop({});
    const Result general = shop.run({QStringLiteral("--help")});
    QCOMPARE(general.code, 0);
    QVERIFY(general.out.startsWith(QStringLiteral("Użycie: checkerconf-cli POLECENIE [opcje]\n")));
    // Searched for with a line end and two blanks in front, which ties each name to the start of
    // its line in the list of commands. A mention of the same word in running text does not count.
    for (const char* command : {"scan", "set-ip MAC ADRES", "number START", "configure ADRES|--all",
                                "repair ADRES", "restart ADRES|--all", "detect [IP MASKA]"})
        QVERIFY2(general.out.contains(QStringLiteral("\n  ") + QString::fromLatin1(command)), command);
    QVERIFY(general.out.contains(QStringLiteral("64 błędne użycie")));
    // The semicolon after ok belongs to the text looked for. Two letters alone would turn up
    // inside other words and prove nothing.
    for (const char* outcome :
         {"ok;", "rejected", "internal-error", "denied", "unreachable", "not-sent", "refused", "needs-repair",
          "shared-address", "skipped", "planned", "not-detected"})
        QVERIFY2(general.out.contains(QString::fromLatin1(outcome)), outcome);
    for (const char* command : {"scan", "set-ip", "number", "configure", "repair", "restart", "detect"}) {
        const Result help = shop.run({QString::fromLatin1(command), QStringLiteral("--help")});
        for (const char* text : {"--json", "--csv", "  outcome ", "  message "})
            QVERIFY2(help.out.contains(QString::fromLatin1(text)),
                     qPrintable(command + QStringLiteral(": ") + text));
    }
    for (const char* command : {"set-ip", "number", "configure", "repair"}) {
        const Result help = shop.run({QString::fromLatin1(command), QStringLiteral("--help")});
        QVERIFY2(help.out.contains(QStringLiteral("--force")), command);
        // Among these four commands repair alone has no --dry-run, and its help must not offer
        // one. The name is made a QByteArray because comparing two char pointers would compare
        // addresses and not letters.
        QCOMPARE(help.out.contains(QStringLiteral("--dry-run")), QByteArray(command) != "repair");
    }

    const Result configure = shop.run({QStringLiteral("configure"), QStringLiteral("--help")});
    QCOMPARE(configure.code, 0);
    QVERIFY(
        configure.out.startsWith(QStringLiteral("Użycie: checkerconf-cli configure ADRES|--all [opcje]\n")));
    for (const char* option :
         {"--all", "--server <adres>", "--mask <maska>", "--router <adres>", "--mode <tryb>",
          "--new-ip <adres>", "--quiet", "--simulate", "--broadcast <adres>"})
        QVERIFY2(configure.out.contains(QString::fromLatin1(option)), option);
    // What a script reads, documented where the user looks.
    for (const char* text : {"--json", "--csv", "  ip ", "  new_ip ", "  mac_hex ", "  mode ", "  outcome ",
                             "  message ", "needs-repair"})
        QVERIFY2(configure.out.contains(QString::fromLatin1(text)), text);
    QCOMPARE(shop.lan.log().size(), 0);
}

void TstCli::setIp_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("mac"); // the one named on the command line
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("force");
    const QString mac = checkerAt(3).mac;
    // The beginning of the assignment for this checker: the letter A and the MAC, which in the
    // full command are followed by // and the new address. A rule on it leaves assignments meant
    // for other MACs alone.
    const QByteArray assignment = "A" + mac.toLatin1();
    // A checker moved off loopback cannot answer from there: the search after
    // the assignment does not find it, and the technician is told so.
    const QString notFound = QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem 10.1.1.5.");
    const QString noAnswer = tibbo::ErrorText(tibbo::kNoAnswer);
    QTest::newRow("taken") << QList<AnswerRule>{} << 4 << notFound.arg(mac) << true << mac << noAnswer
                           << false;
    // One refusal costs another try and nothing more, so the rest of this row is the same as the
    // one above.
    QTest::newRow("refused once, then taken") << QList<AnswerRule>{{assignment, "C", 1}} << 4
                                              << notFound.arg(mac) << true << mac << noAnswer << false;
    // A module that answers C each time ends the command with 1, one that answers D with 3. In
    // both rows the checker keeps its old address, which the column moved says.
    QTest::newRow("refused every time")
        << QList<AnswerRule>{{assignment, "C", -1}} << 1 << tibbo::ErrorText(1) << false << mac
        << tibbo::ErrorText(1) << false;
    QTest::newRow("denied every time")
        << QList<AnswerRule>{{assignment, "D", -1}} << 3 << kDenied << false << mac << kDenied << false;
    // Silence is what a module that took its address gives, and what no module
    // at all gives: a MAC the search did not find takes --force.
    const QString nobody = QStringLiteral("0.36.119.40.17.99");
    QTest::newRow("no checker has the MAC, --force")
        << QList<AnswerRule>{} << 4 << notFound.arg(nobody) << false << nobody << noAnswer << true;
}

// A second checker stands by, because an assignment goes to the whole network: the one whose MAC
// is named has to move and the other has to keep its address. The result row shows "-" for the old
// address, as set-ip names a checker by MAC.
void TstCli::setIp()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, moved);
    QFETCH(QString, mac);
    QFETCH(QString, result);
    QFETCH(bool, force);
    const CheckerConfig c = withRules(checkerAt(3), rules);
    Shop shop({c, checkerAt(4)}, kSilenceMs);
    QStringList arguments{QStringLiteral("set-ip"), mac, QStringLiteral("10.1.1.5")};
    if (force)
        arguments << QStringLiteral("--force");
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed(), message);
    QCOMPARE(shop.checker(c)->ip(), moved ? QStringLiteral("10.1.1.5") : c.ip);
    QCOMPARE(shop.checker(checkerAt(4))->ip(), checkerAt(4).ip);
    const QList<QStringList> cells = tableCells(r.outLines());
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[1], (QStringList{mac, "-", "10.1.1.5", result}));
    // The assignment goes out by broadcast, and nothing else changes anything.
    QVERIFY(!shop.changesSent().isEmpty());
    for (const LogEntry& e : shop.lan.log()) {
        if (e.direction == LogEntry::Direction::Received && e.payload.startsWith('A'))
            QVERIFY2(e.broadcast && e.payload == "A" + mac.toLatin1() + "//10.1.1.5", e.payload.constData());
    }
    // Each change in the log has to be this one assignment. How many there are is left open, since
    // the number of tries differs from row to row.
    QCOMPARE(shop.changesSent(),
             QList<QByteArray>(shop.changesSent().size(), "A" + mac.toLatin1() + "//10.1.1.5"));
}

// Nothing is sent to a checker that holds the address already, nor, unless
// forced, to a MAC that no checker of the search has: neither leaves a backup.
void TstCli::setIpSendsOnlyAChange_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("outcome"); // of its record; empty: no record
    QTest::addColumn<QString>("message");
    const CheckerConfig first = sim::plainShop(2, SimulatedShop::kFirstChecker).first();
    QTest::newRow("its own address")
        << first.mac << first.ip << 0 << "unchanged"
        << QStringLiteral("Sprawdzarka %1 ma już adres %2: nie ma czego zmieniać.").arg(first.mac, first.ip);
    QTest::newRow("a MAC the search did not find")
        << QStringLiteral("0.36.119.40.17.99") << QStringLiteral("192.168.1.150") << 64 << QString()
        << QStringLiteral(
               "Żadna znaleziona sprawdzarka nie ma MAC 0.36.119.40.17.99. Aby mimo to nadać adres "
               "sprawdzarce o tym MAC, dodaj --force.");
}

void TstCli::setIpSendsOnlyAChange()
{
    QFETCH(QString, mac);
    QFETCH(QString, ip);
    QFETCH(int, code);
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    // On the in-memory network, where a checker's own address is one a checker may have.
    BuiltInShop shop(sim::plainShop(2, SimulatedShop::kFirstChecker));
    QTemporaryDir dir;
    const Result r = shop.run({QStringLiteral("set-ip"), mac, ip, QStringLiteral("--json"),
                               QStringLiteral("--backup-dir"), dir.path()});
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed(), message);
    QCOMPARE(outcome.isEmpty() ? QStringList() : field(jsonRecords(r), "outcome"),
             outcome.isEmpty() ? QStringList() : QStringList{outcome});
    // The search sends commands of its own, so the log is not empty. Only an A received by a
    // module would mean that an address was given out.
    for (const LogEntry& e : shop.shop.lan().log())
        QVERIFY2(e.direction != LogEntry::Direction::Received || !e.payload.startsWith('A'),
                 e.payload.constData());
    // Both the backups and the journal go to this folder. It has to stay empty, since a job that
    // sent nothing leaves neither of them.
    QVERIFY(QDir(dir.path()).isEmpty());
}

// The journal opens in a Polish spreadsheet, and says what came of each
// checker: one given an address and silent there did not get it done.
void TstCli::theJournalSaysWhatHappened()
{
    const CheckerConfig c = checkerAt(3);
    Shop shop({c, checkerAt(4)}, kSilenceMs);
    QTemporaryDir dir;
    const Result r = shop.run({QStringLiteral("set-ip"), c.mac, QStringLiteral("10.1.1.5"),
                               QStringLiteral("--backup-dir"), dir.path(), QStringLiteral("--json")});
    QCOMPARE(field(jsonRecords(r), "outcome"), QStringList{QStringLiteral("unanswered")});
    QFile journal(dir.filePath(QStringLiteral("dziennik.csv")));
    QVERIFY(journal.open(QIODevice::ReadOnly));
    const QByteArray bytes = journal.readAll();
    // The literal is split after the byte order mark because a hex escape takes in every hex digit
    // that follows it: written in one piece, the c of czas would become part of \xBF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "czas;zadanie;mac;przed;po;wynik\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The settings before hold semicolons, and are quoted.
    QVERIFY2(lines[1].contains(QStringLiteral(";Zmień IP;%1;\"IP 127.0.0.3; serwer ").arg(c.mac)),
             qPrintable(lines[1]));
    QVERIFY2(lines[1].endsWith(
                 QStringLiteral("\";IP 10.1.1.5;Sprawdzarka %1 nie odpowiada pod nowym adresem 10.1.1.5.")
                     .arg(c.mac)),
             qPrintable(lines[1]));

    // Outside this computer's networks no answer can be asked for, and the journal does not claim one.
    const CheckerConfig other = checkerAt(4);
    QCOMPARE(shop.run({QStringLiteral("set-ip"), other.mac, kOutside, QStringLiteral("--force"),
                       QStringLiteral("--backup-dir"), dir.path()})
                 .code,
             int(tibbo::kNoAnswer));
    // The file is still open from the first reading, which ended at its end. Going back to the
    // start makes readAll() give the whole journal again, now with the second job's line.
    QVERIFY(journal.seek(0));
    const QStringList more =
        QString::fromUtf8(journal.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The heading and one line for each job. A second run in the same folder adds to the journal
    // and neither starts it anew nor repeats the heading.
    QCOMPARE(more.size(), 3);
    QVERIFY2(more[2].endsWith(QStringLiteral(";IP %1;nadano, ale poza sieciami tego komputera odpowiedzi nie "
                                             "sprawdzono")
                                  .arg(kOutside)),
             qPrintable(more[2]));
}

void TstCli::macForms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("dotted decimal, as the modules give it") << "0.36.119.40.17.10";
    // Leading zeros do not make a number octal in a MAC: 017 is 17 and 010 is 10. In an IP address
    // the same zeros are refused, since other programs may read them as octal.
    QTest::newRow("dotted decimal with leading zeros") << "000.036.119.040.017.010";
    QTest::newRow("colon hex, as stickers print it") << "00:24:77:28:11:0A";
    QTest::newRow("dash hex, lower case") << "00-24-77-28-11-0a";
}

void TstCli::macForms()
{
    QFETCH(QString, typed);
    // The last number 10 is 0A in hex, so the rows also try a letter digit in both cases.
    const CheckerConfig c = checkerAt(10);
    Shop shop({c, checkerAt(4)}, kSilenceMs);
    const Result r =
        shop.run({QStringLiteral("set-ip"), typed, QStringLiteral("10.1.1.5"), QStringLiteral("--json")});
    // Moved off loopback, it does not answer there: reported, with the exit code of no answer.
    QCOMPARE(r.code, tibbo::kNoAnswer);
    // The module hears its own form, whatever the technician typed.
    QVERIFY(shop.moduleReceived(c).contains(QByteArray("A0.36.119.40.17.10//10.1.1.5")));
    QCOMPARE(shop.checker(c)->ip(), QStringLiteral("10.1.1.5"));
    const QList<QJsonObject> records = jsonRecords(r);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0]["mac"].toString(), c.mac);
    QCOMPARE(records[0]["mac_hex"].toString(), QStringLiteral("00:24:77:28:11:0A"));
    QCOMPARE(records[0]["new_ip"].toString(), QStringLiteral("10.1.1.5"));
    // The record gives the new address only. The old one is null although the search before the
    // assignment listed the checker.
    QVERIFY(records[0]["ip"].isNull());
    QCOMPARE(records[0]["outcome"].toString(), QStringLiteral("unanswered"));
}

void TstCli::addressesOutsideThisComputersNetworks_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outside"); // the first address given that leaves
    QTest::addColumn<QString>("movedTo"); // where checker 3 is with --force
    const QString mac = checkerAt(3).mac;
    QTest::newRow("set-ip") << QStringList{"set-ip", mac, kOutside} << kOutside << kOutside;
    QTest::newRow("configure --new-ip")
        << QStringList{"configure", "127.0.0.3", "--new-ip", kOutside} << kOutside << kOutside;
    // In the list's order: checker 4 first.
    QTest::newRow("number") << QStringList{"number", kOutside} << kOutside << "172.16.0.21";
    QTest::newRow("number, its second address") << QStringList{"number", "10.1.1.127"} << "10.1.1.128"
                                                << "10.1.1.128";
}

// A checker given an address outside every network of this computer drops
// out of its reach: refused, a dry run too, unless the technician insists.
void TstCli::addressesOutsideThisComputersNetworks()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outside);
    QFETCH(QString, movedTo);
    QList<CheckerConfig> checkers{checkerAt(4), checkerAt(3)};
    for (CheckerConfig& c : checkers)
        c.settings = {{"NM", "255.255.255.0"}};
    Shop shop(checkers, kSilenceMs);
    // The plain command and its dry run go to the same shop, so the one check after the loop shows
    // that neither of them changed anything.
    for (const QStringList& refused : {arguments, arguments + QStringList{QStringLiteral("--dry-run")}}) {
        const Result r = shop.run(refused);
        QCOMPARE(r.code, cli::kExitUsage);
        QCOMPARE(
            r.err.trimmed(),
            QStringLiteral("Adres %1 leży poza sieciami tego komputera: sprawdzarka o tym adresie zniknie "
                           "z jego sieci i z listy sprawdzarek. Aby mimo to nadać ten adres, dodaj --force.")
                .arg(outside));
        QVERIFY(r.out.isEmpty());
    }
    QCOMPARE(shop.changesSent(), QList<QByteArray>());

    // A new shop, so that the forced run starts from untouched checkers. Its exit code is not
    // looked at, because the moved checkers cannot answer from their new addresses; what counts is
    // that the assignment was sent and taken.
    Shop forcedShop(checkers, kSilenceMs);
    forcedShop.run(arguments + QStringList{QStringLiteral("--force")});
    QCOMPARE(forcedShop.checker(checkers[1])->ip(), movedTo);
}

void TstCli::everyCommandAnswersInRecords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("ips");
    QTest::addColumn<QStringList>("outcomes");
    // The list's order, from the highest address down. It puts the mute checker at .9 first, so
    // each command over the whole list meets a failure before it reaches a checker that works.
    const QStringList everyIp{"127.0.0.9", "127.0.0.5", "127.0.0.4", "127.0.0.3"};
    QTest::newRow("scan") << QStringList{"scan"} << 0 << everyIp
                          << QStringList{"unreachable", "ok", "ok", "ok"};
    // Moved off loopback, a checker does not answer at its new address: the
    // search afterwards says so, and the exit code with it.
    QTest::newRow("set-ip") << QStringList{"set-ip", "00:24:77:28:11:04", "10.1.1.4"} << 4
                            << QStringList{"null"} << QStringList{"unanswered"};
    // The mute checker takes its new address: an assignment goes by MAC, without a login.
    QTest::newRow("number") << QStringList{"number", "10.1.1.1"} << 4 << everyIp
                            << QStringList{"unanswered", "unanswered", "unanswered", "unanswered"};
    // The mode reaches the mode-capable checker although the first one is silent.
    QTest::newRow("configure") << QStringList{"configure", "127.0.0.5", "--mode",
                                              "3-line",    "--mask",    "255.255.255.0"}
                               << 0 << QStringList{"127.0.0.5"} << QStringList{"ok"};
    // A save to all wants every checker reachable. The mute one is not, so the others are skipped
    // instead of being written while one is left out, and the exit code is that of no answer.
    QTest::newRow("configure --all") << QStringList{"configure", "--all", "--server", "10.0.0.1"} << 4
                                     << everyIp
                                     << QStringList{"unreachable", "skipped", "skipped", "skipped"};
    QTest::newRow("repair") << QStringList{"repair", "127.0.0.3"} << 0 << QStringList{"127.0.0.3"}
                            << QStringList{"ok"};
    QTest::newRow("restart") << QStringList{"restart", "127.0.0.4"} << 0 << QStringList{"127.0.0.4"}
                             << QStringList{"ok"};
    // Unlike configure --all, this goes on past the checker that does not answer: the other three
    // are restarted, and the exit code still tells of the one that was not.
    QTest::newRow("restart --all") << QStringList{"restart", "--all"} << 4 << everyIp
                                   << QStringList{"unreachable", "ok", "ok", "ok"};
    QTest::newRow("detect") << QStringList{"detect", "192.168.1.5", "255.255.255.0"} << 0
                            << QStringList{"192.168.1.5"} << QStringList{"ok"};
}

// Each command against a shop whose first checker in the list's order is
// silent, once with --json and once with --csv: the same records both ways.
void TstCli::everyCommandAnswersInRecords()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QStringList, ips);
    QFETCH(QStringList, outcomes);
    // Gives the same checkers afresh at each call. The JSON run changes addresses and settings, so
    // the CSV run needs a shop of its own in the first state, or the two outputs could not agree.
    const auto shopWithASilentChecker = [] {
        return QList<CheckerConfig>{checkerAt(4), modeCapable(5, false), mute(9), erroneous(3)};
    };

    Shop jsonShop(shopWithASilentChecker(), kSilenceMs);
    const Result json = jsonShop.run(arguments + QStringList{QStringLiteral("--json")});
    QCOMPARE(json.code, code);
    const QList<QJsonObject> records = jsonRecords(json);
    QCOMPARE(field(records, "ip"), ips);
    QCOMPARE(field(records, "outcome"), outcomes);
    for (const QJsonObject& record : records) {
        const bool ok = record["outcome"] == QLatin1String("ok");
        // The message is empty exactly when the outcome is ok. Each of the other outcomes has to
        // come with its reason.
        QCOMPARE(record["message"].toString().isEmpty(), ok);
    }
    if (arguments.contains(QStringLiteral("--mode"))) {
        QCOMPARE(records[0]["mode"].toString(), QStringLiteral("3-line"));
        QVERIFY(jsonShop.checker(modeCapable(5, false))->threeLineMode());
    }

    Shop csvShop(shopWithASilentChecker(), kSilenceMs);
    const Result csv = csvShop.run(arguments + QStringList{QStringLiteral("--csv")});
    QCOMPARE(csv.code, code);
    // The format decides only what standard output looks like. Messages for people are the same
    // words in both runs.
    QCOMPARE(csv.err, json.err);
    QList<QStringList> rows = csvRows(csv.out);
    // takeFirst() may not be called on an empty list, so output without even a header has to fail
    // here first.
    QVERIFY(!rows.isEmpty());
    const QStringList keys = rows.takeFirst();
    QCOMPARE(rows.size(), records.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), keys.size());
        QCOMPARE(QStringList(keys).size(), records[i].keys().size());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            QVERIFY2(records[i].contains(keys[k]), qPrintable(keys[k]));
            // Each run keeps a backup of its own, named by its time, and a scan names its time.
            if (keys[k] == QLatin1String("backup") || keys[k] == QLatin1String("time"))
                QCOMPARE(rows[i][k].isEmpty(), records[i][keys[k]].isNull());
            else
                QCOMPARE(rows[i][k], asCsvCell(records[i][keys[k]]));
        }
    }
}

// Whatever a device sends is shown as data: in the table no control character
// reaches the terminal, CSV keeps a spreadsheet from running a formula, JSON
// keeps the exact values.
void TstCli::textFromTheNetworkStaysData()
{
    CheckerConfig screen = checkerAt(5);
    // The literal is split so that the 2 stays a character of its own: in \x9b2K the hex escape
    // would take it in as a third digit.
    screen.mac = QString::fromLatin1("0.36.119.40.17.5\x1b[2J\x9b"
                                     "2K");
    screen.settings = {{"DI", "\x1b]0;owned\x07\r\n127.0.0.66  0.0.0.0"},
                       {"GI", "=HYPERLINK(\"http://x\",\"y\")"}};
    CheckerConfig sheet = checkerAt(4);
    sheet.mac = QStringLiteral("+0.36.119.40.17.4");
    sheet.settings = {{"DI", "@SUM(1+1)"}, {"GI", "\t-1"}};
    Shop shop({screen, sheet});

    const Result table = shop.run({QStringLiteral("scan")});
    QCOMPARE(table.code, 0);
    const QStringList lines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading, two checkers and the count. The line end within the first checker's server
    // value must not add a fifth line, or a device could write rows of its own into the table.
    QCOMPARE(lines.size(), 4);
    for (const QString& line : lines) {
        for (const QChar c : line)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(line));
    }
    // Each control character is printed as \x and two hex digits: 0x1b as \x1b, and 0x9b, which
    // lies above ASCII, as \x9b. The plain characters around it stay, so the reader sees what the
    // device sent without the terminal acting on it.
    QVERIFY(lines[1].contains(QStringLiteral("0.36.119.40.17.5\\x1b[2J\\x9b2K")));
    QVERIFY(lines[1].contains(QStringLiteral("\\x1b]0;owned\\x07\\x0d\\x0a127.0.0.66  0.0.0.0")));
    QVERIFY(lines[2].contains(QStringLiteral("\\x09-1")));

    const QList<QJsonObject> records =
        jsonRecords(shop.run({QStringLiteral("scan"), QStringLiteral("--json")}));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0]["mac"].toString(), screen.mac);
    // The hex form exists only for a MAC of six numbers. This text is none, so mac_hex is null
    // while mac keeps the value exactly as it came.
    QVERIFY(records[0]["mac_hex"].isNull());
    QCOMPARE(records[0]["server"].toString(), QString::fromLatin1(screen.settings["DI"]));
    QCOMPARE(records[0]["router"].toString(), QString::fromLatin1(screen.settings["GI"]));
    QCOMPARE(records[1]["mac"].toString(), sheet.mac);
    QCOMPARE(records[1]["router"].toString(), QStringLiteral("\t-1"));

    const Result csv = shop.run({QStringLiteral("scan"), QStringLiteral("--csv")});
    // Two steps meet in this cell. The apostrophe goes in front of the = so that a spreadsheet
    // takes it as text; then, since the value holds a comma and quotes, the whole of it is quoted
    // and the quotes inside are doubled. csvRows undoes only the second step.
    QVERIFY(csv.out.contains(QStringLiteral(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",")));
    QList<QStringList> rows = csvRows(csv.out);
    QCOMPARE(rows.size(), 3);
    const QStringList keys = rows.takeFirst();
    const auto cell = [&](int row, const char* key) { return rows[row][keys.indexOf(QLatin1String(key))]; };
    // The apostrophe depends on the first character of a value: =, +, @ and a tab get one here. A
    // MAC that starts with a digit and a server that starts with an escape character stay as they
    // are, which these two lines show.
    QCOMPARE(cell(0, "mac"), screen.mac);
    QCOMPARE(cell(0, "server"), QString::fromLatin1(screen.settings["DI"]));
    QCOMPARE(cell(0, "router"), QStringLiteral("'") + QString::fromLatin1(screen.settings["GI"]));
    QCOMPARE(cell(1, "mac"), QStringLiteral("'+0.36.119.40.17.4"));
    QCOMPARE(cell(1, "server"), QStringLiteral("'@SUM(1+1)"));
    QCOMPARE(cell(1, "router"), QStringLiteral("'\t-1"));
}

void TstCli::numberMendsTheWalk()
{
    const QList<CheckerConfig> checkers{checkerAt(4), checkerAt(3), checkerAt(2)};
    Shop shop(checkers, kSilenceMs);
    EngineSettings settings = fastSettings(shop.lan, kSilenceMs);
    settings.thisComputersAddresses =
        QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("192.168.1.254")};
    settings.thisComputersGateways = QStringList{};
    settings.thisComputersNetworks =
        QStringList{QStringLiteral("127.0.0.1/255.0.0.0"), QStringLiteral("192.168.1.254/255.255.255.0")};
    const Result r = shop.run({QStringLiteral("number"), QStringLiteral("192.168.1.253")}, settings);
    // Off loopback the moved checkers cannot answer, and the search afterwards says so.
    QCOMPARE(r.code, tibbo::kNoAnswer);
    // In the list's order, past this computer's address and the subnet's broadcast and network addresses.
    const QStringList given{"192.168.1.253", "192.168.1.1", "192.168.1.2"};
    QList<QStringList> expected{{"MAC", "Stary IP", "Nowy IP", "Wynik"}};
    QStringList unanswered;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(shop.checker(checkers[i])->ip(), given[i]);
        expected << QStringList{checkers[i].mac, checkers[i].ip, given[i],
                                tibbo::ErrorText(tibbo::kNoAnswer)};
        unanswered << QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem %2.")
                          .arg(checkers[i].mac, given[i]);
    }
    QCOMPARE(tableCells(r.outLines()), expected);
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), unanswered);
}

void TstCli::numberStopsAtTheFirstFailure()
{
    const CheckerConfig first = checkerAt(4);
    // The rule names this checker's own MAC, so assignments meant for the other two are not denied
    // by it, and the numbering fails exactly at its second step.
    const CheckerConfig denying = withRules(checkerAt(3), {{"A" + checkerAt(3).mac.toLatin1(), "D", -1}});
    const CheckerConfig last = checkerAt(2);
    Shop shop({first, denying, last}, kSilenceMs);
    const Result r = shop.run({QStringLiteral("number"), QStringLiteral("10.1.1.1")});
    QCOMPARE(r.code, tibbo::kAccessDenied);
    // The denial comes first, because it ends the assignments. Only afterwards is the first
    // checker looked for at its new address, and its silence is reported second. The exit code is
    // that of the denial and not that of the missing answer.
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{
                 kDenied,
                 QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem 10.1.1.1.").arg(first.mac)}));
    QCOMPARE(shop.checker(first)->ip(), QStringLiteral("10.1.1.1"));
    QCOMPARE(shop.checker(denying)->ip(), denying.ip);
    QCOMPARE(shop.checker(last)->ip(), last.ip);
    QCOMPARE(
        tableCells(r.outLines()).mid(1),
        (QList<QStringList>{{first.mac, first.ip, "10.1.1.1", tibbo::ErrorText(tibbo::kNoAnswer)},
                            {denying.mac, denying.ip, "10.1.1.2", kDenied},
                            {last.mac, last.ip, "-", "Pominięta: przerwano po wcześniejszym błędzie."}}));
}

// The built-in shop's computer is at .2, its gateway (the shop's router) at
// .1: a numbering that wraps past the broadcast address passes over both.
void TstCli::numberPassesOverTheBuiltInShopsHosts()
{
    BuiltInShop shop(sim::plainShop(10, SimulatedShop::kFirstChecker));
    const QStringList arguments{QStringLiteral("number"), QStringLiteral("192.168.1.250"),
                                QStringLiteral("--json")};
    QStringList given;
    // Ten addresses from .250 on: five up to .254, then past .255, .0, the router at .1 and this
    // computer at .2, and five more from .3 to .7.
    for (int host : {250, 251, 252, 253, 254, 3, 4, 5, 6, 7})
        given << QStringLiteral("192.168.1.%1").arg(host);

    // The plan runs first and on the same shop as the job. It has to name the addresses that the
    // job then really gives, and leave each checker where it was.
    const QList<QJsonObject> planned = jsonRecords(shop.run(arguments + QStringList{"--dry-run"}));
    QCOMPARE(field(planned, "new_ip"), given);
    QCOMPARE(field(planned, "outcome"), QStringList(10, QStringLiteral("planned")));
    for (const QJsonObject& record : planned)
        QCOMPARE(shop.checker(record["mac"].toString())->ip(), record["ip"].toString());

    const Result r = shop.run(arguments);
    QCOMPARE(r.code, 0);
    const QList<QJsonObject> numbered = jsonRecords(r);
    // Both lists of old addresses are the same only if the plan moved nothing and the job went
    // through the checkers in the same order.
    QCOMPARE(field(numbered, "ip"), field(planned, "ip"));
    QCOMPARE(field(numbered, "new_ip"), given);
    QCOMPARE(field(numbered, "outcome"), QStringList(10, QStringLiteral("ok")));
    for (const QJsonObject& record : numbered)
        QCOMPARE(shop.checker(record["mac"].toString())->ip(), record["new_ip"].toString());
}

// A search that finds no checker says what to look at, on standard error:
// beside a command's refusal, or after scan's empty records, which stay as
// they are for scripts.
void TstCli::searchFindsNoChecker_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("out");
    const QString none = QStringLiteral("Nie znaleziono żadnej sprawdzarki.");
    const int noAnswer = tibbo::kNoAnswer;
    QTest::newRow("number") << QStringList{"number", "10.1.1.1"} << noAnswer << none << QString();
    QTest::newRow("configure --all") << QStringList{"configure", "--all", "--server", "10.0.0.1"} << noAnswer
                                     << none << QString();
    QTest::newRow("restart --all") << QStringList{"restart", "--all"} << noAnswer << none << QString();
    // For a scan an empty shop is a result like any other and the exit code is 0. The commands
    // above had nothing to work on and end with the code of no answer.
    QTest::newRow("scan") << QStringList{"scan"} << 0 << QString()
                          << QStringLiteral(
                                 "IP sprawdzarki  IP serwera  IP routera  MAC  Typ sprawdzarki  Stan  Opis\n"
                                 "Sprawdzarek: 0\n");
    QTest::newRow("scan --json") << QStringList{"scan", "--json"} << 0 << QString()
                                 << QStringLiteral("[\n]\n");
}

void TstCli::searchFindsNoChecker()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, refusal);
    QFETCH(QString, out);
    Shop shop({});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    // The hint stands last, after the command's own refusal where there is one. The scans have no
    // refusal, so the hint is all of their standard error, and standard output keeps its usual
    // form.
    QStringList err{config::NoCheckerHint()};
    if (!refusal.isEmpty())
        err.prepend(refusal);
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), err);

    // The cable and the interface everywhere; the firewall where one drops the answers.
    const QString hint = config::NoCheckerHint();
    QVERIFY(hint.contains(QStringLiteral("kabel")) && hint.contains(QStringLiteral("interfejs")));
#ifdef Q_OS_WIN
    QVERIFY(hint.contains(QStringLiteral("zaporę Windows")));
#else
    QVERIFY(!hint.contains(QStringLiteral("zapor"), Qt::CaseInsensitive));
#endif
}

// Saves three given values to a whole shop and checks that each module holds them beside the fixed
// profile after one restart. The second checker is mode-capable and in three-line mode, and it has
// to stay in it, since no mode was asked for.
void TstCli::configureAllLeavesTheProfile()
{
    const QList<CheckerConfig> checkers{checkerAt(4), modeCapable(3, true), checkerAt(2)};
    Shop shop(checkers);
    const Result r =
        shop.run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                  QStringLiteral("192.168.1.10"), QStringLiteral("--mask"), QStringLiteral("255.255.255.0"),
                  QStringLiteral("--router"), QStringLiteral("192.168.1.1")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    QList<QStringList> expected{{"IP sprawdzarki", "Nowy IP", "MAC", "Wynik"}};
    for (const CheckerConfig& c : checkers) {
        const sim::SimulatedChecker* checker = shop.checker(c);
        QCOMPARE(checker->setting("DI"), QByteArray("192.168.1.10"));
        QCOMPARE(checker->setting("NM"), QByteArray("255.255.255.0"));
        QCOMPARE(checker->setting("GI"), QByteArray("192.168.1.1"));
        QVERIFY(holdsFixedProfile(checker));
        // The command can end before the module has taken its restart, so the count is asked for
        // repeatedly while the event loop runs. A plain QCOMPARE could read 0 here.
        QTRY_COMPARE(checker->restartCount(), 1);
        // No mode for a whole shop: the checkers hear only the search's type query and its acknowledgement.
        QCOMPARE(shop.checkerReceived(c).size(), 2);
        expected << QStringList{c.ip, "-", c.mac, "OK"};
    }
    QVERIFY(shop.checker(checkers[1])->threeLineMode());
    QCOMPARE(tableCells(r.outLines()), expected);
}

namespace {
// A file holding `text`, as a technician would keep a password for scripts.
QString writtenFile(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    // A short write is fatal as well, since a password or state file cut off in the middle would
    // test something else. The file is closed, and so written out, when the function returns the
    // path. The file goes with the folder, so the folder has to outlive the commands that read it.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", name);
    return file.fileName();
}

// Refuses a login without this password, and does so with a denial and not with silence. A search
// given no password lists it with the outcome denied, and the exit code is 3.
CheckerConfig locked(int lastOctet)
{
    CheckerConfig c = checkerAt(lastOctet);
    c.password = "tajne";
    return c;
}

// The environment variable set for one test and taken away after it.
struct PasswordVariable {
    // A null value leaves the variable unset, which is how a row says that the environment holds
    // no password.
    explicit PasswordVariable(const QByteArray& value)
    {
        if (!value.isNull())
            qputenv("CHECKERCONF_PASSWORD", value);
    }
    // Being a destructor, it also runs when a failing QCOMPARE leaves the test early. A password
    // still set would open protected modules in the cases that follow.
    ~PasswordVariable() { qunsetenv("CHECKERCONF_PASSWORD"); }
};
} // namespace

// The run's module password comes from the environment or the first line of a
// file, never from an option's value; a protected module beside a plain one is
// read with it, and the password shows nowhere.
void TstCli::modulePasswordSources_data()
{
    QTest::addColumn<QByteArray>("variable"); // null: not set
    QTest::addColumn<QByteArray>("file");     // null: no --password-file
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lockedOutcome"); // empty: nothing printed
    QTest::addColumn<QString>("message");

    const QByteArray none;
    // A module that refused every password makes the exit the denial's code,
    // and the records are printed all the same.
    QTest::newRow("none: the protected module is denied") << none << none << 3 << "denied" << QString();
    QTest::newRow("the environment") << QByteArray("tajne") << none << 0 << "ok" << QString();
    QTest::newRow("a file") << none << QByteArray("tajne\n") << 0 << "ok" << QString();
    // The password ends before the CR and not only before the LF. With the CR kept it would be
    // another password, and the module would deny it.
    QTest::newRow("a file with a Windows line end and more lines")
        << none << QByteArray("tajne\r\ndalej\n") << 0 << "ok" << QString();
    QTest::newRow("the file before the environment")
        << QByteArray("inne") << QByteArray("tajne") << 0 << "ok" << QString();
    QTest::newRow("a wrong password") << QByteArray("inne") << none << 3 << "denied" << QString();
    // An empty line after the first is passed over, so the third line still counts. The module at
    // .3 denies inne and takes tajne.
    QTest::newRow("several passwords, one a line: each module takes its own")
        << none << QByteArray("inne\n\ntajne\n") << 0 << "ok" << QString();
    QTest::newRow("a password no module can have")
        << QByteArray("taj/ne") << none << 64 << QString()
        << "Hasło modułu może zawierać tylko litery bez polskich znaków, cyfry i znaki drukowalne ASCII, bez "
           "\"/\".";
    // The password in this row has eleven characters, three more than a module can hold, and is
    // refused before anything is sent.
    QTest::newRow("too long") << none << QByteArray("tajne-tajne") << 64 << QString()
                              << "Hasło modułu może mieć najwyżej 8 znaków.";
    // Not the factory password by mistake: refused, whatever the environment holds.
    const QString emptyLine =
        QStringLiteral("Nie można odczytać pliku z hasłem %1: pierwszy wiersz pliku jest pusty.");
    QTest::newRow("an empty file") << QByteArray("tajne") << QByteArray("") << 64 << QString() << emptyLine;
    QTest::newRow("an empty first line") << none << QByteArray("\ntajne\n") << 64 << QString() << emptyLine;
}

void TstCli::modulePasswordSources()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, file);
    QFETCH(int, code);
    QFETCH(QString, lockedOutcome);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const PasswordVariable set(variable);
    Shop shop({checkerAt(2), locked(3)}, 200);
    QStringList arguments{QStringLiteral("scan"), QStringLiteral("--json")};
    // Null and empty are different rows: null means no option at all, empty means a file with
    // nothing in it, which has to be refused. isEmpty() would treat the two alike.
    if (!file.isNull()) {
        const QString path = writtenFile(dir, "haslo", file);
        arguments << QStringLiteral("--password-file") << path;
        // Only the messages about an unreadable file have a place for its path. arg() on a text
        // without one would print a warning and change nothing.
        if (message.contains(QLatin1String("%1")))
            message = message.arg(QDir::toNativeSeparators(path));
    }

    const Result r = shop.run(arguments);

    QCOMPARE(r.code, code);
    if (!lockedOutcome.isEmpty()) {
        const QList<QJsonObject> records = jsonRecords(r);
        // The locked checker at .3 comes first, as the list goes down by address. The open one is
        // read in each of these rows, whatever password the run was given.
        QCOMPARE(field(records, "ip"), (QStringList{"127.0.0.3", "127.0.0.2"}));
        QCOMPARE(field(records, "outcome"), (QStringList{lockedOutcome, "ok"}));
        // The open checker beside it is read whole.
        QVERIFY(!records[1].value(QStringLiteral("router")).isNull());
    } else {
        QVERIFY2(r.err.trimmed().endsWith(message), qPrintable(r.err));
        QVERIFY(shop.lan.log().isEmpty());
    }
    // Looked for in each row, the refused ones included: a message may name the rule that a
    // password broke but must not repeat the password.
    for (const char* secret : {"tajne", "inne", "taj/ne"}) {
        QVERIFY2(!r.out.contains(QLatin1String(secret)), secret);
        QVERIFY2(!r.err.contains(QLatin1String(secret)), secret);
    }
}

// A protected module keeps its password through a save; a new one is given
// only through a file (an empty one is refused, see modulePasswordSources).
void TstCli::configureKeepsOrChangesTheModulePassword_data()
{
    QTest::addColumn<QStringList>("target");     // ADRES or --all, and what is written
    QTest::addColumn<QByteArray>("newPassword"); // null: no --new-password-file
    QTest::addColumn<QByteArray>("kept");

    const QStringList one{QStringLiteral("127.0.0.3"), QStringLiteral("--mask"), QStringLiteral("255.0.0.0")};
    QTest::newRow("one checker keeps its password") << one << QByteArray() << QByteArray("tajne");
    QTest::newRow("one checker, a new password") << one << QByteArray("nowe1\n") << QByteArray("nowe1");
    QTest::newRow("every checker, only a new password")
        << QStringList{QStringLiteral("--all")} << QByteArray("nowe1") << QByteArray("nowe1");
}

void TstCli::configureKeepsOrChangesTheModulePassword()
{
    QFETCH(QStringList, target);
    QFETCH(QByteArray, newPassword);
    QFETCH(QByteArray, kept);
    QTemporaryDir dir;
    // The present password comes from the environment, and a new one only through the file option.
    // The module is locked, so without this variable the login would be denied and nothing
    // written.
    const PasswordVariable set("tajne");
    const CheckerConfig c = locked(3);
    Shop shop({c}, 200);
    QStringList arguments = QStringList{QStringLiteral("configure")} + target;
    if (!newPassword.isNull())
        arguments << QStringLiteral("--new-password-file") << writtenFile(dir, "nowe", newPassword);

    const Result r = shop.run(arguments);

    QCOMPARE(r.code, 0);
    QTRY_COMPARE(shop.checker(c)->restartCount(), 1);
    // The fixed profile has an empty PW, so a save that wrote the profile as it stands would take
    // the password away. The module has to hold the password it was opened with, or the new one
    // when a file gave it.
    QCOMPARE(shop.checker(c)->setting("PW"), kept);
    QVERIFY(!r.out.contains(QLatin1String(kept)) && !r.err.contains(QLatin1String(kept)));
}

void TstCli::configureAllWritesOnlyWhatIsGiven()
{
    CheckerConfig c = checkerAt(3);
    c.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}};
    Shop shop({c});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--mask"),
                               QStringLiteral("255.255.0.0")});
    QCOMPARE(r.code, 0);
    const QList<QByteArray> sets = commandsStartingWith(shop.moduleReceived(c), 'S');
    QVERIFY(sets.contains("SNM255.255.0.0"));
    for (const QByteArray& command : sets)
        QVERIFY2(!command.startsWith("SDI") && !command.startsWith("SGI"), command.constData());
    QCOMPARE(shop.checker(c)->setting("DI"), QByteArray("192.168.1.10"));
    QCOMPARE(shop.checker(c)->setting("GI"), QByteArray("192.168.1.1"));
    QVERIFY(holdsFixedProfile(shop.checker(c)));
}

void TstCli::configureAllGoesOnAfterAFailure()
{
    // The refused setting stands in the middle of the profile. Those before it are taken, SPN1001
    // follows it, and so the missing SPN1001 below shows that the save broke off at that point.
    const CheckerConfig refusing = withRules(checkerAt(4), {{"SBR", "C", -1}});
    const CheckerConfig fine = checkerAt(3);
    Shop shop({refusing, fine});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"),
                               QStringLiteral("--server"), QStringLiteral("192.168.1.10")});
    // One checker failed and one went well, and the exit code is that of the failure. A script
    // learns from it that the job is not complete, and from the rows which checker is at fault.
    QCOMPARE(r.code, tibbo::kBadCommand);
    QCOMPARE(r.err.trimmed(), tibbo::ErrorText(tibbo::kBadCommand));
    // Three tries of the refused setting, then nothing more to that checker; the next one is written whole.
    const QList<QByteArray> toRefusing = shop.moduleReceived(refusing);
    QCOMPARE(toRefusing.count("SBR4"), 3);
    QVERIFY(!toRefusing.contains("SPN1001"));
    // The restart closes a save, so a save that broke off must not reach it.
    QCOMPARE(shop.checker(refusing)->restartCount(), 0);
    QVERIFY(holdsFixedProfile(shop.checker(fine)));
    QTRY_COMPARE(shop.checker(fine)->restartCount(), 1);
    QCOMPARE(tableCells(r.outLines()).mid(1),
             (QList<QStringList>{{refusing.ip, "-", refusing.mac, tibbo::ErrorText(1)},
                                 {fine.ip, "-", fine.mac, "OK"}}));
}

void TstCli::configureAllRefusedWithAnUnreachableChecker()
{
    // Two checkers at one address: the window refuses a save to all of them then.
    CheckerConfig twin = checkerAt(3);
    // Another MAC at the address of checker 3. What is sent to that address may reach either of
    // them, so neither can be trusted to hold what was written.
    twin.mac = QStringLiteral("0.36.119.40.18.3");
    Shop shop({checkerAt(4), checkerAt(3), twin});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("--all"),
                               QStringLiteral("--server"), QStringLiteral("192.168.1.10")});
    QCOMPARE(r.code, tibbo::kNoAnswer);
    QCOMPARE(r.err.trimmed(),
             QStringLiteral("Funkcja niedostępna ponieważ nie wszystkie sprawdzarki mają prawidłowe IP."));
    // Not even the checker at .4, which has an address of its own and could have been written,
    // receives a change.
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

void TstCli::configureOne_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("ip"); // where the checker ends up
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<QByteArray>("mask");
    QTest::addColumn<QByteArray>("router");
    QTest::addColumn<bool>("threeLine");
    QTest::newRow("everything given") << QStringList{"--server", "10.0.0.1",   "--mask", "255.0.0.0",
                                                     "--router", "10.0.0.254", "--mode", "2-line"}
                                      << "127.0.0.3" << QByteArray("10.0.0.1") << QByteArray("255.0.0.0")
                                      << QByteArray("10.0.0.254") << false;
    // What is not given is written back as the checker has it, the mode too.
    QTest::newRow("nothing given") << QStringList{} << "127.0.0.3" << QByteArray("192.168.1.10")
                                   << QByteArray("255.255.255.0") << QByteArray("192.168.1.1") << true;
}

// Writes to one checker of two. The row with no options shows that a save without values puts the
// present ones back, so that the fixed profile can be written without losing server, mask, router
// or mode.
void TstCli::configureOne()
{
    QFETCH(QStringList, options);
    QFETCH(QString, ip);
    QFETCH(QByteArray, server);
    QFETCH(QByteArray, mask);
    QFETCH(QByteArray, router);
    QFETCH(bool, threeLine);
    CheckerConfig c = modeCapable(3, true);
    c.settings = {{"DI", "192.168.1.10"}, {"GI", "192.168.1.1"}, {"NM", "255.255.255.0"}};
    const CheckerConfig other = checkerAt(4);
    Shop shop({c, other});
    const Result r =
        shop.run(QStringList{QStringLiteral("configure"), QStringLiteral("127.0.0.3")} + options);
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.isEmpty());
    const sim::SimulatedChecker* checker = shop.checker(c);
    QCOMPARE(checker->ip(), ip);
    QCOMPARE(checker->setting("DI"), server);
    QCOMPARE(checker->setting("NM"), mask);
    QCOMPARE(checker->setting("GI"), router);
    QCOMPARE(checker->threeLineMode(), threeLine);
    QVERIFY(holdsFixedProfile(checker));
    QTRY_COMPARE(checker->restartCount(), 1);
    QCOMPARE(shop.checker(other)->restartCount(), 0);
    // The search before the save reads the other checker too, so its list of commands is not
    // empty. It just must not hold any setting.
    QCOMPARE(commandsStartingWith(shop.moduleReceived(other), 'S'), QList<QByteArray>());
    QCOMPARE(tableCells(r.outLines()), (QList<QStringList>{{"IP sprawdzarki", "Nowy IP", "MAC", "Wynik"},
                                                           {c.ip, ip == c.ip ? "-" : ip, c.mac, "OK"}}));
}

void TstCli::oneCheckerRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The checker named gets a record of what came of it; a value refused
    // before the search is a usage error, which names no checker.
    QTest::addColumn<bool>("recorded");
    const QStringList full{"--server", "10.0.0.1", "--mask", "255.0.0.0", "--router", "10.0.0.254"};
    QTest::newRow("not in the list") << QStringList{"configure", "127.0.0.99"} + full << 4
                                     << "127.0.0.99: Brak odpowiedzi ze sprawdzarki." << true;
    QTest::newRow("settings erroneous")
        << QStringList{"configure", "127.0.0.5"} + full << 2
        << "127.0.0.5: niektóre z ustawień są błędne; najpierw: checkerconf-cli "
           "repair 127.0.0.5"
        << true;
    // In the dialog's order: the checker's address, mask, router, server.
    QTest::newRow("new address") << QStringList{"configure", "127.0.0.3", "--new-ip",
                                                "0.0.0.0",   "--mask",    "x"}
                                 << 64 << "Błędny numer IP sprawdzarki" << false;
    QTest::newRow("mask") << QStringList{"configure", "127.0.0.3", "--mask", "0.0.0.0", "--router", "x"} << 64
                          << "Błędna maska podsieci" << false;
    QTest::newRow("router") << QStringList{"configure", "127.0.0.3", "--router", "x", "--server", "x"} << 64
                            << "Błędny numer IP routera" << false;
    // The checker has no server yet: its factory 0.0.0.1 passes, an empty one would not.
    QTest::newRow("server") << QStringList{"configure", "127.0.0.3", "--server", "255.255.255.255"} << 64
                            << "Błędny numer IP serwera sprawdzarek" << false;
    QTest::newRow("a mode for a checker without modes")
        << QStringList{"configure", "127.0.0.3", "--mode", "2-line"} << 64
        << "--mode: sprawdzarka 127.0.0.3 nie ma trybów wyświetlania (typ: KR/KS/KT)" << true;
    // No mask given: the one the checker has is kept, and it is the checker's to blame.
    const QString presentMask = QStringLiteral(
        "Obecna maska sprawdzarki 127.0.0.4 (255.0.255.0) jest błędna: podaj maskę opcją --mask.");
    QTest::newRow("the checker's present mask")
        << QStringList{"configure", "127.0.0.4"} << 64 << presentMask << true;
    QTest::newRow("the checker's present mask, a dry run")
        << QStringList{"configure", "127.0.0.4", "--dry-run"} << 64 << presentMask << true;
    QTest::newRow("the checker's mask unread")
        << QStringList{"configure", "127.0.0.6"} << 64
        << "Nie udało się odczytać maski sprawdzarki 127.0.0.6: podaj maskę opcją --mask." << true;
    // Taking the router's or the server's address would cut off every checker that uses it.
    const QString router = QStringLiteral("Adres 192.168.77.254 jest adresem routera sieci.");
    const QString server = QStringLiteral("Adres 192.168.77.10 jest adresem serwera sprawdzarek.");
    const QString mac = checkerAt(3).mac;
    // Two refusals told only by what a search reads: no option names this router, but a checker in
    // the shop uses it. set-ip gives no record for such a refusal, while configure, further down,
    // gives one for the checker it names.
    QTest::newRow("set-ip, the router a checker names")
        << QStringList{"set-ip", mac, "192.168.77.254"} << 64 << router << false;
    QTest::newRow("set-ip, the server a checker names, a dry run")
        << QStringList{"set-ip", mac, "192.168.77.10", "--dry-run"} << 64 << server << false;
    QTest::newRow("new address the server a checker names")
        << QStringList{"configure", "127.0.0.3", "--new-ip", "192.168.77.10"} << 64 << server << true;
    QTest::newRow("new address the router a checker names, a dry run")
        << QStringList{"configure", "127.0.0.3", "--new-ip", "192.168.77.254", "--dry-run"} << 64 << router
        << true;
}

void TstCli::oneCheckerRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, recorded);
    CheckerConfig c = checkerAt(3);
    c.settings = {{"NM", "255.255.255.0"}};
    CheckerConfig gappedMask = checkerAt(4);
    gappedMask.settings = {{"NM", "255.0.255.0"}};
    CheckerConfig naming = checkerAt(7);
    naming.settings = {{"DI", "192.168.77.10"}, {"GI", "192.168.77.254"}};
    // Each address has its part: .3 is sound, .4 holds a mask with a gap, .5 has erroneous
    // settings, .6 denies the reading of its mask, and .7 names a router and a server. The rows
    // choose a case by the address they use.
    Shop shop({c, gappedMask, erroneous(5), withRules(checkerAt(6), {{"GNM", "D", -1}}), naming});
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, code);
    QCOMPARE(r.err.trimmed(), message);
    const QList<QStringList> cells = tableCells(r.outLines());
    // A recorded refusal prints the heading and one row. The others print nothing at all, not even
    // the heading.
    QCOMPARE(cells.size(), recorded ? 2 : 0);
    if (recorded)
        QCOMPARE(cells[1].first(), arguments[1]);
    QCOMPARE(shop.changesSent(), QList<QByteArray>());
}

void TstCli::configureOneFailure()
{
    // Denied only after the search has logged in.
    const CheckerConfig c = withRules(checkerAt(3), {{"SRM", "D", -1}});
    Shop shop({c});
    const Result r = shop.run({QStringLiteral("configure"), QStringLiteral("127.0.0.3"),
                               QStringLiteral("--mask"), QStringLiteral("255.255.255.0")});
    QCOMPARE(r.code, tibbo::kAccessDenied);
    // Two lines for one failure: the module's denial, then the statement that the checker's
    // parameters were not saved properly. The row in the table carries only the first of them.
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{kDenied, QStringLiteral("Parametry sprawdzarki nie zostały zapisane prawidłowo")}));
    QCOMPARE(tableCells(r.outLines()).value(1), (QStringList{c.ip, "-", c.mac, kDenied}));
    QCOMPARE(shop.checker(c)->restartCount(), 0);
}

// A module that denies the login gives the same code in every command, and
// its record says "denied".
void TstCli::aDeniedLoginExitsAlike_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("configure") << QStringList{"configure", "127.0.0.3", "--mask", "255.0.0.0"};
    QTest::newRow("configure --all") << QStringList{"configure", "--all", "--mask", "255.0.0.0"};
    QTest::newRow("repair --force") << QStringList{"repair", "127.0.0.3", "--force"};
    QTest::newRow("restart") << QStringList{"restart", "127.0.0.3"};
}

void TstCli::aDeniedLoginExitsAlike()
{
    QFETCH(QStringList, arguments);
    Shop shop({locked(3)}, 200);
    QTemporaryDir dir;
    // restart is run without a backup folder, as it changes no settings. The other commands get
    // the test's own folder.
    if (arguments[0] != QLatin1String("restart"))
        arguments << QStringLiteral("--backup-dir") << dir.path();
    const Result r = shop.run(arguments + QStringList{QStringLiteral("--json")});
    QCOMPARE(r.code, int(tibbo::kAccessDenied));
    QCOMPARE(field(jsonRecords(r), "outcome"), QStringList{QStringLiteral("denied")});
    QVERIFY(shop.changesSent().isEmpty());
}

void TstCli::dryRunSendsNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("set-ip") << QStringList{"set-ip", checkerAt(3).mac, "10.1.1.5"};
    QTest::newRow("number") << QStringList{"number", "10.1.1.1"};
    QTest::newRow("configure") << QStringList{"configure", "127.0.0.3", "--new-ip", "10.1.1.5",
                                              "--mode",    "2-line",    "--server", "10.1.1.100"};
    QTest::newRow("configure --all") << QStringList{"configure",  "--all",  "--server",
                                                    "10.1.1.100", "--mask", "255.255.255.128"};
}

// A dry run searches and judges as the command does and prints the records it
// would print; nothing that changes a checker reaches one.
void TstCli::dryRunSendsNothing()
{
    QFETCH(QStringList, arguments);
    // Three shops start from these same checkers: one that is only scanned, one for the dry run
    // and one for the job itself. The first gives the measure of what a search alone sends.
    const auto checkers = [] {
        CheckerConfig modes = modeCapable(3, true);
        modes.settings = {{"NM", "255.255.255.0"}};
        return QList<CheckerConfig>{modes, checkerAt(4)};
    };
    // What a checker hears of the search alone.
    Shop searched(checkers(), kSilenceMs);
    QCOMPARE(searched.run({QStringLiteral("scan")}).code, 0);

    Shop dry(checkers(), kSilenceMs);
    const Result planned =
        dry.run(arguments + QStringList{QStringLiteral("--dry-run"), QStringLiteral("--json")});
    QCOMPARE(planned.code, 0);
    QCOMPARE(planned.err, QString());
    QCOMPARE(dry.changesSent(), QList<QByteArray>());
    for (const CheckerConfig& c : checkers()) {
        // No mode frame either. The search's last acknowledgement may still be on its way.
        QTRY_COMPARE(dry.checkerReceived(c), searched.checkerReceived(c));
        QCOMPARE(dry.checker(c)->ip(), c.ip);
    }

    Shop real(checkers(), kSilenceMs);
    const Result done = real.run(arguments + QStringList{QStringLiteral("--json")});
    // Shows that the same arguments do change something without --dry-run. Otherwise the quiet of
    // the dry run would prove nothing.
    QVERIFY(!real.changesSent().isEmpty());
    QList<QJsonObject> plannedRecords = jsonRecords(planned);
    QList<QJsonObject> doneRecords = jsonRecords(done);
    QVERIFY(!plannedRecords.isEmpty());
    QCOMPARE(plannedRecords.size(), doneRecords.size());
    for (qsizetype i = 0; i < plannedRecords.size(); ++i) {
        // take() removes the field as it reads it. Once outcome, message and backup are gone, the
        // rest of the two records has to be equal, so a plan that names another address or mode
        // than the job fails here.
        QCOMPARE(plannedRecords[i].take(QLatin1String("outcome")).toString(), QStringLiteral("planned"));
        QCOMPARE(plannedRecords[i].take(QLatin1String("message")).toString(),
                 QStringLiteral("Nie wysłano: --dry-run"));
        doneRecords[i].remove(QLatin1String("outcome"));
        doneRecords[i].remove(QLatin1String("message"));
        // A plan keeps no backup; the job names its own.
        QVERIFY(plannedRecords[i].take(QLatin1String("backup")).isNull());
        QVERIFY(config::ReadBackupFile(doneRecords[i].take(QLatin1String("backup")).toString()).backup);
        QCOMPARE(plannedRecords[i], doneRecords[i]);
    }
}

void TstCli::repair_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("sent");
    const QList<QByteArray> all{"L", "I", "E"};
    QTest::newRow("repaired") << QList<AnswerRule>{} << false << 0 << all;
    QTest::newRow("login denied") << QList<AnswerRule>{{"L", "D", -1}} << false << 3
                                  << QList<QByteArray>{"L"};
    QTest::newRow("restore failed") << QList<AnswerRule>{{"I", "F", -1}} << false << 2
                                    << QList<QByteArray>{"L", "I"};
    QTest::newRow("silent") << QList<AnswerRule>{} << true << 4 << QList<QByteArray>{"L"};
}

void TstCli::repair()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, sent);
    CheckerConfig c = withRules(erroneous(3), rules);
    c.faults.silent = silent;
    Shop shop({c}, kSilenceMs);
    // With --force there is no search first, so the exact list of commands can be compared. It is
    // also why the MAC column shows "-": only a search would tell it.
    const Result r = shop.run({QStringLiteral("repair"), c.ip, QStringLiteral("--force")});
    QCOMPARE(r.code, code);
    // Once each, and nothing else: no search.
    QCOMPARE(shop.moduleReceived(c), sent);
    // The mark of erroneous settings goes only when the reset was taken. In each failing row the
    // module has to be as it was.
    QCOMPARE(shop.checker(c)->settingsError(), code != 0);
    QCOMPARE(tableCells(r.outLines()),
             (QList<QStringList>{{"IP sprawdzarki", "MAC", "Wynik"},
                                 {c.ip, "-", code == 0 ? "OK" : tibbo::ErrorText(code)}}));
    QCOMPARE(r.err.trimmed(), code == 0 ? QString() : c.ip + QStringLiteral(": ") + tibbo::ErrorText(code));
}

void TstCli::repairOnlyAnErroneousModule_data()
{
    QTest::addColumn<bool>("erroneous");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("refusal"); // none: reset
    QTest::newRow("erroneous") << true << "127.0.0.3" << false << QString();
    QTest::newRow("sound")
        << false << "127.0.0.3" << false
        << "Ustawienia modułu sprawdzarki 127.0.0.3 nie są oznaczone jako błędne. Aby mimo "
           "to przywrócić jego ustawienia fabryczne, dodaj --force.";
    QTest::newRow("sound, --force") << false << "127.0.0.3" << true << QString();
    QTest::newRow("not found") << true << "127.0.0.9" << false
                               << "Nie znaleziono sprawdzarki 127.0.0.9. Aby mimo to przywrócić ustawienia "
                                  "fabryczne jej modułu, dodaj --force.";
}

// A factory reset wipes what a module holds: only one the search marks
// erroneous gets it, unless the technician insists.
void TstCli::repairOnlyAnErroneousModule()
{
    QFETCH(bool, erroneous);
    QFETCH(QString, ip);
    QFETCH(bool, force);
    QFETCH(QString, refusal);
    CheckerConfig c = checkerAt(3);
    c.settingsError = erroneous;
    // The restart that ends a reset goes unanswered.
    Shop shop({c}, kSilenceMs);
    QStringList arguments{QStringLiteral("repair"), ip, QStringLiteral("--json")};
    if (force)
        arguments << QStringLiteral("--force");
    const Result r = shop.run(arguments);
    const bool reset = refusal.isEmpty();
    QCOMPARE(r.code, reset ? 0 : cli::kExitUsage);
    QCOMPARE(r.err.trimmed(), refusal);
    const QList<QJsonObject> records = jsonRecords(r);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0]["ip"].toString(), ip);
    QCOMPARE(records[0]["outcome"].toString(), reset ? QStringLiteral("ok") : QStringLiteral("refused"));
    // Only a search tells the MAC.
    QCOMPARE(records[0]["mac"].toString(), !force && ip == c.ip ? c.mac : QString());
    // In the row that names an address nobody has, the module at .3 is erroneous and would qualify
    // for a reset. It must not get one, because it was not the one named.
    QCOMPARE(commandsStartingWith(shop.moduleReceived(c), 'I').size(), reset ? 1 : 0);
    QCOMPARE(shop.checker(c)->settingsError(), erroneous && !reset);
}

void TstCli::restart_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::newRow("restarted") << false << 0 << QList<QByteArray>{"L", "E"};
    // Refused outside a session, so not sent without one.
    QTest::newRow("silent") << true << 4 << QList<QByteArray>{"L", "L", "L"};
}

void TstCli::restart()
{
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(QList<QByteArray>, sent);
    CheckerConfig c = checkerAt(3);
    c.faults.silent = silent;
    // Only the silent row has to wait for answers that do not come, three logins of them, so only
    // that row gets the short time.
    Shop shop({c, checkerAt(4)}, silent ? kSilenceMs : kPatientReplyMs);
    const Result r = shop.run({QStringLiteral("restart"), c.ip});
    QCOMPARE(r.code, code);
    // The restart is not waited for: the module takes it once the event loop runs again.
    QTRY_COMPARE(shop.moduleReceived(c), sent);
    QCOMPARE(shop.checker(c)->restartCount(), silent ? 0 : 1);
    // Not even an echo reaches the neighbour: a restart by address goes straight to the one
    // checker, without a search.
    QCOMPARE(shop.moduleReceived(checkerAt(4)), QList<QByteArray>());
    QCOMPARE(r.err.trimmed(),
             silent ? c.ip + QStringLiteral(": Brak odpowiedzi ze sprawdzarki.") : QString());
    // value(1) gives an empty list when the row is missing, so the comparison fails with a message
    // where an index past the end would stop the program.
    QCOMPARE(tableCells(r.outLines()).value(1),
             (QStringList{c.ip, "-", silent ? tibbo::ErrorText(tibbo::kNoAnswer) : "OK"}));
}

void TstCli::restartAll()
{
    const QList<CheckerConfig> checkers{checkerAt(4), checkerAt(3), erroneous(2)};
    Shop shop(checkers);
    const Result r = shop.run({QStringLiteral("restart"), QStringLiteral("--all")});
    QCOMPARE(r.code, 0);
    QList<QStringList> expected{{"IP sprawdzarki", "MAC", "Wynik"}};
    for (const CheckerConfig& c : checkers) {
        QTRY_COMPARE(shop.checker(c)->restartCount(), 1);
        // E comes last, after the search's commands and the login. The module with erroneous
        // settings gets it like the others.
        QCOMPARE(shop.moduleReceived(c).last(), QByteArray("E"));
        expected << QStringList{c.ip, c.mac, "OK"};
    }
    QCOMPARE(tableCells(r.outLines()), expected);
}

void TstCli::detect_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("platformId");
    QTest::addColumn<QString>("hostAddress");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<QStringList>>("out");
    QTest::addColumn<QStringList>("err");
    const int nt = static_cast<int>(platform::kPlatformNt);
    const QStringList noMask{"Maska podsieci nie została wykryta.", "Należy wpisać je ręcznie."};
    QTest::newRow("given") << QStringList{"192.168.1.5", "255.255.255.0"} << nt << "10.0.0.5" << 0
                           << QList<QStringList>{{"Adres IP:", "192.168.1.5", "parametry polecenia"},
                                                 {"Maska podsieci:", "255.255.255.0", "parametry polecenia"}}
                           << QStringList{};
    QTest::newRow("given address refused")
        << QStringList{"192.168.1.0", "255.255.255.0"} << nt << "10.0.0.5" << 69
        << QList<QStringList>{{"Adres IP:", "10.0.0.5", "adres nazwy tego komputera"},
                              {"Maska podsieci:", "-", "nie wykryto"}}
        << QStringList{"IP komputera (192.168.1.0) poza zakresem"} + noMask;
    // A mask the dialogs would refuse is no mask for this computer either.
    QTest::newRow("given mask refused")
        << QStringList{"192.168.1.50", "255.0.255.0"} << nt << "10.0.0.5" << 69
        << QList<QStringList>{{"Adres IP:", "10.0.0.5", "adres nazwy tego komputera"},
                              {"Maska podsieci:", "-", "nie wykryto"}}
        << QStringList{"Maska podsieci (255.0.255.0) poza zakresem"} + noMask;
    // No parameters and no address for the computer's name, so both values stay unknown. They are
    // still printed as rows with "-", and standard error says what is missing.
    QTest::newRow("nothing found") << QStringList{} << 0 << QString() << 69
                                   << QList<QStringList>{{"Adres IP:", "-", "nie wykryto"},
                                                         {"Maska podsieci:", "-", "nie wykryto"}}
                                   << QStringList{"Adres IP nie został wykryty.",
                                                  "Maska podsieci nie została wykryta.",
                                                  "Należy wpisać je ręcznie."};
}

void TstCli::detect()
{
    QFETCH(QStringList, parameters);
    QFETCH(int, platformId);
    QFETCH(QString, hostAddress);
    QFETCH(int, code);
    QFETCH(QList<QStringList>, out);
    QFETCH(QStringList, err);
    Shop shop({});
    // Makes a new settings object at each call and hands it over to the caller. The row's values
    // are captured by copy, so the function does not depend on the variables of this test.
    shop.system = [=] {
        auto system = std::make_unique<platform::MemorySystemSettings>();
        system->setVersion({static_cast<unsigned long>(platformId), 5, 1});
        // With no host address set, the settings have nothing to offer, which is the case of the
        // last row.
        if (!hostAddress.isEmpty())
            system->setHostAddress("", hostAddress.toStdString());
        return system;
    };
    const Result r = shop.run(QStringList{QStringLiteral("detect")} + parameters);
    QCOMPARE(r.code, code);
    QCOMPARE(tableCells(r.outLines()), out);
    QCOMPARE(r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), err);
}

void TstCli::progressOnlyWhenWanted_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("shown");
    QTest::newRow("terminal") << true << false << true;
    QTest::newRow("terminal, --quiet") << true << true << false;
    QTest::newRow("not a terminal") << false << false << false;
}

void TstCli::progressOnlyWhenWanted()
{
    QFETCH(bool, terminal);
    QFETCH(bool, quiet);
    QFETCH(bool, shown);
    Shop shop({checkerAt(3), checkerAt(2)});
    shop.progress = terminal;
    QStringList arguments{QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                          QStringLiteral("10.0.0.1")};
    if (quiet)
        arguments << QStringLiteral("--quiet");
    QTemporaryDir dir;
    arguments << QStringLiteral("--backup-dir") << dir.path();
    const Result r = shop.run(arguments);
    QCOMPARE(r.code, 0);
    // Without progress standard error has to be empty altogether: the line about the backup is
    // left out as well, though the backup is kept.
    if (!shown) {
        QVERIFY(r.err.isEmpty());
        return;
    }
    // The search, then each checker with a dot per command try: 24 commands,
    // one try each; and after the job, its backup.
    const QString dots(24, QLatin1Char('.'));
    const QStringList backups = config::BackupFiles(dir.path());
    QCOMPARE(backups.size(), 1);
    // Both places are filled in one call of arg(), and the dots go to each %1. Done in two calls,
    // a percent sign in the folder's path could be taken for a place to fill.
    QCOMPARE(r.err, QStringLiteral("Wyszukiwanie sprawdzarek…\n[1/2] 127.0.0.3 %1\n[2/2] 127.0.0.2 %1\n"
                                   "Kopia ustawień: %2\n")
                        .arg(dots, QDir::toNativeSeparators(backups[0])));
    QCOMPARE(tableCells(r.outLines()).size(), 3);
}

void TstCli::socketFailureEndsWithCodeFive()
{
    Shop shop({checkerAt(3)});
    HeldPort holder;
    // The command's port has to be one that is really taken. With 0 the system would choose a free
    // port, the sockets would open, and there would be no failure to report.
    QVERIFY(holder.port() != 0);
    EngineSettings settings = fastSettings(shop.lan);
    settings.localCommandPort = holder.port();
    const Result r = shop.run({QStringLiteral("scan")}, settings);
    QCOMPARE(r.code, tibbo::kFrameNotSent);
    QVERIFY2(r.err.startsWith(QStringLiteral("UWAGA: ")), qPrintable(r.err));
    QVERIFY(!r.err.contains(QLatin1Char('\r')));
    QVERIFY(r.out.isEmpty());
}

void TstCli::restoreUndoesAJob_data()
{
    QTest::addColumn<QList<CheckerConfig>>("checkers");
    QTest::addColumn<QStringList>("job");
    // The demo shop's pair sharing an address was given an address each by
    // the numbering: no restore gives two checkers one address (exit 64).
    QTest::addColumn<QStringList>("leftAlone");
    const QList<CheckerConfig> demo = demoShopAllOn(SimulatedShop::kFirstChecker);
    QTest::newRow("number") << demo << QStringList{QStringLiteral("number"), QStringLiteral("192.168.1.100")}
                            << QStringList{demo[0].mac, demo[1].mac};
    // Every checker must be reachable for --all, which the demo shop's hidden one is not.
    QTest::newRow("configure --all")
        << sim::plainShop(4, SimulatedShop::kFirstChecker)
        << QStringList{QStringLiteral("configure"), QStringLiteral("--all"),
                       QStringLiteral("--server"),  QStringLiteral("192.168.1.200"),
                       QStringLiteral("--mask"),    QStringLiteral("255.255.0.0"),
                       QStringLiteral("--router"),  QStringLiteral("192.168.1.254")}
        << QStringList();
    // The mode-capable checker's factory mask is no mask: a save of it gives one.
    QTest::newRow("configure --mode")
        << demo << QStringList{QStringLiteral("configure"), QStringLiteral("192.168.1.24"),
                               QStringLiteral("--mode"),    QStringLiteral("3-line"),
                               QStringLiteral("--server"),  QStringLiteral("192.168.1.10"),
                               QStringLiteral("--mask"),    SimulatedShop::kMask,
                               QStringLiteral("--router"),  SimulatedShop::kRouter}
        << QStringList();
}

void TstCli::restoreUndoesAJob()
{
    QFETCH(QList<CheckerConfig>, checkers);
    QFETCH(QStringList, job);
    QFETCH(QStringList, leftAlone);
    // Where two checkers are left alone, the restore ends with the refusal's code although the
    // rest is put back. Without such a pair it has to end with 0.
    const int code = leftAlone.isEmpty() ? 0 : config::kBackupRefusedAddress;
    // Takes the map by value, so the copy loses the checkers left alone while before keeps them.
    // It is applied to both sides of the comparison, since those checkers keep the addresses the
    // numbering gave them.
    const auto withoutLeftAlone = [&](QMap<QString, HeldSettings> settings) {
        for (const QString& mac : leftAlone)
            settings.remove(mac);
        return settings;
    };
    BuiltInShop shop(checkers);
    // The demo shop's protected module is numbered and put back like the others.
    shop.giveTheDemosPasswords();
    QTemporaryDir dir;
    const QStringList backupDir{QStringLiteral("--backup-dir"), dir.path()};
    const QMap<QString, HeldSettings> before = heldSettings(shop.shop.lan());
    QCOMPARE(shop.run(job + backupDir).code, 0);
    const QMap<QString, HeldSettings> after = heldSettings(shop.shop.lan());
    // Without this a job that changed nothing would make the restore look right, for there would
    // be nothing to put back.
    QVERIFY(after != before);
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.json")});
    QCOMPARE(files.size(), 1);
    const QString backup = dir.filePath(files[0]);

    // The plan names what would be put back, and changes and saves nothing.
    const Result planned = shop.run(QStringList{QStringLiteral("restore"), backup,
                                                QStringLiteral("--dry-run"), QStringLiteral("--json")} +
                                    backupDir);
    QCOMPARE(planned.code, code);
    QStringList plannedOutcomes;
    for (const QJsonObject& record : jsonRecords(planned))
        plannedOutcomes << record[QStringLiteral("outcome")].toString();
    QVERIFY2(plannedOutcomes.contains(QStringLiteral("planned")), qPrintable(plannedOutcomes.join(' ')));
    // Each record of the plan has to be planned, unchanged or one of the checkers left alone. For
    // the numbering of the demo shop two of the records belong to the last kind, and any other
    // outcome upsets the sum.
    QCOMPARE(plannedOutcomes.count(QStringLiteral("planned")) +
                 plannedOutcomes.count(QStringLiteral("unchanged")) + leftAlone.size(),
             plannedOutcomes.size());
    QCOMPARE(heldSettings(shop.shop.lan()), after);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.json")}), files);

    for (const QString& expected : {QStringLiteral("restored"), QStringLiteral("unchanged")}) {
        const Result r =
            shop.run(QStringList{QStringLiteral("restore"), backup, QStringLiteral("--json")} + backupDir);
        QCOMPARE(r.code, code);
        QCOMPARE(withoutLeftAlone(heldSettings(shop.shop.lan())), withoutLeftAlone(before));
        const QList<QJsonObject> records = jsonRecords(r);
        // The backup of a job on one checker holds that checker alone. The backup of a job on the
        // whole shop holds each of them, and the restore answers for as many as the file has.
        QCOMPARE(records.size(), job.contains(QStringLiteral("--mode")) ? 1 : checkers.size());
        // The first restore puts back what the job changed; the second finds it all in place.
        QVERIFY(std::any_of(records.begin(), records.end(), [&](const QJsonObject& record) {
            return record[QStringLiteral("outcome")].toString() == expected;
        }));
        for (const QJsonObject& record : records) {
            const QString outcome = record[QStringLiteral("outcome")].toString();
            if (leftAlone.contains(record[QStringLiteral("mac")].toString()))
                QCOMPARE(outcome, QStringLiteral("refused"));
            else if (expected == QLatin1String("unchanged"))
                QCOMPARE(outcome, expected);
        }
    }
    // The job's backup and the first restore's own: the second sent nothing and kept none.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.json")}).size(), 2);
}

void TstCli::restoreRefusesABadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // An empty message marks the row without a file: the test builds the expected text itself,
    // since it holds the path.
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("not a backup") << QByteArray(R"({"checkers": [{"mac": "0.36.119.40.17.3"}]})")
                                  << QStringLiteral("To nie jest plik kopii ustawień sprawdzarek.");
    // The file stops in the middle of an entry but has already named its format, so it is told as
    // a backup that is incomplete and not as some other file.
    QTest::newRow("cut short")
        << QByteArray("{\n    \"format\": \"checkerconf-kopia-ustawien\",\n    \"job\": ")
        << QStringLiteral("Plik kopii ustawień jest niekompletny (uszkodzony albo urwany).");
    QTest::newRow("no checker")
        << QByteArray(R"({"format": "checkerconf-kopia-ustawien", "version": 1, "job": "numerowanie",)"
                      R"( "time": "2026-12-17T03:58:12.345Z", "checkers": []})")
        << QStringLiteral("Plik kopii ustawień nie wymienia żadnej sprawdzarki.");
    // Read as octal by the platform, "024" would land on .20, another checker's address.
    QTest::newRow("an address not in four decimal numbers")
        << QByteArray(R"({"format": "checkerconf-kopia-ustawien", "version": 1, "job": "numerowanie",)"
                      R"( "time": "2026-12-17T03:58:12.345Z", "checkers": [{"mac": "0.36.119.40.17.3",)"
                      R"( "ip": "127.0.0.024"}]})")
        << QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki (nr 1).");
}

void TstCli::restoreRefusesABadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Shop shop({checkerAt(3)});
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kopia.json"));
    if (message.isEmpty()) {
        // Ends at the colon. The system's own reason follows there, and its words may differ by
        // platform, so only the beginning of the message is compared.
        message = QStringLiteral("Nie można odczytać pliku kopii ustawień %1: ")
                      .arg(QDir::toNativeSeparators(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Result r = shop.run({QStringLiteral("restore"), path, QStringLiteral("--backup-dir"), dir.path()});
    QCOMPARE(r.code, cli::kExitUsage);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Refused before the search: nothing at all went to the shop.
    QVERIFY(shop.lan.log().isEmpty());
}

void TstCli::noJobWithoutItsBackup_data()
{
    QTest::addColumn<QStringList>("job");
    QTest::addColumn<int>("checkers"); // each with its record
    QTest::newRow("set-ip") << QStringList{QStringLiteral("set-ip"), checkerAt(3).mac,
                                           QStringLiteral("10.1.1.5")}
                            << 1;
    QTest::newRow("number") << QStringList{QStringLiteral("number"), QStringLiteral("10.1.1.1")} << 2;
    QTest::newRow("configure") << QStringList{QStringLiteral("configure"), checkerAt(3).ip,
                                              QStringLiteral("--server"),  QStringLiteral("10.1.1.10"),
                                              QStringLiteral("--mask"),    QStringLiteral("255.0.0.0")}
                               << 1;
    QTest::newRow("configure --all") << QStringList{QStringLiteral("configure"), QStringLiteral("--all"),
                                                    QStringLiteral("--server"), QStringLiteral("10.1.1.10")}
                                     << 2;
    QTest::newRow("repair --force") << QStringList{QStringLiteral("repair"), checkerAt(3).ip,
                                                   QStringLiteral("--force")}
                                    << 1;
}

void TstCli::noJobWithoutItsBackup()
{
    QFETCH(QStringList, job);
    QFETCH(int, checkers);
    Shop shop({checkerAt(3), checkerAt(2)});
    QTemporaryDir dir;
    // A folder under a plain file cannot be made, not even by root.
    const QString blocker = dir.filePath(QStringLiteral("plik"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocker + QStringLiteral("/kopie");
    const Result r =
        shop.run(job + QStringList{QStringLiteral("--backup-dir"), folder, QStringLiteral("--json")});
    QCOMPARE(r.code, config::kBackupNotWritten);
    QVERIFY2(r.err.contains(QStringLiteral("Nie można zapisać kopii ustawień w folderze %1")
                                .arg(QDir::toNativeSeparators(folder))),
             qPrintable(r.err));
    // Nothing was sent, so nothing failed to be saved.
    QVERIFY2(!r.err.contains(QStringLiteral("nie zostały zapisane")), qPrintable(r.err));
    // The job may have searched by then, so the log need not be empty; what must be missing is
    // every change. The backup is written before the first change, because afterwards the old
    // settings could no longer be read.
    QVERIFY(shop.changesSent().isEmpty());
    QCOMPARE(field(jsonRecords(r), "outcome"), QStringList(checkers, QStringLiteral("not-backed-up")));
}

namespace {

// --- apply: a declared shop state

// A checker of the shop built into the program, whose network takes any
// address: one given a new address answers there.
CheckerConfig builtIn(int lastOctet, char type = '1')
{
    CheckerConfig c = checkerAt(lastOctet, type);
    c.ip = QStringLiteral("192.168.1.%1").arg(20 + lastOctet);
    return c;
}

// The shop of the apply's tests: a checker with factory settings, one that
// works for the server 10.1.1.10 already, and a mode-capable one in its two-line mode.
QList<CheckerConfig> applyShop()
{
    CheckerConfig working = builtIn(3);
    working.settings = {{"DI", "10.1.1.10"}};
    return {builtIn(2), working, builtIn(4, '2')};
}

// The object apply --json prints, and its checkers by MAC.
QJsonObject applyDocument(const Result& r)
{
    // apply prints one object and not an array: whether anything changed, the backup, and the list
    // of checkers. Bad output warns and gives an empty object, whose fields then read as false or
    // empty, so a test that expects a record still fails.
    const QJsonDocument document = QJsonDocument::fromJson(r.out.toUtf8());
    if (!document.isObject())
        qWarning("not a JSON object: %s", qPrintable(r.out));
    return document.object();
}

// Makes a record easy to find whatever the order of the output. The map is sorted by the text of
// the MAC, and changedMacs relies on that order.
QMap<QString, QJsonObject> checkersByMac(const QJsonObject& document)
{
    QMap<QString, QJsonObject> checkers;
    for (const QJsonValue& checker : document[QStringLiteral("checkers")].toArray())
        checkers.insert(checker[QStringLiteral("mac")].toString(), checker.toObject());
    return checkers;
}

// Comes out in ascending order of the MAC's text, since it walks the map above. An expected list
// has to be sorted in the same way before the two are compared.
QStringList changedMacs(const QJsonObject& document)
{
    QStringList macs;
    for (const QJsonObject& checker : checkersByMac(document)) {
        if (checker[QStringLiteral("changed")].toBool())
            macs << checker[QStringLiteral("mac")].toString();
    }
    return macs;
}

// What a module heard that changes it: a setting, a reset, a restart, or an address for its MAC.
QList<QByteArray> changesTo(const sim::SimulatedLan& lan, const CheckerConfig& c)
{
    QList<QByteArray> changes;
    for (const QByteArray& payload : lan.received(c.mac, LogEntry::Channel::Module)) {
        if (QByteArray("SIE").contains(payload.left(1)) ||
            (payload.startsWith('A') && payload.mid(1).startsWith(c.mac.toLatin1() + '/')))
            changes << payload;
    }
    return changes;
}

// Its last change has reached it: the restart after a profile, or else its address.
bool settled(const sim::SimulatedLan& lan, const CheckerConfig& c)
{
    const QList<QByteArray> changes = changesTo(lan, c);
    // The emptiness test has to come first: last() needs an element, and all_of is true of an
    // empty list, so a module that has heard nothing yet would count as settled. A list that ends
    // with a setting is not settled, because the restart is still on its way.
    return !changes.isEmpty() &&
           (changes.last() == "E" || std::all_of(changes.begin(), changes.end(),
                                                 [](const QByteArray& p) { return p.startsWith('A'); }));
}

// One value a simulated checker holds, by the name a state file gives it.
QString heldValue(const sim::SimulatedChecker* checker, const QString& field)
{
    // The address and the mode are not settings with a code, so they are read from the checker
    // itself. The three others go through the table of codes below.
    if (field == QLatin1String("ip"))
        return checker->ip();
    if (field == QLatin1String("mode"))
        return checker->threeLineMode() ? QStringLiteral("3-line") : QStringLiteral("2-line");
    const QHash<QString, QByteArray> codes{
        {QStringLiteral("server"), "DI"}, {QStringLiteral("router"), "GI"}, {QStringLiteral("mask"), "NM"}};
    return QString::fromLatin1(checker->setting(codes.value(field)));
}

// Puts the format and version that a state file needs around the parts. The parts are bare JSON
// members, without braces and without a comma at either end, since both are added here.
QByteArray stateFile(const QByteArray& parts)
{
    return R"({"format": "checkerconf-stan-sklepu", "version": 1, )" + parts + "}";
}

} // namespace

void TstCli::applyChangesOnlyWhatDiffers_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QStringList>("changed"); // the checkers' last octets
    QTest::addColumn<QStringList>("held");    // "octet field value" the shop holds afterwards
    QTest::newRow("a server to all") << stateFile(R"("all": {"server": "10.1.1.10"})")
                                     << QStringList{"2", "4"}
                                     << QStringList{"2 server 10.1.1.10", "3 server 10.1.1.10",
                                                    "4 server 10.1.1.10", "4 mode 2-line"};
    QTest::newRow("an address by the sticker's MAC")
        << stateFile(R"("checkers": [{"mac": "00:24:77:28:11:02", "ip": "192.168.1.40"}])")
        << QStringList{"2"} << QStringList{"2 ip 192.168.1.40", "2 server 0.0.0.1", "3 ip 192.168.1.23"};
    // The two-line checkers have no mode to set.
    QTest::newRow("a mode to all") << stateFile(R"("all": {"mode": "3-line"})") << QStringList{"4"}
                                   << QStringList{"4 mode 3-line", "2 server 0.0.0.1"};
    // What is declared for all and what is declared for one checker add up. Checker 3 takes its
    // mask from the first part and its address from the second, and its server is right already;
    // checker 4 gets something from both.
    QTest::newRow("all and each")
        << stateFile(R"("all": {"server": "10.1.1.10", "mask": "255.255.255.0"}, "checkers": [)"
                     R"({"mac": "0.36.119.40.17.3", "ip": "192.168.1.41"},)"
                     R"({"mac": "0.36.119.40.17.4", "mode": "3-line", "router": "10.1.1.1"}])")
        << QStringList{"2", "3", "4"}
        << QStringList{"2 mask 255.255.255.0", "3 ip 192.168.1.41", "3 mask 255.255.255.0",
                       "4 mode 3-line",        "4 router 10.1.1.1", "4 server 10.1.1.10"};
    QTest::newRow("a shop already as declared")
        << stateFile(R"("all": {"router": "0.0.0.1"}, "checkers": [{"mac": "0.36.119.40.17.3", "server": )"
                     R"("10.1.1.10"}])")
        << QStringList() << QStringList{"3 server 10.1.1.10"};
}

// The plan sends nothing, the first run changes exactly what differs (each
// checker's address by its MAC, then its profile) after a backup, and a second
// run sends nothing, keeps no backup and says that nothing changed.
void TstCli::applyChangesOnlyWhatDiffers()
{
    QFETCH(QByteArray, state);
    QFETCH(QStringList, changed);
    QFETCH(QStringList, held);
    const auto macOf = [](const QString& octet) { return checkerAt(octet.toInt()).mac; };
    QStringList changedMacsExpected;
    for (const QString& octet : changed)
        changedMacsExpected << macOf(octet);
    // Brings the expected MACs into the order in which changedMacs() returns its own.
    changedMacsExpected.sort();
    BuiltInShop shop(applyShop());
    sim::SimulatedLan& lan = shop.shop.lan();
    QTemporaryDir dir;
    const QString path = writtenFile(dir, "stan.json", state);
    const QString backups = dir.filePath(QStringLiteral("kopie"));
    // The plan and both runs use the same file and the same backup folder, so the number of
    // backups can be followed from one run to the next.
    const auto apply = [&](const QStringList& more) {
        return shop.run(QStringList{QStringLiteral("apply"), path, QStringLiteral("--json"),
                                    QStringLiteral("--backup-dir"), backups} +
                        more);
    };
    const QMap<QString, HeldSettings> before = heldSettings(lan);

    const Result plan = apply({QStringLiteral("--dry-run")});
    QCOMPARE(plan.code, 0);
    QJsonObject document = applyDocument(plan);
    // In a plan the field changed tells what a run would change. It is true here although nothing
    // has been sent, which the empty list of changes further down confirms.
    QCOMPARE(document[QStringLiteral("changed")].toBool(), !changed.isEmpty());
    QCOMPARE(changedMacs(document), changedMacsExpected);
    for (const QJsonObject& checker : checkersByMac(document)) {
        const bool planned = changedMacsExpected.contains(checker[QStringLiteral("mac")].toString());
        QCOMPARE(checker[QStringLiteral("outcome")].toString(),
                 planned ? QStringLiteral("planned") : QStringLiteral("unchanged"));
    }
    QCOMPARE(changesIn(lan), QList<QByteArray>());
    QCOMPARE(heldSettings(lan), before);
    QVERIFY(config::BackupFiles(backups).isEmpty());

    const Result first = apply({});
    QCOMPARE(first.code, 0);
    document = applyDocument(first);
    QCOMPARE(document[QStringLiteral("changed")].toBool(), !changed.isEmpty());
    QCOMPARE(changedMacs(document), changedMacsExpected);
    for (const CheckerConfig& c : applyShop()) {
        const bool expected = changedMacsExpected.contains(c.mac);
        // Goes both ways: a checker that should change must have heard a change, and one that
        // should not must have heard none.
        QCOMPARE(changesTo(lan, c).isEmpty(), !expected);
        // A checker the file neither names nor reaches through "all" has no record.
        if (!checkersByMac(document).contains(c.mac))
            continue;
        const QJsonObject checker = checkersByMac(document).value(c.mac);
        QCOMPARE(checker[QStringLiteral("outcome")].toString(),
                 expected ? QStringLiteral("changed") : QStringLiteral("unchanged"));
        // What it holds now is what the record says it holds.
        for (const char* field : {"ip", "server", "router", "mask"})
            QCOMPARE(checker[QStringLiteral("after")][QLatin1String(field)].toString(),
                     heldValue(shop.checker(c.mac), QLatin1String(field)));
    }
    for (const QString& line : held) {
        const QStringList words = line.split(QLatin1Char(' '));
        QCOMPARE(heldValue(shop.checker(checkerAt(words[0].toInt()).mac), words[1]), words[2]);
    }
    const QStringList kept = config::BackupFiles(backups);
    // A backup is kept only when there is something to change, and then one for the whole run,
    // however many checkers it touches.
    QCOMPARE(kept.size(), changed.isEmpty() ? 0 : 1);
    QCOMPARE(document[QStringLiteral("backup")].toString(),
             kept.isEmpty() ? QString() : QDir::toNativeSeparators(kept[0]));

    // The first run's last datagrams reach their modules in their own time.
    for (const CheckerConfig& c : applyShop()) {
        if (changedMacsExpected.contains(c.mac))
            QTRY_VERIFY(settled(lan, c));
    }
    // Cleared only after the changed modules have settled. A late datagram of the first run would
    // otherwise land in the new log and be taken for a change by the second.
    lan.clearLog();
    const QMap<QString, HeldSettings> applied = heldSettings(lan);
    const Result second = apply({});
    QCOMPARE(second.code, 0);
    document = applyDocument(second);
    QCOMPARE(document[QStringLiteral("changed")].toBool(), false);
    QVERIFY(document[QStringLiteral("backup")].isNull());
    for (const QJsonObject& checker : checkersByMac(document))
        QCOMPARE(checker[QStringLiteral("outcome")].toString(), QStringLiteral("unchanged"));
    QCOMPARE(changesIn(lan), QList<QByteArray>());
    QCOMPARE(heldSettings(lan), applied);
    QCOMPARE(config::BackupFiles(backups), kept);
}

void TstCli::applyRefusesABadFile_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file; empty: a folder
    QTest::addColumn<QString>("message");
    const QString unreadable = QStringLiteral("Nie można odczytać pliku stanu sklepu %1: ");
    QTest::newRow("no file") << QByteArray() << unreadable;
    QTest::newRow("a folder") << QByteArray("") << unreadable + QStringLiteral("to folder, nie plik.");
    // One byte more than 4 MiB, the limit that the message gives as 4096 KiB.
    QTest::newRow("too large") << QByteArray(4 * 1024 * 1024 + 1, ' ')
                               << unreadable + QStringLiteral("plik jest za duży (ponad 4096 KiB).");
    QTest::newRow("not a state") << QByteArray(R"({"all": {"server": "10.1.1.10"}})")
                                 << QStringLiteral(
                                        "To nie jest plik stanu sklepu ani kopii ustawień sprawdzarek.");
    QTest::newRow("cut short")
        << QByteArray(R"({"format": "checkerconf-stan-sklepu", "version": 1, "all": {)")
        << QStringLiteral("Plik stanu sklepu jest niekompletny (uszkodzony albo urwany).");
    QTest::newRow("a later version")
        << QByteArray(
               R"({"format": "checkerconf-stan-sklepu", "version": 2, "all": {"server": "10.1.1.10"}})")
        << QStringLiteral("Nieznana wersja pliku stanu sklepu: 2 (program zna wersję 1).");
    // An unknown field is refused and not passed over. Otherwise a misspelt server would leave
    // every checker as it was while the command reported success.
    QTest::newRow("a field misspelt") << stateFile(R"("all": {"sever": "10.1.1.10"})")
                                      << QStringLiteral("Plik stanu sklepu zawiera błędną część all: pole, "
                                                        "którego program nie zna.");
    // One address for every checker would give them all one address.
    QTest::newRow("an address for all") << stateFile(R"("all": {"ip": "10.1.1.40"})")
                                        << QStringLiteral("Plik stanu sklepu zawiera błędną część all: pole, "
                                                          "którego program nie zna.");
    // Read as octal by the platform, "024" would land on .20, another checker's address.
    QTest::newRow("an address not in four decimal numbers")
        << stateFile(R"("checkers": [{"mac": "0.36.119.40.17.2", "ip": "127.0.0.024"}])")
        << QStringLiteral(
               "Plik stanu sklepu zawiera błędny zapis sprawdzarki (nr 1): ip nie jako cztery liczby "
               "dziesiętne.");
    QTest::newRow("a mode unknown") << stateFile(R"("checkers": [{"mac": "0.36.119.40.17.4", "mode": "3"}])")
                                    << QStringLiteral(
                                           "Plik stanu sklepu zawiera błędny zapis sprawdzarki (nr "
                                           "1): tryb inny niż 3-line albo 2-line.");
    QTest::newRow("a checker without its MAC")
        << stateFile(R"("checkers": [{"ip": "10.1.1.40"}])")
        << QStringLiteral("Plik stanu sklepu zawiera błędny zapis sprawdzarki (nr 1): brak MAC albo MAC w "
                          "innej postaci niż 0.36.119.10.10.20 lub 00:24:77:0A:0A:14.");
    // The two forms are the same MAC: in hex 24 is 36, 77 is 119, 28 is 40 and 11 is 17. They have
    // to be compared after conversion, since as texts they differ.
    QTest::newRow("one MAC twice, in both forms")
        << stateFile(R"("checkers": [{"mac": "0.36.119.40.17.2"}, {"mac": "00:24:77:28:11:02"}])")
        << QStringLiteral("Plik stanu sklepu wymienia sprawdzarkę o MAC 0.36.119.40.17.2 więcej niż raz.");
    // A note is one checker's; and one line of a list.
    QTest::newRow("a note for all") << stateFile(R"("all": {"note": "Kasa"})")
                                    << QStringLiteral("Plik stanu sklepu zawiera błędną część all: pole, "
                                                      "którego program nie zna.");
    QTest::newRow("a note of two lines")
        << stateFile(R"("checkers": [{"mac": "0.36.119.40.17.2", "note": "Kasa\n3"}])")
        << QStringLiteral("Plik stanu sklepu zawiera błędny zapis sprawdzarki (nr 1): Opis musi być jednym "
                          "wierszem tekstu: bez znaków sterujących, nowego wiersza ani tabulatora..");
    QTest::newRow("nothing declared") << stateFile(R"("all": {}, "checkers": [])")
                                      << QStringLiteral("Plik stanu sklepu niczego nie deklaruje.");
    // A backup is read as the restore reads it.
    QTest::newRow("a backup cut short")
        << QByteArray("{\n    \"format\": \"checkerconf-kopia-ustawien\",\n    \"job\": ")
        << QStringLiteral("Plik kopii ustawień jest niekompletny (uszkodzony albo urwany).");
}

// A file that is not a whole state is refused before the search: nothing at all reaches the shop.
void TstCli::applyRefusesABadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Shop shop(applyShop());
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("stan.json"));
    if (content.isNull())
        path = dir.filePath(QStringLiteral("brak.json"));
    else if (content.isEmpty())
        path = dir.path();
    else
        writtenFile(dir, "stan.json", content);
    if (message.contains(QLatin1String("%1")))
        message = message.arg(QDir::toNativeSeparators(path));
    const Result r = shop.run({QStringLiteral("apply"), path, QStringLiteral("--backup-dir"), dir.path()});
    QCOMPARE(r.code, cli::kExitUsage);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(shop.lan.log().isEmpty());
}

void TstCli::applyGoesOnPastACheckerItCannotChange_data()
{
    QTest::addColumn<QByteArray>("declared"); // for the checker at .3, or the one named
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("code");
    const QString third = checkerAt(3).mac;
    QTest::newRow("the address of a checker not in the file")
        << QByteArray(R"("ip": "127.0.0.4")") << third << "refused" << int(cli::kExitUsage);
    QTest::newRow("this computer's address")
        << QByteArray(R"("ip": "192.168.77.9")") << third << "refused" << int(cli::kExitUsage);
    QTest::newRow("a mask with a hole")
        << QByteArray(R"("mask": "255.0.255.0")") << third << "refused" << int(cli::kExitUsage);
    QTest::newRow("a mode for a two-line checker")
        << QByteArray(R"("mode": "3-line")") << third << "refused" << int(cli::kExitUsage);
    QTest::newRow("a checker not found")
        << QByteArray(R"("server": "10.1.1.10")") << QStringLiteral("0.36.119.40.17.99") << "not-found"
        << int(tibbo::kNoAnswer);
    QTest::newRow("a module that denies the login")
        << QByteArray(R"("server": "10.1.1.10")") << checkerAt(5).mac << "denied"
        << int(tibbo::kAccessDenied);
}

// A checker of the file that cannot be brought to its state makes the exit
// non-zero and is left as it was; the others are changed all the same.
void TstCli::applyGoesOnPastACheckerItCannotChange()
{
    QFETCH(QByteArray, declared);
    QFETCH(QString, mac);
    QFETCH(QString, outcome);
    QFETCH(int, code);
    // Only the last row needs a locked module, so it is added for that row alone. In the others
    // each module takes the login.
    QList<CheckerConfig> checkers = {checkerAt(2), checkerAt(3), checkerAt(4)};
    if (mac == checkerAt(5).mac)
        checkers << locked(5);
    Shop shop(checkers);
    QTemporaryDir dir;
    // The checker that cannot be changed stands first in the file and the good one second. The
    // change at .2 therefore shows that the job went on past the failure.
    const QString path =
        writtenFile(dir, "stan.json",
                    stateFile(R"("checkers": [{"mac": ")" + mac.toLatin1() + "\", " + declared +
                              R"(}, {"mac": "0.36.119.40.17.2", "server": "10.1.1.10"}])"));
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    const Result r = shop.run({QStringLiteral("apply"), path, QStringLiteral("--json"),
                               QStringLiteral("--backup-dir"), dir.path()});
    QCOMPARE(r.code, code);
    const QJsonObject document = applyDocument(r);
    // The field for the whole run is true as soon as one checker changed. Whether the run
    // succeeded is told by the exit code and the records.
    QCOMPARE(document[QStringLiteral("changed")].toBool(), true);
    const QMap<QString, QJsonObject> records = checkersByMac(document);
    QCOMPARE(records.value(mac)[QStringLiteral("outcome")].toString(), outcome);
    QCOMPARE(records.value(mac)[QStringLiteral("changed")].toBool(), false);
    QVERIFY(!records.value(mac)[QStringLiteral("message")].toString().isEmpty());
    QCOMPARE(records.value(checkerAt(2).mac)[QStringLiteral("outcome")].toString(),
             QStringLiteral("changed"));
    QCOMPARE(shop.checker(checkerAt(2))->setting("DI"), QByteArray("10.1.1.10"));
    // Checker 2 is taken out of both maps, and what is left has to be equal. That covers the
    // checker that failed and also those the file does not mention.
    QMap<QString, HeldSettings> after = heldSettings(shop.lan);
    after.remove(checkerAt(2).mac);
    QMap<QString, HeldSettings> unchanged = before;
    unchanged.remove(checkerAt(2).mac);
    QCOMPARE(after, unchanged);
}

// A backup is a declared state too: apply puts it back as restore does, and a second apply changes nothing.
void TstCli::applyTakesABackup()
{
    BuiltInShop shop({builtIn(2), builtIn(3)});
    QTemporaryDir dir;
    const QStringList backupDir{QStringLiteral("--backup-dir"), dir.path()};
    QCOMPARE(
        shop.run(QStringList{QStringLiteral("set-ip"), checkerAt(3).mac, QStringLiteral("192.168.1.50")} +
                 backupDir)
            .code,
        0);
    const QStringList backups = config::BackupFiles(dir.path());
    QCOMPARE(backups.size(), 1);
    const QStringList apply =
        QStringList{QStringLiteral("apply"), backups[0], QStringLiteral("--json")} + backupDir;
    Result r = shop.run(apply);
    QCOMPARE(r.code, 0);
    QCOMPARE(changedMacs(applyDocument(r)), QStringList{checkerAt(3).mac});
    QCOMPARE(shop.checker(checkerAt(3).mac)->ip(), builtIn(3).ip);
    r = shop.run(apply);
    QCOMPARE(r.code, 0);
    QCOMPARE(applyDocument(r)[QStringLiteral("changed")].toBool(), false);
}

void TstCli::aModuleDenyingTheLoginFailsWhereDeclared_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("outcomes"); // of the open checker, then the locked one if it has a record
    QTest::newRow("declared for every checker")
        << stateFile(R"("all": {"server": "10.1.1.10"})") << int(tibbo::kAccessDenied)
        << QStringList{"changed", "denied"};
    QTest::newRow("not declared")
        << stateFile(R"("checkers": [{"mac": "0.36.119.40.17.2", "server": "10.1.1.10"}])") << 0
        << QStringList{"changed"};
}

// The shop is as declared or it is not: a module that refuses the password
// fails the apply where the file declares something for it, and only there.
void TstCli::aModuleDenyingTheLoginFailsWhereDeclared()
{
    QFETCH(QByteArray, state);
    QFETCH(int, code);
    QFETCH(QStringList, outcomes);
    Shop shop({checkerAt(2), locked(5)});
    QTemporaryDir dir;
    const Result r = shop.run({QStringLiteral("apply"), writtenFile(dir, "stan.json", state),
                               QStringLiteral("--json"), QStringLiteral("--backup-dir"), dir.path()});
    QCOMPARE(r.code, code);
    const QJsonObject document = applyDocument(r);
    QCOMPARE(document[QStringLiteral("ok")].toBool(), code == 0);
    QStringList got;
    // Goes in a fixed order, the open checker first, so the list can be compared with the row's. A
    // checker without a record is left out, which is what the second row expects of the locked
    // one.
    for (const QString& mac : {checkerAt(2).mac, locked(5).mac}) {
        if (checkersByMac(document).contains(mac))
            got << checkersByMac(document).value(mac)[QStringLiteral("outcome")].toString();
    }
    QCOMPARE(got, outcomes);
    QCOMPARE(shop.checker(checkerAt(2))->setting("DI"), QByteArray("10.1.1.10"));
    // The refusal is said all the same.
    QVERIFY2(r.err.contains(kDenied), qPrintable(r.err));
}

// The records of a scan name the computer that searched and when, so that a
// fleet's inventories can be put together (the table people read stays as it
// was: scanFormatsAgree).
void TstCli::scanNamesTheComputerAndTheTime()
{
    Shop shop({checkerAt(2), checkerAt(3)});
    // The record's time has whole seconds: a scan at 12:00:00.7 is written as 12:00:00, which
    // would lie before a start of 12:00:00.5. The second added on either side allows for that.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    const Result r = shop.run({QStringLiteral("scan"), QStringLiteral("--json")});
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(r.code, 0);
    const QList<QJsonObject> records = jsonRecords(r);
    QCOMPARE(records.size(), 2);
    // Asks for an offset such as +01:00 behind the local time. Without it, times from computers in
    // different zones could not be set against each other.
    static const QRegularExpression withOffset(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    for (const QJsonObject& record : records) {
        QCOMPARE(record[QStringLiteral("host")].toString(), QSysInfo::machineHostName());
        const QString time = record[QStringLiteral("time")].toString();
        QVERIFY2(withOffset.match(time).hasMatch(), qPrintable(time));
        // The offset is read with the time, so the comparison is between moments and not between
        // clock faces.
        const QDateTime when = QDateTime::fromString(time, Qt::ISODate);
        QVERIFY2(when >= start && when <= end, qPrintable(time));
    }
}

// A technician's whole job on the shop built into the program, one command
// after another as from a terminal: the checkers keep what each command did,
// and the last list shows every one at its new address with its new settings.
void TstCli::aWholeJobOnTheBuiltInShop()
{
    // Its switched-off checker on again: "configure --all" needs every checker.
    BuiltInShop shop(demoShopAllOn(SimulatedShop::kFirstChecker));
    // The technician knows the passwords of the shop's two protected modules.
    shop.giveTheDemosPasswords();
    const auto run = [&shop](const QStringList& arguments) { return shop.run(arguments); };
    // Scans anew at each call, through the same command a script would use. What the job has done
    // is thus read back from the modules and not remembered by the test.
    const auto list = [&run] {
        const Result r = run({QStringLiteral("scan"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    };
    const auto checker = [&shop](int number) {
        return shop.checker(QStringLiteral("2.0.0.1.0.%1").arg(number));
    };

    const Result detected = run({QStringLiteral("detect"), QStringLiteral("--simulate")});
    QCOMPARE(detected.code, 0);
    QVERIFY2(detected.out.contains(QStringLiteral("192.168.1.2")) &&
                 detected.out.contains(QStringLiteral("255.255.255.0")),
             qPrintable(detected.out));

    QJsonArray records = list();
    QCOMPARE(records.size(), 12);
    for (const QJsonValue& record : records)
        QVERIFY(record[QStringLiteral("ip")].toString().startsWith(QStringLiteral("192.168.1.")));

    QCOMPARE(
        run({QStringLiteral("set-ip"), QStringLiteral("2.0.0.1.0.3"), QStringLiteral("192.168.1.50")}).code,
        0);
    QCOMPARE(checker(3)->ip(), QStringLiteral("192.168.1.50"));
    records = list();
    const auto moved = std::find_if(records.begin(), records.end(), [](const QJsonValue& record) {
        return record[QStringLiteral("mac")].toString() == QStringLiteral("2.0.0.1.0.3");
    });
    QVERIFY(moved != records.end());
    QCOMPARE((*moved)[QStringLiteral("ip")].toString(), QStringLiteral("192.168.1.50"));
    QCOMPARE((*moved)[QStringLiteral("state")].toString(), QStringLiteral("reachable"));

    QCOMPARE(run({QStringLiteral("number"), QStringLiteral("192.168.1.100")}).code, 0);
    // Checker 6 is the one with erroneous settings, so its repair needs no --force. Its address is
    // read from the shop, because the numbering just before has changed it.
    QCOMPARE(run({QStringLiteral("repair"), checker(6)->ip()}).code, 0);
    QVERIFY(!checker(6)->settingsError());
    QCOMPARE(run({QStringLiteral("configure"), checker(5)->ip(), QStringLiteral("--mode"),
                  QStringLiteral("2-line"), QStringLiteral("--server"), QStringLiteral("192.168.1.9"),
                  QStringLiteral("--mask"), SimulatedShop::kMask, QStringLiteral("--router"),
                  SimulatedShop::kRouter})
                 .code,
             0);
    QVERIFY(!checker(5)->threeLineMode());
    QCOMPARE(checker(5)->setting("DI"), QByteArray("192.168.1.9"));
    QCOMPARE(run({QStringLiteral("configure"), QStringLiteral("--all"), QStringLiteral("--server"),
                  QStringLiteral("192.168.1.10"), QStringLiteral("--mask"), QStringLiteral("255.255.255.0"),
                  QStringLiteral("--router"), QStringLiteral("192.168.1.1")})
                 .code,
             0);

    records = list();
    QCOMPARE(records.size(), 12);
    // A set, so that two checkers at one address would leave fewer than twelve entries. Its
    // comparison with .100 to .111 shows that the pair that shared an address at the start has
    // been parted.
    QSet<QString> addresses;
    for (const QJsonValue& record : records) {
        const sim::SimulatedChecker* listed = shop.checker(record[QStringLiteral("mac")].toString());
        QVERIFY(listed);
        QCOMPARE(record[QStringLiteral("ip")].toString(), listed->ip());
        QCOMPARE(record[QStringLiteral("server")].toString(), QStringLiteral("192.168.1.10"));
        QCOMPARE(record[QStringLiteral("router")].toString(), QStringLiteral("192.168.1.1"));
        QCOMPARE(record[QStringLiteral("state")].toString(), QStringLiteral("reachable"));
        QCOMPARE(listed->setting("NM"), QByteArray("255.255.255.0"));
        addresses << listed->ip();
    }
    QSet<QString> numbered;
    for (int host = 100; host <= 111; ++host)
        numbered << QStringLiteral("192.168.1.%1").arg(host);
    QCOMPARE(addresses, numbered);
    const auto mode = std::find_if(records.begin(), records.end(), [](const QJsonValue& record) {
        return record[QStringLiteral("mac")].toString() == QStringLiteral("2.0.0.1.0.5");
    });
    QCOMPARE((*mode)[QStringLiteral("type")].toString(), QStringLiteral("KTM (tryb 2-liniowy)"));
    // Re-addressed and configured like the others, each protected module kept its own password.
    QCOMPARE(checker(10)->setting("PW"), QByteArray(sim::kDemoShopPassword));
    QCOMPARE(checker(11)->setting("PW"), QByteArray(sim::kDemoShopSecondPassword));
}

// Starts the built program, whose path the build supplies as CHECKERCONF_CLI. It covers what the
// other cases leave out, since they call runCli directly: the program's own start, its real
// streams and its exit code.
void TstCli::theProgram()
{
    QProcess process;
    // Text: Windows ends the program's lines with CR LF, read here as LF.
    process.start(QStringLiteral(CHECKERCONF_CLI),
                  {QStringLiteral("scan"), QStringLiteral("--simulate"), QStringLiteral("--count"),
                   QStringLiteral("3")},
                  QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[1].startsWith(QStringLiteral("192.168.1.22")));
    QCOMPARE(lines[4], QStringLiteral("Sprawdzarek: 3"));
    // Not a terminal: no progress, and nothing went wrong.
    QCOMPARE(process.readAllStandardError(), QByteArray());

    process.start(QStringLiteral(CHECKERCONF_CLI), {QStringLiteral("list")},
                  QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), cli::kExitUsage);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()).trimmed(),
             QStringLiteral("Nieznane polecenie: list"));
}

// The command line's --simulate keeps its demo shop between runs, so that a
// job and its restore can be tried one after the other; --reset starts afresh.
void TstCli::theDemoShopLivesOnBetweenRuns()
{
    // A state left by an earlier run would put the checkers somewhere else than the demo shop
    // starts with, and the first set-ip might then have nothing to change.
    QFile::remove(LanOptions::demoShopStatePath());
    QTemporaryDir dir;
    // Both of the demo's module passwords: a module refusing them all would end each run with 3.
    const QString passwords = writtenFile(
        dir, "hasla", QByteArray(sim::kDemoShopPassword) + '\n' + sim::kDemoShopSecondPassword + '\n');
    const auto run = [&](QStringList arguments) {
        Result r;
        QTextStream out(&r.out);
        QTextStream err(&r.err);
        arguments << QStringLiteral("--simulate") << QStringLiteral("--json")
                  << QStringLiteral("--password-file") << passwords;
        // The environment is left as it is made, without settings. The other helpers point the
        // command at a shop of the test; here --simulate itself has to set up the shop and keep
        // its state.
        r.code = cli::runCli(arguments, out, err, cli::Environment{});
        return r;
    };
    // Gives an empty string when the checker is not in the list, so the comparison fails and shows
    // that it is missing.
    const auto addressOf = [&](const QStringList& options) {
        const QList<QJsonObject> records = jsonRecords(run(QStringList{QStringLiteral("scan")} + options));
        for (const QJsonObject& record : records) {
            if (record["mac"].toString() == QLatin1String("2.0.0.1.0.1"))
                return record["ip"].toString();
        }
        return QString();
    };
    const QStringList backupDir{QStringLiteral("--backup-dir"), dir.path()};
    const QStringList setIp{QStringLiteral("set-ip"), QStringLiteral("2.0.0.1.0.1"),
                            QStringLiteral("192.168.1.150")};
    QCOMPARE(run(setIp + backupDir).code, 0);
    const QStringList backups = config::BackupFiles(dir.path());
    QCOMPARE(backups.size(), 1);
    // The next run finds the checker where the last one left it, and puts it back.
    const Result restored = run(QStringList{QStringLiteral("restore"), backups[0]} + backupDir);
    QCOMPARE(restored.code, 0);
    QCOMPARE(field(jsonRecords(restored), "ip"), QStringList{QStringLiteral("192.168.1.150")});
    QCOMPARE(field(jsonRecords(restored), "outcome"), QStringList{QStringLiteral("restored")});

    // Moves the checker away once more, as the restore has put it back. On a shop in its first
    // state --reset would have nothing to show.
    QCOMPARE(run(setIp + backupDir).code, 0);
    QCOMPARE(addressOf({QStringLiteral("--reset")}), QStringLiteral("192.168.1.21"));
    QFile::remove(LanOptions::demoShopStatePath());
}

// A declared note is set on this computer, and cleared by an empty one; no
// module hears of it, no backup is kept for it, and a second run changes nothing.
void TstCli::applySetsNotes()
{
    // The file belongs to the whole test program and not to this test. Notes left in it by another
    // case would change what the plan finds.
    QFile::remove(testNotesFile());
    const QString kept = builtIn(2).mac;
    const QString cleared = builtIn(3).mac;
    QString error;
    QVERIFY(config::SetNote(testNotesFile(), cleared, QStringLiteral("Stara kasa"), &error));
    BuiltInShop shop(applyShop());
    QTemporaryDir dir;
    const QString path =
        writtenFile(dir, "stan.json",
                    stateFile(R"("checkers": [{"mac": "0.36.119.40.17.2", "note": "Kasa 2"},)"
                              R"({"mac": "0.36.119.40.17.3", "note": ""}])"));
    const QString backups = dir.filePath(QStringLiteral("kopie"));
    const auto apply = [&](const QStringList& more) {
        return shop.run(QStringList{QStringLiteral("apply"), path, QStringLiteral("--json"),
                                    QStringLiteral("--backup-dir"), backups} +
                        more);
    };
    // Reads the file anew at each call, so it sees what the command wrote and not something kept
    // in memory.
    const auto noteOf = [](const QString& mac) {
        QString message;
        return config::CheckerNotes::load(testNotesFile(), &message).note(mac);
    };

    const Result plan = apply({QStringLiteral("--dry-run")});
    QCOMPARE(plan.code, 0);
    QJsonObject document = applyDocument(plan);
    // The plan counts both a note to be set and one to be cleared as changes. The two checks of
    // noteOf() that follow show that neither has been written yet.
    QCOMPARE(changedMacs(document), (QStringList{kept, cleared}));
    QCOMPARE(checkersByMac(document)[kept][QStringLiteral("outcome")].toString(), QStringLiteral("planned"));
    QCOMPARE(noteOf(kept), QString());
    QCOMPARE(noteOf(cleared), QStringLiteral("Stara kasa"));

    const Result first = apply({});
    QCOMPARE(first.code, 0);
    document = applyDocument(first);
    QCOMPARE(changedMacs(document), (QStringList{kept, cleared}));
    // The record carries the note before and after. A cleared one is null afterwards and not an
    // empty text, so a script can tell that there is none.
    const QJsonObject record = checkersByMac(document)[cleared];
    QCOMPARE(record[QStringLiteral("outcome")].toString(), QStringLiteral("changed"));
    QCOMPARE(record[QStringLiteral("before")][QStringLiteral("note")].toString(),
             QStringLiteral("Stara kasa"));
    QVERIFY(record[QStringLiteral("after")][QStringLiteral("note")].isNull());
    QCOMPARE(noteOf(kept), QStringLiteral("Kasa 2"));
    QCOMPARE(noteOf(cleared), QString());
    QCOMPARE(changesIn(shop.shop.lan()), QList<QByteArray>());
    // Notes live on this computer and not in a module, so a run that sets only notes has no module
    // settings to save first.
    QVERIFY(config::BackupFiles(backups).isEmpty());

    const Result second = apply({});
    QCOMPARE(second.code, 0);
    QCOMPARE(applyDocument(second)[QStringLiteral("changed")].toBool(), false);
    QFile::remove(testNotesFile());
}

void TstCli::noteKeptOrRefused_data()
{
    QTest::addColumn<QStringList>("arguments"); // after "note"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on standard error; "%1" the notes file
    QTest::addColumn<QString>("note");    // the checker's note afterwards
    const QString mac = QStringLiteral("0.36.119.40.17.2");
    // Blanks around the note are cut off, while the comma and the blanks inside stay. The MAC is
    // typed in hex, and the note is found under the decimal form.
    QTest::newRow("kept, by the sticker's MAC")
        << QStringList{"00:24:77:28:11:02", " Nabiał, regał 7 "} << 0 << QString() << "Nabiał, regał 7";
    QTest::newRow("cleared") << QStringList{mac, "--clear"} << 0 << QString() << "";
    QTest::newRow("both a note and --clear")
        << QStringList{mac, "Kasa 3", "--clear"} << 64 << "Podano i OPIS, i --clear: podaj jedno z nich"
        << "Kasa 1";
    QTest::newRow("neither") << QStringList{mac} << 64 << "Brak argumentu OPIS"
                             << "Kasa 1";
    QTest::newRow("not a MAC") << QStringList{"0.36.119.40.17", "Kasa 3"} << 64
                               << "Błędny MAC: 0.36.119.40.17"
                               << "Kasa 1";
    // One character more than the sixty allowed. The message names both numbers, and the old note
    // stays.
    QTest::newRow("too long") << QStringList{mac, QString(61, QLatin1Char('x'))} << 64
                              << "Opis może mieć najwyżej 60 znaków (ten ma 61)."
                              << "Kasa 1";
    QTest::newRow("two lines") << QStringList{mac, "Kasa\n3"} << 64 << "Opis musi być jednym wierszem tekstu"
                               << "Kasa 1";
    // The note expected afterwards is empty because the test then reads the path that cannot
    // exist. The earlier note is in the file under the first path, which is not touched.
    QTest::newRow("a file that cannot be written")
        << QStringList{mac, "Kasa 3"} << 73 << "Nie można zapisać opisu do pliku %1"
        << "";
    QTest::newRow("a notes file that is not ours")
        << QStringList{mac, "Kasa 3"} << 0 << "Plik %1 nie był plikiem opisów sprawdzarek: odłożono go jako"
        << "Kasa 3";
}

void TstCli::noteKeptOrRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(QString, note);
    const QString mac = QStringLiteral("0.36.119.40.17.2");
    QTemporaryDir dir;
    // Settings of its own, so that the notes go to a file in the test's folder. Each row starts
    // there with the note Kasa 1, and a refused command has to leave it.
    EngineSettings settings = fastTiming();
    settings.notesFile = dir.filePath(QStringLiteral("opisy.json"));
    QString error;
    QVERIFY(config::SetNote(settings.notesFile, mac, QStringLiteral("Kasa 1"), &error));
    const QString foreign = QStringLiteral("kasa 1; kasa 2\n");
    // The row's name decides how the file is prepared, so these words are part of the test: a row
    // renamed without the same change here would run with an ordinary notes file.
    if (QByteArray(QTest::currentDataTag()).contains("cannot be written")) {
        // Under a plain file no folder can be made, not even by root.
        settings.notesFile = settings.notesFile + QStringLiteral("/opisy.json");
    } else if (QByteArray(QTest::currentDataTag()).contains("not ours")) {
        QFile file(settings.notesFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(foreign.toUtf8());
    }
    Shop shop({});
    const Result r = shop.run(QStringList{QStringLiteral("note")} + arguments, settings);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message.arg(QDir::toNativeSeparators(settings.notesFile))), qPrintable(r.err));
    QString notice;
    QCOMPARE(config::CheckerNotes::load(settings.notesFile, &notice).note(mac), note);
    // A file that is not ours is kept, whole, under another name.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("opisy-nieznany-*.json")});
    // The file set aside and the message about it have to come together: one such file when the
    // message is there, none when it is not.
    QCOMPARE(aside.size(), r.err.contains(QStringLiteral("odłożono")) ? 1 : 0);
    if (!aside.isEmpty()) {
        QFile file(dir.filePath(aside[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), foreign);
    }
    // Nothing reaches the network.
    QVERIFY(shop.lan.log().isEmpty());
}

// A note belongs to the checker's MAC: it shows at the checker's new address
// after a numbering, travels in the job's backup, and comes back with a
// restore where the checker has lost it, but a note written since the backup
// stays; no module ever hears of it.
void TstCli::aNoteFollowsItsChecker()
{
    QFile::remove(testNotesFile());
    const QList<CheckerConfig> checkers{builtIn(2), builtIn(3)};
    const QString mac = builtIn(3).mac;
    BuiltInShop shop(checkers);
    QTemporaryDir dir;
    const QStringList backupDir{QStringLiteral("--backup-dir"), dir.path()};
    // Looks for the checker by MAC and address together, so it checks the move as well as the
    // note. When no record fits, the text returned names the address searched, and the failed
    // comparison then shows what was wrong.
    const auto noteAt = [&](const QString& ip) {
        const Result scan = shop.run({QStringLiteral("scan"), QStringLiteral("--json")});
        for (const QJsonObject& record : jsonRecords(scan)) {
            if (record[QStringLiteral("mac")].toString() == mac &&
                record[QStringLiteral("ip")].toString() == ip)
                return record[QStringLiteral("note")].toString();
        }
        return QStringLiteral("(nie ma jej pod %1)").arg(ip);
    };
    QCOMPARE(shop.run({QStringLiteral("note"), mac, QStringLiteral("Kasa 3")}).code, 0);
    QCOMPARE(noteAt(builtIn(3).ip), QStringLiteral("Kasa 3"));

    QCOMPARE(shop.run(QStringList{QStringLiteral("number"), QStringLiteral("192.168.1.60")} + backupDir).code,
             0);
    const QString numbered = shop.checker(mac)->ip();
    // The new address has to differ from the old one, or the next check would not show that the
    // note follows the checker.
    QVERIFY(numbered != builtIn(3).ip);
    QCOMPARE(noteAt(numbered), QStringLiteral("Kasa 3"));
    const QStringList backups = config::BackupFiles(dir.path());
    QCOMPARE(backups.size(), 1);
    const config::ReadBackup read = config::ReadBackupFile(backups[0]);
    QVERIFY2(read.backup, qPrintable(read.refusal));
    QStringList notes;
    for (const config::CheckerState& state : read.backup->checkers)
        notes << state.note;
    // Exactly one checker in the backup carries the note. The other one's state must not have
    // picked it up.
    QCOMPARE(notes.count(QStringLiteral("Kasa 3")), 1);

    // Lost on this computer, the note comes back with the checker's address.
    QCOMPARE(shop.run({QStringLiteral("note"), mac, QStringLiteral("--clear")}).code, 0);
    QCOMPARE(shop.run(QStringList{QStringLiteral("restore"), backups[0]} + backupDir).code, 0);
    QCOMPARE(noteAt(builtIn(3).ip), QStringLiteral("Kasa 3"));

    // One written since the backup is the newer: a restore keeps it.
    QCOMPARE(shop.run({QStringLiteral("note"), mac, QStringLiteral("Kasa 4")}).code, 0);
    // The same backup a second time. The address is in place by now, so only the note differs from
    // the file, and the restore has to leave the newer one alone.
    QCOMPARE(shop.run(QStringList{QStringLiteral("restore"), backups[0]} + backupDir).code, 0);
    QCOMPARE(noteAt(builtIn(3).ip), QStringLiteral("Kasa 4"));

    for (const CheckerConfig& c : checkers) {
        // Goes through everything the modules received over the whole test: the numbering, both
        // restores and each scan. Both notes begin with Kasa, so one word is enough to look for.
        for (const QByteArray& payload : shop.shop.lan().received(c.mac, LogEntry::Channel::Module))
            QVERIFY2(!payload.contains("Kasa"), payload.constData());
    }
    QFile::remove(testNotesFile());
}

QTEST_GUILESS_MAIN(TstCli)
#include "tst_cli.moc"
