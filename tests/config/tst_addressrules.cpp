// The rules for addresses a technician types: the classful acceptance rules
// on the value the platform's parser gives, the whole text as the address, the
// mask's contiguous ones, and the addresses already in use.
#include "comm/EngineSettings.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/ModulePassword.h"
#include "config/SaveRules.h"

#include <QTest>

// Qt Test runs each private slot as a test and pairs it by name with its _data slot, once per row
// that slot adds. QFETCH looks a column up by name, so the names and types in addColumn and QFETCH
// must stay the same. Renaming only one slot of a pair leaves the test without its rows.
class TstAddressRules : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void masks_data();
    void masks();
    void addressesInUse_data();
    void addressesInUse();
    void numberingPassesOverAddressesInUse_data();
    void numberingPassesOverAddressesInUse();
    void outsideThisComputersNetworks_data();
    void outsideThisComputersNetworks();
    void modulePasswords_data();
    void modulePasswords();

private:
    // Kept out of the slots section so that Qt Test does not run it as a test; the clash and the
    // numbering tests share it.
    static config::AddressesInUse shopInUse(const DeviceTable& devices);
};

void TstAddressRules::rules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("checker");
    QTest::addColumn<bool>("computer");

    // The address is also the row's name, so a failure shows the text that caused it.
    const auto row = [](const char* address, bool checker, bool computer) {
        QTest::newRow(address) << QString::fromLatin1(address) << checker << computer;
    };
    // Accepted by both.
    for (const char* a : {"192.168.1.10", "172.16.0.1", "172.16.1.255", "172.16.255.0", "10.0.0.255",
                          "10.1.0.0", "128.0.0.1", "200.0.0.1", "223.1.1.1", "0.1.2.3"})
        row(a, true, true);
    // Rejected by both: unparsable, zero, class D/E, host part all zeros.
    for (const char* a :
         {"0.0.0.0", "255.255.255.255", "224.0.0.1", "240.0.0.1", "10.0.0.0", "1.0.0.0", "172.16.0.0",
          "191.255.0.0", "192.0.0.0", "192.168.1.0", "", "abc", "1.2.3.300", "1.2.3.4.5"})
        row(a, false, false);
    // Loopback and a host part of all ones: only this computer may have them.
    for (const char* a :
         {"127.0.0.1", "127.1.2.3", "0.255.255.255", "10.255.255.255", "172.16.255.255", "192.168.1.255"})
        row(a, false, true);
    // The parser's short and octal forms count by the value they give.
    row("10.1", true, true);      // 10.0.0.1
    row("010.1.1.1", true, true); // 8.1.1.1
    row("192.168.1.0x0", false, false);
    // The parser stops at white space; the whole text would go out to the module.
    row("10.0.0.9 junk", false, false);
    row("10.0.0.9 ", false, false);
    row("10.0.0.9\t1", false, false);
    row(" 10.0.0.9", false, false);
}

void TstAddressRules::rules()
{
    QFETCH(QString, address);
    QFETCH(bool, checker);
    QFETCH(bool, computer);
    QCOMPARE(config::IsAcceptableCheckerIp(address), checker);
    QCOMPARE(config::IsAcceptableComputerIp(address), computer);
}

void TstAddressRules::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("contiguous");
    for (const char* m : {"255.255.255.0", "255.255.255.252", "255.255.255.254", "255.0.0.0", "128.0.0.0",
                          "255.255.128.0", "255.255.255.128", "0xffffff00"})
        QTest::newRow(m) << QString::fromLatin1(m) << true;
    for (const char* m : {"255.0.255.0", "1.2.3.4", "255.255.255.1", "0.255.255.255", "254.255.255.0",
                          "0.0.0.0", "255.255.255.255", "255.255.255.0 x", "", "abc"})
        QTest::newRow(m) << QString::fromLatin1(m) << false;
}

// Each mask goes through the bare check and both save checks. The addresses passed along are
// acceptable ones, so a refusal can only come from the mask.
void TstAddressRules::masks()
{
    QFETCH(QString, mask);
    QFETCH(bool, contiguous);
    QCOMPARE(config::IsContiguousMask(mask), contiguous);
    // Both saves refuse such a mask with the same text.
    const std::optional<QString> single = config::SingleSaveRefusal(
        QStringLiteral("192.168.1.5"), mask, QStringLiteral("192.168.1.1"), QStringLiteral("192.168.1.2"));
    const std::optional<QString> global =
        config::GlobalSaveRefusal(QStringLiteral("192.168.1.2"), mask, std::nullopt);
    // A contiguous mask expects no refusal at all, not just a different text.
    const std::optional<QString> refused =
        contiguous ? std::nullopt : std::optional<QString>(QStringLiteral("Błędna maska podsieci"));
    // One checker's empty mask is one the dialog could not read: kept, not refused.
    QCOMPARE(single, mask.isEmpty() ? std::nullopt : refused);
    // The empty mask tells the two saves apart: the single save lets it through, while this one
    // refuses it like any other bad mask.
    QCOMPARE(global, refused);
}

// An empty clash means the address may be given. The messages quote the address as it was typed,
// not as it was parsed.
void TstAddressRules::addressesInUse_data()
{
    QTest::addColumn<QString>("newIp");
    QTest::addColumn<QString>("mac"); // of the checker being given the address
    QTest::addColumn<QString>("clash");

    const QString mac1 = QStringLiteral("0.36.119.40.17.1");
    const QString mac2 = QStringLiteral("0.36.119.40.17.2");
    QTest::newRow("free") << "192.168.77.30" << mac1 << QString();
    QTest::newRow("this computer, first interface")
        << "192.168.77.9" << mac1 << "Adres 192.168.77.9 jest adresem tego komputera.";
    QTest::newRow("this computer, second interface")
        << "10.0.0.5" << mac1 << "Adres 10.0.0.5 jest adresem tego komputera.";
    QTest::newRow("this computer, as the parser reads it")
        << "192.168.77.011" << mac1 << "Adres 192.168.77.011 jest adresem tego komputera.";
    QTest::newRow("this computer's default gateway")
        << "192.168.77.254" << mac1 << "Adres 192.168.77.254 jest adresem bramy domyślnej tego komputera.";
    QTest::newRow("the router a checker names")
        << "192.168.77.1" << mac1 << "Adres 192.168.77.1 jest adresem routera sieci.";
    // mac2 is the checker whose own settings name this router. Being its own router does not free
    // the address for it.
    QTest::newRow("the router its own checker names")
        << "192.168.77.1" << mac2 << "Adres 192.168.77.1 jest adresem routera sieci.";
    QTest::newRow("the server a checker names")
        << "192.168.77.7" << mac1 << "Adres 192.168.77.7 jest adresem serwera sprawdzarek.";
    QTest::newRow("another listed checker")
        << "192.168.77.21" << mac1 << "Adres 192.168.77.21 ma już sprawdzarka o MAC 0.36.119.40.17.2.";
    // The same address as in the row above, but asked for by the checker that holds it: the MAC
    // decides, so keeping one's address is no clash.
    QTest::newRow("the checker's own present address") << "192.168.77.21" << mac2 << QString();
}

// Two checkers are listed, in slots 1 and 2. Only the second names a server and a router; the
// first stands for one whose settings were not read, and its empty fields must not count as
// addresses in use.
void TstAddressRules::addressesInUse()
{
    QFETCH(QString, newIp);
    QFETCH(QString, mac);
    QFETCH(QString, clash);
    DeviceTable devices;
    devices[1].IP = QStringLiteral("192.168.77.20");
    devices[1].MAC = QStringLiteral("0.36.119.40.17.1");
    devices[2].IP = QStringLiteral("192.168.77.21");
    devices[2].MAC = QStringLiteral("0.36.119.40.17.2");
    // What a refresh could not read is empty.
    devices[2].ServerIP = QStringLiteral("192.168.77.7");
    devices[2].RouterIP = QStringLiteral("192.168.77.1");
    // No clash becomes an empty string here, which matches the empty expected text of the free
    // rows.
    QCOMPARE(config::CheckerAddressClash(newIp, mac, devices, shopInUse(devices)).value_or(QString()), clash);
}

// Builds the addresses in use from two sources: the computer's own addresses and gateway are fixed
// here, while servers, routers and checkers come from the given table. The expected messages and
// plans in the rows depend on these values.
config::AddressesInUse TstAddressRules::shopInUse(const DeviceTable& devices)
{
    EngineSettings settings;
    settings.thisComputersAddresses =
        QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("192.168.77.9"), QStringLiteral("10.0.0.5")};
    settings.thisComputersGateways = QStringList{QStringLiteral("192.168.77.254")};
    return config::AddressesInUseOf(settings, devices);
}

void TstAddressRules::numberingPassesOverAddressesInUse_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("planned");

    QTest::newRow("from below the router")
        << "192.168.77.253" << QStringList{"192.168.77.253", "192.168.77.2", "192.168.77.3"};
    QTest::newRow("across the server and this computer")
        << "192.168.77.6" << QStringList{"192.168.77.6", "192.168.77.8", "192.168.77.10"};
}

void TstAddressRules::numberingPassesOverAddressesInUse()
{
    QFETCH(QString, start);
    QFETCH(QStringList, planned);
    DeviceTable devices;
    devices[1].IP = QStringLiteral("192.168.77.20");
    devices[1].ServerIP = QStringLiteral("192.168.77.7");
    devices[1].RouterIP = QStringLiteral("192.168.77.1");
    // The plan keeps its place between calls, so one object has to serve the whole loop.
    config::NumberingPlan plan(start, shopInUse(devices));
    QStringList given;
    // Asks for as many addresses as the row expects; a plan that ran out early would give an empty
    // string and fail the comparison.
    for (int i = 0; i < planned.size(); ++i)
        given << plan.next().value_or(QString());
    QCOMPARE(given, planned);
}

void TstAddressRules::outsideThisComputersNetworks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("leaves");

    QTest::newRow("the shop's subnet") << "192.168.77.200" << false;
    QTest::newRow("the second interface's wide subnet") << "10.200.1.1" << false;
    QTest::newRow("beside the shop's subnet") << "192.168.78.20" << true;
    QTest::newRow("another private network") << "172.16.0.20" << true;
}

void TstAddressRules::outsideThisComputersNetworks()
{
    QFETCH(QString, address);
    QFETCH(bool, leaves);
    EngineSettings settings;
    settings.thisComputersNetworks =
        QStringList{QStringLiteral("192.168.77.9/255.255.255.0"), QStringLiteral("10.0.0.5/255.0.0.0")};
    const std::optional<QString> warning = config::LeavesThisComputersNetworks(settings, address);
    QCOMPARE(warning.has_value(), leaves);
    // Only the start of the warning is compared, enough to show that it names the right address;
    // rows that stay inside have no text to check.
    if (warning)
        QVERIFY(
            warning->startsWith(QStringLiteral("Adres %1 leży poza sieciami tego komputera").arg(address)));
}

// The module password goes into the login and, between slashes, into the
// address assignment: what would not reach a module whole is refused.
void TstAddressRules::modulePasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("usable");

    QTest::newRow("empty: the factory password") << "" << true;
    // The longest password accepted, with a space and punctuation in it; the next row is one
    // character longer and is refused.
    QTest::newRow("eight characters") << "Ab3$ x.Z" << true;
    QTest::newRow("nine characters") << "123456789" << false;
    QTest::newRow("a slash") << "a/b" << false;
    QTest::newRow("a control character") << "a\tb" << false;
    // Five characters, well within the length limit, so it is the letter outside ASCII that gets
    // it refused.
    QTest::newRow("a Polish letter") << "hasło" << false;
    QTest::newRow("a Latin-1 letter, which modules take as another byte")
        << QStringLiteral("caf\u00e9") << false;
}

void TstAddressRules::modulePasswords()
{
    QFETCH(QString, password);
    QFETCH(bool, usable);
    // Only whether there is a refusal is checked, not its wording.
    QCOMPARE(!config::ModulePasswordRefusal(password).has_value(), usable);
}

// Runs on a core application without a GUI, so nothing tested here may need a window or a widget.
QTEST_GUILESS_MAIN(TstAddressRules)
#include "tst_addressrules.moc"
