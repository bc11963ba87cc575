// The pure parts of the core: what a datagram means, the frames, the texts,
// the table's sort and rows. No sockets here.
#include "comm/CheckerFrames.h"
#include "comm/ReplyJudge.h"
#include "comm/SocketWarnings.h"
#include "comm/TibboProtocol.h"
#include "comm/DeviceTable.h"
#include "platform/InetAddress.h"

#include <QTest>

using Action = reply::Judgement::Action;
// Registers the enum with Qt's meta-type system, so QTest::addColumn<Action>() and QFETCH can
// carry it through a data table. The macro specialises a Qt template and therefore stands at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Action)

namespace {
// Two hex digits make one byte. fromHex() skips characters that aren't hex digits instead of
// failing, so a mistyped frame comes out shorter without any error.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
} // namespace

// Checks the core's pure functions against tables of inputs and expected results. QtTest pairs a
// slot with the one of the same name ending in _data, calls the data slot first and then runs the
// test once per row. QFETCH and QTEST find a column by its name and type, so a renamed or retyped
// column must change in both slots. The tests share no state and can run in any order.
class TstProtocol : public QObject {
    Q_OBJECT
private slots:
    void judge_data();
    void judge();
    void echoParsing_data();
    void echoParsing();
    void typeAnswers_data();
    void typeAnswers();
    void frames();
    void errorTexts_data();
    void errorTexts();
    void commands();
    void sortOrder_data();
    void sortOrder();
    void sortClearsReachableOfSharedAddresses();
    void rows();
    void socketWarnings_data();
    void socketWarnings();
    void addressParsing_data();
    void addressParsing();
};

void TstProtocol::judge_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Held as an int, so that a row can also pass a number that stands for no known kind; judge()
    // casts it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("status");

    QTest::newRow("echo answer") << QByteArray("A1.2.3.4.5.6/1001/N**M*") << 1 << Action::FillSlot << 0;
    // The kind of request decides what a letter means: C settles with 4 when an echo is awaited,
    // but with 1 as the plain acknowledgement below.
    QTest::newRow("echo not beginning with A") << QByteArray("C") << 1 << Action::Settle << 4;
    QTest::newRow("ack A") << QByteArray("A") << 2 << Action::Settle << 0;
    QTest::newRow("ack C") << QByteArray("C") << 2 << Action::Settle << 1;
    QTest::newRow("ack F") << QByteArray("F") << 2 << Action::Settle << 2;
    QTest::newRow("ack D") << QByteArray("D") << 2 << Action::Settle << 3;
    QTest::newRow("ack R is unknown") << QByteArray("R") << 2 << Action::Ignore << 0;
    QTest::newRow("ack lower-case a") << QByteArray("a") << 2 << Action::Ignore << 0;
    // The value follows the A inside the datagram, so a success has to keep the reply for the
    // caller. A refusal carries nothing more and settles with its status, as D does in the next
    // row.
    QTest::newRow("value A keeps reply")
        << QByteArray("A192.168.1.1") << 3 << Action::SettleKeepingReply << 0;
    QTest::newRow("value D") << QByteArray("D") << 3 << Action::Settle << 3;
    QTest::newRow("value X") << QByteArray("X") << 3 << Action::Ignore << 0;
    // The accepted shape: 11 bytes, first 02, third 33 (the digit 3), last 03. Each of the four
    // rows after it breaks just one of these conditions, so a check dropped from the judge shows
    // up as one named failure.
    QTest::newRow("type answer of 11 bytes")
        << hex("0201333200400000000003") << 4 << Action::AcknowledgeThenSettle << 0;
    QTest::newRow("type answer of 10 bytes") << hex("02013332004000000003") << 4 << Action::Ignore << 0;
    QTest::newRow("type answer without ETX") << hex("0201333200400000000004") << 4 << Action::Ignore << 0;
    QTest::newRow("type answer, third byte not 3")
        << hex("0201343200400000000003") << 4 << Action::Ignore << 0;
    QTest::newRow("type answer without STX") << hex("0101333200400000000003") << 4 << Action::Ignore << 0;
    // Four bytes with 06 in third place. The second byte is 07 here and 01 in the type answers.
    QTest::newRow("mode ack") << hex("02070603") << 5 << Action::SettleKeepingReply << 0;
    QTest::newRow("mode ack too short") << hex("020603") << 5 << Action::Ignore << 0;
    QTest::newRow("mode ack, third byte not ACK") << hex("02071503") << 5 << Action::Ignore << 0;
    // The same A settles a request of kind 2; while a binary frame is awaited it must leave the
    // request open.
    QTest::newRow("module letter while a frame is expected") << QByteArray("A") << 5 << Action::Ignore << 0;
    QTest::newRow("unknown kind") << QByteArray("A") << 7 << Action::Ignore << 0;
    // There is no first byte to look at, so the length has to be tested before any letter is read.
    QTest::newRow("empty datagram") << QByteArray() << 2 << Action::Ignore << 0;
}

void TstProtocol::judge()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(Action, action);
    QFETCH(int, status);
    const reply::Judgement j = reply::judge(reply, static_cast<reply::Kind>(kind));
    QCOMPARE(j.action, action);
    // Status counts only for Settle. The 0 in rows with another action is a filler and isn't
    // compared.
    if (action == Action::Settle)
        QCOMPARE(j.status, status);
    // The 01 repeats the second byte of the answer being acknowledged; frames() checks the same
    // rule with FE.
    if (action == Action::AcknowledgeThenSettle)
        QCOMPARE(j.acknowledgement, hex("02010603"));
}

void TstProtocol::echoParsing_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("settingsError");

    // Fields are split at slashes: the MAC is what follows the A up to the first slash, the info
    // is the second field. In the third field, N**M*, the third character is no E, so no settings
    // error is reported.
    QTest::newRow("full answer") << QByteArray("A0.36.119.40.17.3/1001/N**M*/*S/Owner") << "0.36.119.40.17.3"
                                 << "1001" << false;
    QTest::newRow("error mode") << QByteArray("A0.36.119.40.17.3/1001/N*EM*/*S") << "0.36.119.40.17.3"
                                << "1001" << true;
    QTest::newRow("third field of three ending in E") << QByteArray("Aabc/x/N*E") << "abc"
                                                      << "x" << true;
    // NE ends in E but has only two characters. The flag depends on the third character, so a
    // short field must neither set it nor be read past its end.
    QTest::newRow("third field of two ending in E") << QByteArray("Aabc/x/NE") << "abc"
                                                    << "x" << false;
    QTest::newRow("no slash at all") << QByteArray("Axyz") << "xyz"
                                     << "" << false;
    QTest::newRow("A alone") << QByteArray("A") << ""
                             << "" << false;
    QTest::newRow("only the MAC field") << QByteArray("Am/") << "m"
                                        << "" << false;
    // The fourth field has an E in third place, which must not count: only the third field is
    // looked at.
    QTest::newRow("E in the fourth field only") << QByteArray("Am/i/N**/**E") << "m"
                                                << "i" << false;
}

void TstProtocol::echoParsing()
{
    QFETCH(QByteArray, reply);
    const reply::EchoAnswer echo = reply::parseEcho(reply);
    QTEST(echo.mac, "mac");
    QTEST(echo.echoInfo, "info");
    QTEST(echo.settingsError, "settingsError");
    // macOfEcho() reads the same datagram on its own, so it is held to the same expected MAC as
    // parseEcho().
    QTEST(reply::macOfEcho(reply), "mac");
}

void TstProtocol::typeAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("modeCapable");
    QTest::addColumn<int>("threeLine"); // -1: unchanged

    // The fourth byte selects the family: 32 gives KTM, 31 gives KR/KS/KT, 39 is unknown. For KTM
    // the sixth byte tells the mode: 40 means three-line, 00 two-line.
    QTest::newRow("mode-capable, three-line")
        << hex("0201333200400000000003") << "KTM (tryb 3-liniowy/swobodny)" << true << 1;
    QTest::newRow("mode-capable, two-line")
        << hex("0201333200000000000003") << "KTM (tryb 2-liniowy)" << true << 0;
    // 5F is binary 0101 1111. It contains 40 along with other bits, so the mode must be found by
    // masking, not by comparing the whole byte.
    QTest::newRow("mode bit among others")
        << hex("02013332005F0000000003") << "KTM (tryb 3-liniowy/swobodny)" << true << 1;
    // The sixth byte is 40 here too, yet the result is two-line, because this family isn't
    // mode-capable.
    QTest::newRow("two-line family") << hex("0201333100400000000003") << "KR/KS/KT" << false << 0;
    QTest::newRow("unknown type digit") << hex("0201333900400000000003") << "????" << false << -1;
}

void TstProtocol::typeAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, threeLine);
    const frames::CheckerType type = frames::interpretTypeAnswer(answer);
    QTEST(type.text, "text");
    QTEST(type.modeCapable, "modeCapable");
    // Checked before the value is read: a failed QCOMPARE leaves the function, so the dereference
    // below never meets an empty optional.
    QCOMPARE(type.threeLineMode.has_value(), threeLine >= 0);
    if (threeLine >= 0)
        QCOMPARE(*type.threeLineMode, threeLine == 1);
}

void TstProtocol::frames()
{
    QCOMPARE(frames::typeQuery(), hex("02803303"));
    // The two mode frames differ only in the three repeated bytes before the closing 03: AA for
    // mode 0, 95 for mode 1.
    QCOMPARE(frames::modeFrame(0), hex("0280391B05AAAAAA03"));
    QCOMPARE(frames::modeFrame(1), hex("0280391B0595959503"));
    // Modes other than 0 and 1 yield an empty array instead of a frame.
    QCOMPARE(frames::modeFrame(-1), QByteArray());
    QCOMPARE(frames::modeFrame(2), QByteArray());
    // The second byte is taken over from the answer: FE goes in, and 02 FE 06 03 comes out.
    QCOMPARE(frames::acknowledgementFor(hex("02FE333200400000000003")), hex("02FE0603"));
}

void TstProtocol::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // QString compares a null and an empty string as equal, so either passes for code 0.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << QStringLiteral("Niewłaściwa nazwa/parametr funkcji.");
    QTest::newRow("2") << 2 << QStringLiteral("Błąd wewnętrzny.");
    QTest::newRow("3") << 3 << QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");
    QTest::newRow("4") << 4 << QStringLiteral("Brak odpowiedzi ze sprawdzarki.");
    QTest::newRow("5") << 5 << QStringLiteral("Rozkaz nie został wysłany.");
    // 6 is the first code past the known ones; together with 100 and -1 it pins both ends of the
    // range.
    QTest::newRow("6") << 6 << QStringLiteral("Błąd spoza zakresu");
    QTest::newRow("100") << 100 << QStringLiteral("Błąd spoza zakresu");
    QTest::newRow("-1") << -1 << QStringLiteral("Błąd spoza zakresu");
}

void TstProtocol::errorTexts()
{
    QFETCH(int, code);
    QTEST(tibbo::ErrorText(code), "text");
}

void TstProtocol::commands()
{
    QCOMPARE(tibbo::echoCommand(), QByteArray("X"));
    QCOMPARE(tibbo::loginCommand(), QByteArray("L"));
    QCOMPARE(tibbo::getCommand("DI"), QByteArray("GDI"));
    // An empty value leaves just S and the name, with no separator or placeholder.
    QCOMPARE(tibbo::setCommand("GI", QString()), QByteArray("SGI"));
    QCOMPARE(tibbo::setCommand("DI", QStringLiteral("10.0.0.1")), QByteArray("SDI10.0.0.1"));
    QCOMPARE(tibbo::assignIpCommand(QStringLiteral("0.36.119.40.17.3"), QStringLiteral("10.0.0.9")),
             QByteArray("A0.36.119.40.17.3//10.0.0.9"));
}

void TstProtocol::sortOrder_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("sorted");

    // The expected order is that of the 32-bit address values, last octet in the top byte,
    // compared as signed numbers from high to low. 20 gives 0x1401A8C0 and 5 gives 0x0501A8C0,
    // while 200 gives 0xC801A8C0, which is negative and so comes last.
    QTest::newRow("one /24, low half before high half")
        << QStringList{"192.168.1.5", "192.168.1.200", "192.168.1.20"}
        << QStringList{"192.168.1.20", "192.168.1.5", "192.168.1.200"};
    QTest::newRow("last octet decides before the first")
        << QStringList{"10.0.0.1", "11.0.0.2", "9.0.0.3"} << QStringList{"9.0.0.3", "11.0.0.2", "10.0.0.1"};
    QTest::newRow("shared addresses stay together")
        << QStringList{"10.0.0.7", "10.0.0.3", "10.0.0.7"} << QStringList{"10.0.0.7", "10.0.0.7", "10.0.0.3"};
    QTest::newRow("single checker") << QStringList{"10.0.0.7"} << QStringList{"10.0.0.7"};
}

void TstProtocol::sortOrder()
{
    QFETCH(QStringList, addresses);
    DeviceTable table;
    for (int i = 0; i < addresses.size(); ++i) {
        // Slots count from 1, list positions from 0, hence i + 1 here. The MAC stores the original
        // position, which lets the last loop tell whether a record moved as a whole.
        table[i + 1].IP = addresses[i];
        table[i + 1].MAC = QString::number(i);
    }
    SortDevices(table);
    QStringList sorted;
    // Stops at the first free slot, so a gap left by the sort would shorten the list and fail the
    // comparison.
    for (int i = 1; i <= kSlotCount && table[i].inUse(); ++i)
        sorted << table[i].IP;
    QTEST(sorted, "sorted");
    // Whole records move, not just their addresses.
    for (int i = 1; i <= addresses.size(); ++i)
        QCOMPARE(table[i].IP, addresses[table[i].MAC.toInt()]);
}

void TstProtocol::sortClearsReachableOfSharedAddresses()
{
    DeviceTable table;
    const QStringList addresses{"10.0.0.7", "10.0.0.3", "10.0.0.7"};
    for (int i = 0; i < addresses.size(); ++i) {
        table[i + 1].IP = addresses[i];
        table[i + 1].Reachable = 1;
    }
    SortDevices(table);
    QCOMPARE(table[1].IP, QStringLiteral("10.0.0.7"));
    QCOMPARE(table[1].Reachable, std::uint8_t(0));
    QCOMPARE(table[3].Reachable, std::uint8_t(1));
}

void TstProtocol::rows()
{
    NumerIP slot;
    slot.IP = QStringLiteral("10.0.0.2");
    slot.ServerIP = QStringLiteral("10.0.0.1");
    DeviceRow row = RowFor(slot);
    QCOMPARE(row.icon, DeviceRow::Icon::NotReachable);
    QVERIFY(!row.hasTypeText);
    QCOMPARE(row.server, QStringLiteral("10.0.0.1"));

    slot.Reachable = 1;
    row = RowFor(slot);
    QCOMPARE(row.icon, DeviceRow::Icon::None);
    QCOMPARE(row.typeText, QStringLiteral("    "));

    // A settings error outranks missing reachability: with Reachable back at 0 the row shows the
    // error icon, and the type text is still present.
    slot.SettingsError = 1;
    slot.Reachable = 0;
    row = RowFor(slot);
    QCOMPARE(row.icon, DeviceRow::Icon::SettingsError);
    QCOMPARE(row.typeText, QStringLiteral("    "));
}

void TstProtocol::socketWarnings_data()
{
    QTest::addColumn<bool>("checkerSocket");
    // Winsock numbers, also expected on other platforms: 10013 access denied, 10048 address in
    // use, 10051 network unreachable, 10065 host unreachable.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    const QString sendUnreachable = QStringLiteral("Błąd wysyłania: Sieć jest nieosiągalna");
    // Lines are separated by a lone \r, which is part of the exact text compared.
    const QString first = QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\r");
    const QString unreachableTail = QStringLiteral("Sprawdź czy komputer posiada stały adres IP\r"
                                                   "i czy lokalna sieć komputerowa jest dostępna\r"
                                                   "(połączenie lokalne jest włączone).");
    QTest::newRow("command socket, network unreachable")
        << false << 10051 << sendUnreachable
        << first + "Numer błędu: 10051\rOpis błędu:  Błąd wysyłania: Sieć jest nieosiągalna\r" +
               unreachableTail;
    QTest::newRow("command socket, host unreachable")
        << false << 10065 << QStringLiteral("Błąd wysyłania: Komputer docelowy jest nieosiągalny")
        << first + "Numer błędu: 10065\rOpis błędu:  Błąd wysyłania: Komputer docelowy jest nieosiągalny\r" +
               unreachableTail;
    QTest::newRow("command socket, other error")
        << false << 10048 << QStringLiteral("Błąd wiązania gniazda z portem: Adres jest już używany")
        << first + "Numer błędu: 10048\rOpis błędu:  Błąd wiązania gniazda z portem: Adres jest już używany\r"
                   "Sprawdź czy sieć lokalna jest dostępna\ri prawidłowo skonfigurowana.\r";
    // On this socket 10048 has its own advice and leaves out the number and description; on the
    // command socket the same error gets the general text.
    QTest::newRow("checker socket, port held by the server")
        << true << 10048 << QStringLiteral("Błąd wiązania gniazda z portem: Adres jest już używany")
        << first + "Przed konfiguracją należy wyłączyć program (serwer) obsługi sprawdzarek\r"
                   "działający na tym samym komputerze.";
    QTest::newRow("checker socket, network unreachable")
        << true << 10051 << sendUnreachable
        << first + "Numer błędu: 10051\rOpis błędu:  Błąd wysyłania: Sieć jest nieosiągalna\r" +
               unreachableTail;
    QTest::newRow("checker socket, other error")
        << true << 10013 << QStringLiteral("Błąd wysyłania: Brak uprawnień")
        << first + "Numer błędu: 10013\rOpis błędu:  Błąd wysyłania: Brak uprawnień\r";
#ifndef _WIN32
    // A port below 1024 without the privilege: the message says how to get it.
    const QString bindRefused = QStringLiteral("Błąd wiązania gniazda z portem: Brak uprawnień");
    // The path at the end is that of the running test program, so it has to be built at run time.
    const QString privilege =
        first +
        "Numer błędu: 10013\rOpis błędu:  Błąd wiązania gniazda z portem: Brak uprawnień\r"
        "Port UDP o numerze poniżej 1024 (sprawdzarki używają portu 1001) może otworzyć\r"
        "tylko program z uprawnieniem CAP_NET_BIND_SERVICE.\r"
        "Zainstaluj program z pakietu checkerconf, który nadaje to uprawnienie,\r"
        "albo nadaj je temu programowi poleceniem:\r"
        "sudo setcap cap_net_bind_service=ep " +
        QCoreApplication::applicationFilePath();
    // The number alone doesn't select this text: the row above has 10013 too, but with a sending
    // error, and gets no advice on the privilege. The description has to show that the bind
    // failed.
    QTest::newRow("checker socket, port refused without the privilege")
        << true << 10013 << bindRefused << privilege;
    QTest::newRow("command socket, port refused without the privilege")
        << false << 10013 << bindRefused << privilege;
#endif
}

void TstProtocol::socketWarnings()
{
    QFETCH(bool, checkerSocket);
    QFETCH(int, error);
    QFETCH(QString, description);
    QFETCH(QString, text);
    const QString shown = checkerSocket ? warnings::checkerSocketWarning(error, description)
                                        : warnings::commandSocketWarning(error, description);
    QCOMPARE(shown, text);
}

void TstProtocol::addressParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    // The first octet sits in the lowest byte: C0 is 192, A8 is 168, 01 is 1, 0A is 10.
    QTest::newRow("dotted") << "192.168.1.10" << quint32(0x0A01A8C0);
    QTest::newRow("short a.b") << "10.1" << quint32(0x0100000A);
    QTest::newRow("short a.b.c") << "10.1.2" << quint32(0x0200010A);
    // A leading 0 makes a part octal, so 010 is 8; 0x makes it hexadecimal.
    QTest::newRow("octal part") << "010.1.1.1" << quint32(0x01010108);
    QTest::newRow("hex part") << "0x0A.0.0.1" << quint32(0x0100000A);
    // A valid address whose value equals the failure result, so callers can't tell the two apart
    // by the return value.
    QTest::newRow("all ones") << "255.255.255.255" << quint32(0xFFFFFFFF);
    QTest::newRow("part above 255") << "1.2.3.300" << quint32(0xFFFFFFFF);
    QTest::newRow("five parts") << "1.2.3.4.5" << quint32(0xFFFFFFFF);
    QTest::newRow("letters") << "abc" << quint32(0xFFFFFFFF);
    QTest::newRow("empty") << "" << quint32(0xFFFFFFFF);
    // The length of 12 keeps the NUL and the four letters after it. Parsing that stopped at the
    // NUL would accept this as 1.2.3.4.
    QTest::newRow("hidden NUL") << QString::fromLatin1("1.2.3.4\0junk", 12) << quint32(0xFFFFFFFF);
}

void TstProtocol::addressParsing()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QCOMPARE(platform::inetAddr(text), value);
    // Round trip: the printed form must parse back to the same value, also for short, octal and
    // hex input. Rows that expect kAddressNone are left out.
    if (value != platform::kAddressNone)
        QCOMPARE(platform::inetAddr(platform::inetNtoa(value)), value);
}

// Runs the tests under a QCoreApplication without a GUI; socketWarnings_data() needs that object
// for applicationFilePath().
QTEST_GUILESS_MAIN(TstProtocol)
#include "tst_protocol.moc"
