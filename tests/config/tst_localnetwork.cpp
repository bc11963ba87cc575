// This computer's address and mask for the configuration dialog: the command
// line first, then the registry of each Windows family, played in memory.
#include "../common/TestSupport.h"
#include "config/LocalNetwork.h"
#include "platform/MemorySystemSettings.h"

#include <QTest>

#include <functional>

using platform::MemorySystemSettings;
using platform::RegistryType;

namespace {

using Setup = std::function<void(MemorySystemSettings&)>;

// Checks how the computer's address and mask are found, using a registry, a system version and a
// host look-up held in memory. Each detection row carries a Setup, a function that fills a fresh
// MemorySystemSettings when the row runs, and then may only adds to or overrides what an earlier
// one stored. The command line check, the detection and the message text are tested separately,
// and the detection for the dialog then ties them together. A reporter records the refusals so
// that their text and number can be compared.
const std::string kNetTrans = platform::kNetTransKey;
// Subkey names such as 0001 or {A} are appended to these two keys directly, with no separator put
// in between here.
const std::string kInterfaces = platform::kNtInterfacesKey;

// One line for each missing value and then the advice. With only the mask missing, the first line
// falls away, as in kNoMask.
const QString kThreeLines = QStringLiteral(
    "Adres IP nie został wykryty.\nMaska podsieci nie została wykryta.\nNależy wpisać je ręcznie.");
const QString kNoMask = QStringLiteral("Maska podsieci nie została wykryta.\nNależy wpisać je ręcznie.");

// Each adapter is {key number, address, mask}. The list is captured by copy, because the returned
// function runs long after the table was built. An empty list still sets the version, which makes
// a machine without adapters.
Setup windows95(std::vector<std::tuple<std::string, std::string, std::string>> adapters)
{
    return [adapters](MemorySystemSettings& system) {
        system.setVersion({platform::kPlatformWindows, 4, 10});
        for (const auto& [number, ip, mask] : adapters) {
            system.setText(kNetTrans + number, "IPAddress", ip);
            // An empty mask means that the value is not there at all. A row that needs a value of
            // size 0 has to add it with value().
            if (!mask.empty())
                system.setText(kNetTrans + number, "IPMask", mask);
        }
    };
}

// An NT machine whose name resolves to `host` (nothing: the look-up fails),
// with one interface key per {name, first address, first mask}.
Setup nt(std::optional<std::string> host,
         std::vector<std::tuple<std::string, std::string, std::string>> interfaces,
         platform::PlatformVersion version = {platform::kPlatformNt, 5, 1})
{
    return [=](MemorySystemSettings& system) {
        system.setVersion(version);
        system.setHostAddress("", host);
        for (const auto& [name, ip, mask] : interfaces) {
            // The second address and mask are decoys: only the first text of each list may be
            // used, so a reader that joined the texts or took the last would fail the rows.
            system.setMultiText(kInterfaces + name, "IPAddress", {ip, "10.99.0.1"});
            system.setMultiText(kInterfaces + name, "SubnetMask", {mask, "255.0.0.0"});
        }
    };
}

// Applies both to the same settings in this order, so the second can replace what the first
// stored: a version, a host address or a single value.
Setup then(Setup first, Setup second)
{
    return [=](MemorySystemSettings& system) {
        first(system);
        second(system);
    };
}

// Stores raw bytes under any registry type, for the types and sizes that windows95() and nt() do
// not produce.
Setup value(std::string key, std::string name, RegistryType type, std::string data)
{
    return [=](MemorySystemSettings& system) { system.setValue(key, name, type, data); };
}

// The two ordinary machines, with different addresses, so that a result shows which of them it was
// read from.
const Setup kWindows95Adapter = windows95({{"0001", "10.0.0.5", "255.0.0.0"}});
const Setup kNtHost = nt("192.168.7.20", {{"{A}", "192.168.7.20", "255.255.255.0"}});

} // namespace

// Needed for the Setup column, as the table keeps its cells as QVariant.
Q_DECLARE_METATYPE(Setup)

class TstLocalNetwork : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void acceptedCommandLineLeavesRegistryUnread();
    void refusalShownOnEveryDetection();
    void detection_data();
    void detection();
    void message_data();
    void message();
};

// A row that is not accepted and has no refusal text is passed over silently: that happens when
// fewer than two parameters are given, which is not an error.
void TstLocalNetwork::commandLine_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("accepted") << QStringList{"192.168.1.5", "255.255.255.0"} << true << QString();
    QTest::newRow("loopback computer") << QStringList{"127.0.0.1", "255.0.0.0"} << true << QString();
    // The texts are handed on as they were typed, without dropping the leading zero or filling the
    // mask up to four parts.
    QTest::newRow("short forms kept as typed") << QStringList{"010.1.1.1", "255.255.0"} << true << QString();
    QTest::newRow("third parameter ignored")
        << QStringList{"192.168.1.5", "255.255.255.0", "x"} << true << QString();
    QTest::newRow("one parameter") << QStringList{"192.168.1.5"} << false << QString();
    QTest::newRow("none") << QStringList{} << false << QString();
    // With this mask the last number is the host part, and 0 there names the network, not a
    // computer.
    QTest::newRow("network address") << QStringList{"192.168.1.0", "255.255.255.0"} << false
                                     << "IP komputera (192.168.1.0) poza zakresem";
    // Both values are wrong but only the address is reported: checking stops at the first refusal.
    QTest::newRow("address tested first")
        << QStringList{"abc", "abc"} << false << "IP komputera (abc) poza zakresem";
    QTest::newRow("unparsable mask") << QStringList{"192.168.1.5", "abc"} << false
                                     << "Maska podsieci (abc) poza zakresem";
    // A mask of all ones leaves no bits for a host, just as one of all zeros, below, leaves none
    // for the network.
    QTest::newRow("all-ones mask") << QStringList{"192.168.1.5", "255.255.255.255"} << false
                                   << "Maska podsieci (255.255.255.255) poza zakresem";
    QTest::newRow("empty mask") << QStringList{"192.168.1.5", ""} << false
                                << "Maska podsieci () poza zakresem";
    QTest::newRow("zero mask") << QStringList{"192.168.1.5", "0.0.0.0"} << false
                               << "Maska podsieci (0.0.0.0) poza zakresem";
    // The ones of a mask must stand together from the left. Here a zero byte comes between two
    // bytes of ones.
    QTest::newRow("mask with a gap") << QStringList{"192.168.1.50", "255.0.255.0"} << false
                                     << "Maska podsieci (255.0.255.0) poza zakresem";
}

void TstLocalNetwork::commandLine()
{
    QFETCH(QStringList, parameters);
    QFETCH(bool, accepted);
    QFETCH(QString, refusal);

    RecordingReporter log;
    config::CommandLineNetwork local;
    QCOMPARE(config::ReadCommandLineNetwork(parameters, local, log), accepted);
    QCOMPARE(log.messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    // After a refusal both fields are empty, even when only the mask was wrong, so half of a pair
    // is never handed on. The parameters are indexed only when accepted, as some rows have fewer
    // than two.
    QCOMPARE(local.LocalIp, accepted ? parameters.at(0) : QString());
    QCOMPARE(local.LocalMask, accepted ? parameters.at(1) : QString());
}

void TstLocalNetwork::acceptedCommandLineLeavesRegistryUnread()
{
    MemorySystemSettings system;
    kWindows95Adapter(system);
    RecordingReporter log;
    // Both lists start filled to show that the results replace what they held and are not appended
    // to it.
    QStringList masks{"stale"};
    QStringList addresses{"stale"};
    const QStringList parameters{"192.168.1.5", "255.255.255.0"};
    // The masks come before the addresses. Both are string lists, so swapping them would still
    // compile.
    QVERIFY(!config::DetectLocalNetwork(parameters, system, log, masks, addresses));
    QCOMPARE(addresses, QStringList{"192.168.1.5"});
    QCOMPARE(masks, QStringList{"255.255.255.0"});
    QVERIFY(system.openedKeys().empty());
    QVERIFY(log.messages.isEmpty());
}

// Two calls in a row must report twice: nothing may remember that the refusal was already shown.
void TstLocalNetwork::refusalShownOnEveryDetection()
{
    MemorySystemSettings system;
    RecordingReporter log;
    const QStringList parameters{"192.168.1.5", "abc"};
    config::DetectForDialog(parameters, system, log);
    config::DetectForDialog(parameters, system, log);
    const QString refusal = QStringLiteral("Maska podsieci (abc) poza zakresem");
    QCOMPARE(log.messages, (QStringList{refusal, refusal}));
}

// The refusal is what the reporter receives, the message is the text about missing values, and the
// failure is a registry error. They are separate columns because a refused command line can still
// end in a full result from the registry.
void TstLocalNetwork::detection_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("failure");

    const QStringList none;
    const QString nothing;
    // For rows without a command line that end normally: no refusal and no failure is expected.
    const auto row = [&](const char* name, const Setup& setup, const QString& ip, const QString& mask,
                         const QString& message) {
        QTest::newRow(name) << none << setup << nothing << ip << mask << message << nothing;
    };
    // A failure leaves the address, the mask and the message empty, even where the address could
    // be read before the error.
    const auto failing = [&](const char* name, const Setup& setup, const QString& failure) {
        QTest::newRow(name) << none << setup << nothing << nothing << nothing << nothing << failure;
    };

    // The command line first; refused values are reported, then the registry is read.
    QTest::newRow("command line") << QStringList{"192.168.1.5", "255.255.255.0"} << kWindows95Adapter
                                  << nothing << "192.168.1.5"
                                  << "255.255.255.0" << nothing << nothing;
    // The address alone would have been accepted, but the result takes both values from the
    // registry: the two sources are not mixed.
    QTest::newRow("command line, mask with a gap") << QStringList{"192.168.1.5", "255.0.255.0"} << kNtHost
                                                   << "Maska podsieci (255.0.255.0) poza zakresem"
                                                   << "192.168.7.20"
                                                   << "255.255.255.0" << nothing << nothing;
    QTest::newRow("address refused") << QStringList{"192.168.1.0", "255.255.255.0"} << kWindows95Adapter
                                     << "IP komputera (192.168.1.0) poza zakresem"
                                     << "10.0.0.5"
                                     << "255.0.0.0" << nothing << nothing;
    QTest::newRow("mask refused") << QStringList{"192.168.1.5", "abc"} << kNtHost
                                  << "Maska podsieci (abc) poza zakresem"
                                  << "192.168.7.20"
                                  << "255.255.255.0" << nothing << nothing;
    // Too few parameters lead to the registry as well, but without a report.
    QTest::newRow("one parameter") << QStringList{"192.168.1.5"} << kWindows95Adapter << nothing << "10.0.0.5"
                                   << "255.0.0.0" << nothing << nothing;

    // Windows 95 family: NetTrans keys 0000 to 0099, the first adapter with an address.
    row("95: automatic adapter passed over",
        windows95({{"0000", "0.0.0.0", "255.255.255.0"}, {"0001", "10.0.0.5", "255.0.0.0"}}), "10.0.0.5",
        "255.0.0.0", nothing);
    row("95: empty address passed over",
        windows95({{"0000", "", "255.255.255.0"}, {"0001", "10.0.0.5", "255.0.0.0"}}), "10.0.0.5",
        "255.0.0.0", nothing);
    // The adapter 0003 wins although 0099 is stored first: the search goes by key number, not by
    // the order of storing.
    row("95: first of several",
        windows95({{"0099", "192.168.5.5", "255.255.255.0"}, {"0003", "10.0.0.7", "255.0.0.0"}}), "10.0.0.7",
        "255.0.0.0", nothing);
    // Neither spelling of one hundred is tried: the numbers have four digits and end at 0099.
    row("95: beyond 0099 not read",
        windows95({{"0100", "10.0.0.5", "255.0.0.0"}, {"100", "10.0.0.6", "255.0.0.0"}}), nothing, nothing,
        kThreeLines);
    row("95: no mask", windows95({{"0000", "10.0.0.5", ""}}), "10.0.0.5", nothing, kNoMask);
    // Text from the registry is not checked as the command line is, where "abc" is refused.
    row("95: unparsable address taken", windows95({{"0000", "abc", "255.0.0.0"}}), "abc", "255.0.0.0",
        nothing);
    row("95: expandable string",
        then(windows95({}),
             [](MemorySystemSettings& s) {
                 s.setText(kNetTrans + "0000", "IPAddress", "10.0.0.5", RegistryType::ExpandString);
                 s.setText(kNetTrans + "0000", "IPMask", "255.0.0.0", RegistryType::ExpandString);
             }),
        "10.0.0.5", "255.0.0.0", nothing);
    // windows95() stores no mask here, so value() adds one of size 0. It reads as empty and counts
    // as not found, the same as a missing value.
    row("95: value of size 0 reads empty",
        then(windows95({{"0000", "10.0.0.5", ""}}),
             value(kNetTrans + "0000", "IPMask", RegistryType::Binary, "")),
        "10.0.0.5", nothing, kNoMask);
    row("95: no adapter", windows95({}), nothing, nothing, kThreeLines);
    failing(
        "95: multi-string address",
        then(windows95({}),
             [](MemorySystemSettings& s) { s.setMultiText(kNetTrans + "0000", "IPAddress", {"10.0.0.5"}); }),
        "Nieprawidłowy typ danych wartości 'IPAddress' w rejestrze");
    // The address is readable, yet the wrong type of the mask makes the whole detection fail, so
    // the address is not shown either.
    failing("95: number mask",
            then(windows95({{"0000", "10.0.0.5", ""}}),
                 value(kNetTrans + "0000", "IPMask", RegistryType::Number, "abcd")),
            "Nieprawidłowy typ danych wartości 'IPMask' w rejestrze");

    // NT family: the computer's first address and the interface that has it.
    row("NT", kNtHost, "192.168.7.20", "255.255.255.0", nothing);
    // The mask must come from the key that holds the host's address, not from the first key or the
    // first one with a real address.
    row("NT: matching interface after others",
        nt("192.168.7.20", {{"{A}", "0.0.0.0", "0.0.0.0"},
                            {"{B}", "10.0.0.2", "255.0.0.0"},
                            {"{C}", "192.168.7.20", "255.255.0.0"}}),
        "192.168.7.20", "255.255.0.0", nothing);
    row("NT: automatic address matches nothing", nt("192.168.7.20", {{"{A}", "0.0.0.0", "0.0.0.0"}}),
        "192.168.7.20", nothing, kNoMask);
    row("NT: no interfaces key", nt("192.168.7.20", {}), "192.168.7.20", nothing, kNoMask);
    // As numbers the two addresses are equal, but they are compared as text, so the leading zeros
    // prevent a match.
    row("NT: texts compared as written", nt("192.168.7.20", {{"{A}", "192.168.007.020", "255.255.255.0"}}),
        "192.168.7.20", nothing, kNoMask);
    // The interface with its mask is still in the registry, but without the host's address there
    // is nothing to match it to, so both values are missing.
    row("NT: look-up fails",
        then(kNtHost, [](MemorySystemSettings& s) { s.setHostAddress("", std::nullopt); }), nothing, nothing,
        kThreeLines);
    // {B} holds the matching address but is not reached: a key that cannot be opened stops the
    // search and is not skipped. It is no failure, only a missing mask.
    row("NT: unopenable interface ends the search",
        then(nt("192.168.7.20", {{"{A}", "10.0.0.2", "255.0.0.0"}, {"{B}", "192.168.7.20", "255.255.255.0"}}),
             [](MemorySystemSettings& s) { s.denyKey(kInterfaces + "{A}"); }),
        "192.168.7.20", nothing, kNoMask);
    row("NT: missing mask value",
        then(nt("192.168.7.20", {}),
             value(kInterfaces + "{A}", "IPAddress", RegistryType::Binary, "192.168.7.20")),
        "192.168.7.20", nothing, kNoMask);
    row("NT: raw bytes up to a control byte",
        then(nt("192.168.7.20", {}),
             [](MemorySystemSettings& s) {
                 s.setValue(kInterfaces + "{A}", "IPAddress", RegistryType::Binary, "192.168.7.20");
                 s.setValue(kInterfaces + "{A}", "SubnetMask", RegistryType::None, "255.255.255.0\r\n0");
             }),
        "192.168.7.20", "255.255.255.0", nothing);
    // 255 bytes is the longest value accepted. It replaces the list that nt() stored under the
    // same name, and the text is not checked as a mask.
    row("NT: 255 bytes read whole",
        then(nt("192.168.7.20", {{"{A}", "192.168.7.20", ""}}),
             value(kInterfaces + "{A}", "SubnetMask", RegistryType::Binary, std::string(255, 'x'))),
        "192.168.7.20", QString(255, u'x'), nothing);
    // The value in {B} has a type that would be an error if it were read. The match in {A} ends
    // the search before that.
    row("NT: reads end at the match",
        then(kNtHost, value(kInterfaces + "{B}", "IPAddress", RegistryType::String, "x")), "192.168.7.20",
        "255.255.255.0", nothing);
    // One byte more than the longest accepted value, and the detection fails instead of cutting
    // the text.
    failing(
        "NT: 256 bytes",
        then(kNtHost, value(kInterfaces + "{A}", "SubnetMask", RegistryType::Binary, std::string(256, '1'))),
        "Wartość 'SubnetMask' w rejestrze jest dłuższa niż 255 bajtów");
    // {B} has no address and so cannot match, yet its mask causes the failure: a key's mask is
    // read whether or not its address fits.
    failing("NT: string value",
            then(nt("192.168.7.20", {{"{A}", "10.0.0.2", "255.0.0.0"}}),
                 value(kInterfaces + "{B}", "SubnetMask", RegistryType::ExpandString, "255.255.255.0")),
            "Nieprawidłowy typ danych wartości 'SubnetMask' w rejestrze");
    failing("NT: number value",
            then(kNtHost, value(kInterfaces + "{A}", "IPAddress", RegistryType::Number, "abcd")),
            "Nieprawidłowy typ danych wartości 'IPAddress' w rejestrze");

    // Which versions read the registry at all.
    const auto ntVersion = [](unsigned long major, unsigned long minor) {
        return nt("192.168.7.20", {{"{A}", "192.168.7.20", "255.255.255.0"}},
                  {platform::kPlatformNt, major, minor});
    };
    row("NT 3.1", ntVersion(3, 10), "192.168.7.20", "255.255.255.0", nothing);
    row("NT 3.5", ntVersion(3, 50), "192.168.7.20", "255.255.255.0", nothing);
    // The same registry as in the two rows above, but this version does not read it, not even for
    // the address.
    row("NT 3.51", ntVersion(3, 51), nothing, nothing, kThreeLines);
    // Both registries are filled, so an empty result means that neither was used. The version is
    // set last because each of the two setups sets its own.
    row("unknown platform",
        then(kNtHost, then(kWindows95Adapter,
                           [](MemorySystemSettings& s) {
                               s.setVersion({3, 5, 1});
                           })),
        nothing, nothing, kThreeLines);
    row("Win32s",
        then(kNtHost,
             [](MemorySystemSettings& s) {
                 s.setVersion({0, 3, 51});
             }),
        nothing, nothing, kThreeLines);
}

void TstLocalNetwork::detection()
{
    QFETCH(QStringList, parameters);
    QFETCH(Setup, setup);
    QFETCH(QString, refusal);
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, message);
    QFETCH(QString, failure);

    MemorySystemSettings system;
    // The setup runs on settings made for this row alone, so no row sees the keys of another.
    setup(system);
    RecordingReporter log;
    const config::DialogDetection result = config::DetectForDialog(parameters, system, log);
    QCOMPARE(log.messages, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    QCOMPARE(result.ip, ip);
    QCOMPARE(result.mask, mask);
    QCOMPARE(result.message, message);
    QCOMPARE(result.failure, failure);
}

// The text depends only on which of the two values is empty, so it is tested without settings or a
// registry.
void TstLocalNetwork::message_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("message");

    QTest::newRow("both") << "10.0.0.5"
                          << "255.0.0.0" << QString();
    QTest::newRow("neither") << QString() << QString() << kThreeLines;
    // A mask without an address: only the missing value is named, and the advice follows as
    // before.
    QTest::newRow("no address") << QString() << "255.0.0.0"
                                << QStringLiteral("Adres IP nie został wykryty.\nNależy wpisać je ręcznie.");
    QTest::newRow("no mask") << "10.0.0.5" << QString() << kNoMask;
}

void TstLocalNetwork::message()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, message);
    QCOMPARE(config::MissingSettingsMessage(ip, mask), message);
}

// Starts a QCoreApplication without a GUI, so the tests of the dialog's detection need no display.
QTEST_GUILESS_MAIN(TstLocalNetwork)
#include "tst_localnetwork.moc"
