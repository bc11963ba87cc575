// The in-memory network against the rules a real segment and a real socket
// keep: who hears a datagram and from which source, the failures a send
// reports and how, and that nothing arrives inside the send.
#include "platform/MemoryNetwork.h"
#include "platform/SocketError.h"
#include "platform/SystemSettings.h"

#include <QSignalSpy>
#include <QTest>

using platform::MemoryNetwork;
using platform::MemorySocket;
using platform::NetworkEndpoint;

namespace {

// Sends datagrams between endpoints, which stand for this computer, and device sockets, all on a
// MemoryNetwork that each case builds for itself. Interfaces are added first, as they decide the
// source address, the reachable subnets and the broadcasts. Failures are expected inside the send,
// so spies are attached before it, while arrivals need the event loop, so they are waited for
// afterwards. The last cases turn to ports, to the addresses devices may bind and to the system
// settings the network offers for detection.
constexpr quint16 kPort = 65535;

// What the devices' sockets heard, as "socket < source > destination".
struct Listener {
    QString name;
    MemorySocket* socket;
    QStringList* heard;

    // The lambda keeps a pointer to this Listener, so it must neither move nor go away while
    // datagrams can still arrive.
    void listen()
    {
        QObject::connect(socket, &MemorySocket::arrived, socket, [this](const QNetworkDatagram& d) {
            *heard << QStringLiteral("%1 < %2 > %3")
                          .arg(name, d.senderAddress().toString(), d.destinationAddress().toString());
        });
    }
};

} // namespace

class TstMemoryNetwork : public QObject {
    Q_OBJECT
private slots:
    void send_data();
    void send();
    void answersComeBackToTheEndpoint();
    void aPortHeldIsRefused();
    void aFreePortIsPicked();
    void confinedDevicesBindOnlyInTheSubnets_data();
    void confinedDevicesBindOnlyInTheSubnets();
    void theDetectionSeesThisComputer();
};

void TstMemoryNetwork::send_data()
{
    QTest::addColumn<QStringList>("interfaces"); // address/mask of this computer's interfaces
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("allowBroadcast");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("heard");

    const QStringList lan{"192.168.1.2/255.255.255.0"};
    const QStringList twoLans{"192.168.1.2/255.255.255.0", "10.0.0.1/255.255.255.0"};
    // Both sockets hold the port, but the one bound to the exact address takes the datagram and
    // the wildcard hears nothing.
    QTest::newRow("unicast to a device") << lan << false << true << "192.168.1.20" << 1 << 0
                                         << QStringList{"at .20 < 192.168.1.2 > 192.168.1.20"};
    QTest::newRow("unicast to an address nobody holds: the wildcard hears it")
        << lan << false << true << "192.168.1.30" << 1 << 0
        << QStringList{"wildcard < 192.168.1.2 > 192.168.1.30"};
    QTest::newRow("limited broadcast: wildcard only")
        << lan << false << true << "255.255.255.255" << 1 << 0
        << QStringList{"wildcard < 192.168.1.2 > 255.255.255.255"};
    // One send gives two arrivals, one for each interface in the order they were added, each with
    // that interface's own address as its source.
    QTest::newRow("limited broadcast out of every interface")
        << twoLans << false << true << "255.255.255.255" << 1 << 0
        << QStringList{"wildcard < 192.168.1.2 > 255.255.255.255", "wildcard < 10.0.0.1 > 255.255.255.255"};
    QTest::newRow("directed broadcast") << lan << false << true << "192.168.1.255" << 1 << 0
                                        << QStringList{"wildcard < 192.168.1.2 > 192.168.1.255"};
    QTest::newRow("unicast out of the interface of its subnet")
        << twoLans << false << true << "10.0.0.7" << 1 << 0 << QStringList{"wildcard < 10.0.0.1 > 10.0.0.7"};
    // The only interface covers 192.168.1.x and there is no router to pass the datagram on.
    QTest::newRow("off every subnet: network unreachable")
        << lan << false << true << "10.0.0.5" << 1 << platform::kWsaNetworkUnreachable << QStringList();
    // The destination is the one that works in the first row, so only the state of the network
    // makes this fail.
    QTest::newRow("network down") << lan << true << true << "192.168.1.20" << 1
                                  << platform::kWsaNetworkUnreachable << QStringList();
    QTest::newRow("broadcast without permission")
        << lan << false << false << "255.255.255.255" << 1 << platform::kWsaAccessDenied << QStringList();
    QTest::newRow("not an address") << lan << false << true << "abc" << 1 << platform::kWsaAddressNotAvailable
                                    << QStringList();
    // A UDP datagram over IPv4 carries at most 65535 - 20 - 8 = 65507 bytes, the headers taken
    // off.
    QTest::newRow("too large for a datagram")
        << lan << false << true << "192.168.1.20" << 70000 << platform::kWsaMessageTooLong << QStringList();
}

void TstMemoryNetwork::send()
{
    QFETCH(QStringList, interfaces);
    QFETCH(bool, down);
    QFETCH(bool, allowBroadcast);
    QFETCH(QString, destination);
    QFETCH(int, size);
    QFETCH(int, error);
    QFETCH(QStringList, heard);

    MemoryNetwork network;
    for (const QString& iface : interfaces)
        network.addInterface(iface.section(QLatin1Char('/'), 0, 0), iface.section(QLatin1Char('/'), 1, 1));
    // Shared by both listeners, so comparing it with the expected list also shows a wrong hearer,
    // a second hearer or a wrong order.
    QStringList got;
    // An empty address binds the wildcard.
    Listener wildcard{QStringLiteral("wildcard"), network.bind(QString(), kPort, &network), &got};
    Listener at20{QStringLiteral("at .20"), network.bind(QStringLiteral("192.168.1.20"), kPort, &network),
                  &got};
    wildcard.listen();
    at20.listen();
    network.setDown(down);

    NetworkEndpoint* endpoint = network.openEndpoint(1153, allowBroadcast, &network);
    QSignalSpy failures(endpoint, &NetworkEndpoint::socketError);
    QCOMPARE(endpoint->send(QByteArray(size, 'X'), destination, kPort), error == 0);
    // Reported inside the send, as the real socket does; nothing delivered yet.
    QCOMPARE(failures.size(), error == 0 ? 0 : 1);
    // Checked before the event loop runs again; a delivery made within the send would already show
    // here.
    QVERIFY(got.isEmpty());
    if (error != 0) {
        QCOMPARE(failures[0][0].toInt(), error);
        QCOMPARE(failures[0][1].toString(),
                 QStringLiteral("Błąd wysyłania: ") + platform::wsaErrorText(error));
    }
    // Where nothing should be heard, this holds at once, so the short wait below is what gives an
    // unwanted datagram the time to show up.
    QTRY_COMPARE(got.size(), heard.size());
    QTest::qWait(5);
    QCOMPARE(got, heard);
}

void TstMemoryNetwork::answersComeBackToTheEndpoint()
{
    MemoryNetwork network;
    network.addInterface(QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"));
    MemorySocket* device = network.bind(QStringLiteral("192.168.1.20"), kPort, &network);
    // The device answers from within its own arrival handler, to the address and port the datagram
    // came from. A QCOMPARE that fails in here leaves only the lambda: the failure is recorded,
    // but the test function runs on.
    QObject::connect(device, &MemorySocket::arrived, device, [device](const QNetworkDatagram& d) {
        // A device's send returns an error code, 0 for success, unlike the endpoint's, which
        // returns true. The answer is 1 + 5000 = 5001 bytes, more than the reader's buffer takes.
        QCOMPARE(device->send("A" + QByteArray(5000, 'x'), d.senderAddress().toString(),
                              static_cast<quint16>(d.senderPort())),
                 0);
    });
    NetworkEndpoint* endpoint = network.openEndpoint(1153, true, &network);
    QSignalSpy arrived(endpoint, &NetworkEndpoint::datagramArrived);
    QVERIFY(endpoint->send("X", QStringLiteral("192.168.1.20"), kPort));
    QCOMPARE(endpoint->boundPort(), quint16(1153));
    QTRY_COMPARE(arrived.size(), 1);
    // Read as the real endpoint reads it: into a buffer of 4096 bytes.
    QCOMPARE(arrived[0][0].toByteArray().size(), NetworkEndpoint::kReadBufferSize);
    QCOMPARE(arrived[0][1].toString(), QStringLiteral("192.168.1.20"));

    // Closed, it hears nothing more; the next send binds it again.
    endpoint->close();
    QVERIFY(!endpoint->isOpen());
    QVERIFY(endpoint->send("X", QStringLiteral("192.168.1.20"), kPort));
    // Counts both answers: the one from before the close and the one to the second send.
    QTRY_COMPARE(arrived.size(), 2);
}

void TstMemoryNetwork::aPortHeldIsRefused()
{
    MemoryNetwork network;
    network.addInterface(QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"));
    NetworkEndpoint* first = network.openEndpoint(1001, false, &network);
    NetworkEndpoint* second = network.openEndpoint(1001, false, &network);
    // This send takes the port. Opening the second endpoint on the same number is no error yet;
    // the refusal is expected when that one sends.
    QVERIFY(first->send("x", QStringLiteral("192.168.1.20"), 1001));
    QSignalSpy failures(second, &NetworkEndpoint::socketError);
    QVERIFY(!second->send("x", QStringLiteral("192.168.1.20"), 1001));
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0][0].toInt(), platform::kWsaAddressInUse);
    // A failed bind has its own wording, different from that of a failed send, though both come
    // through the same signal.
    QVERIFY(failures[0][1].toString().startsWith(QStringLiteral("Błąd wiązania gniazda z portem: ")));
    QVERIFY(network.bind(QStringLiteral("192.168.1.20"), 1001, &network));
    int error = 0;
    QVERIFY(!network.bind(QStringLiteral("192.168.1.20"), 1001, &network, &error));
    QCOMPARE(error, platform::kWsaAddressInUse);
}

void TstMemoryNetwork::aFreePortIsPicked()
{
    MemoryNetwork network;
    network.addInterface(QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"));
    // Port 0 leaves the choice to the network, so the number is read from boundPort after the
    // send.
    NetworkEndpoint* a = network.openEndpoint(0, true, &network);
    NetworkEndpoint* b = network.openEndpoint(0, true, &network);
    QVERIFY(a->send("x", QStringLiteral("192.168.1.20"), kPort));
    QVERIFY(b->send("x", QStringLiteral("192.168.1.20"), kPort));
    QVERIFY(a->boundPort() != 0);
    QVERIFY(b->boundPort() != 0);
    QVERIFY(a->boundPort() != b->boundPort());
}

void TstMemoryNetwork::confinedDevicesBindOnlyInTheSubnets_data()
{
    QTest::addColumn<bool>("confined");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("error"); // 0: bound

    QTest::newRow("anywhere: another subnet") << false << "10.20.30.40" << 0;
    QTest::newRow("confined: in the subnet") << true << "192.168.1.77" << 0;
    // The wildcard lies in no subnet but stays allowed, or a confined network could have no socket
    // that hears broadcasts.
    QTest::newRow("confined: the wildcard") << true << "" << 0;
    QTest::newRow("confined: another subnet") << true << "10.20.30.40" << platform::kWsaAddressNotAvailable;
}

void TstMemoryNetwork::confinedDevicesBindOnlyInTheSubnets()
{
    QFETCH(bool, confined);
    QFETCH(QString, address);
    QFETCH(int, error);
    MemoryNetwork network;
    network.addInterface(QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"));
    // Set before the bind, which is where the address is judged.
    network.setDeviceAddressesConfined(confined);
    // Has to stay 0 when the bind succeeds, so one comparison with the row's error serves both
    // outcomes.
    int refused = 0;
    const bool bound = network.bind(address, kPort, &network, &refused) != nullptr;
    QCOMPARE(bound, error == 0);
    QCOMPARE(refused, error);
}

void TstMemoryNetwork::theDetectionSeesThisComputer()
{
    MemoryNetwork network;
    network.addInterface(QStringLiteral("192.168.1.2"), QStringLiteral("255.255.255.0"));
    network.addInterface(QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0"));
    const std::unique_ptr<platform::SystemSettings> system = network.systemSettings();
    QCOMPARE(system->version().platformId, platform::kPlatformNt);
    // An empty name asks for this computer itself, and the interface added first gives the answer.
    QCOMPARE(system->hostAddress(""), std::optional<std::string>("192.168.1.2"));
    const auto interfaces = system->openKey(platform::kNtInterfacesKey);
    QVERIFY(interfaces);
    // One subkey for each interface added above.
    QCOMPARE(interfaces->subkeyNames().size(), size_t(2));
}

QTEST_GUILESS_MAIN(TstMemoryNetwork)
#include "tst_memorynetwork.moc"
