// The classful acceptance rules, on the value the platform's parser gives.
#include "config/AddressRules.h"

#include <QTest>

class TstAddressRules : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
};

void TstAddressRules::rules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("checker");
    QTest::addColumn<bool>("computer");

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
}

void TstAddressRules::rules()
{
    QFETCH(QString, address);
    QFETCH(bool, checker);
    QFETCH(bool, computer);
    QCOMPARE(config::IsAcceptableCheckerIp(address), checker);
    QCOMPARE(config::IsAcceptableComputerIp(address), computer);
}

QTEST_GUILESS_MAIN(TstAddressRules)
#include "tst_addressrules.moc"
