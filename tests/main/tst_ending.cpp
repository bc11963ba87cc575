// The program ends when it must, however deeply the user had nested its waits.
// A program of its own: once the main loop has been told to end, no event
// loop of the process runs again.
#include "../common/MainWindowParts.h"
#include "../common/TestSupport.h"

#include "main/MainWindow.h"
#include "platform/UdpEndpoint.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

class TstEnding : public QObject {
    Q_OBJECT
private slots:
    void socketWarningInsideNestedRefreshEndsTheProgram();
    void closingTheWindowRestartsEveryListedChecker();
};

void TstEnding::socketWarningInsideNestedRefreshEndsTheProgram()
{
    // The checkers' server holds the checker port, so the first type query of
    // any refresh fails with the warning that ends the program.
    HeldPort server;
    QVERIFY(server.port() != 0);
    TestLan lan;
    lan.addChecker(checkerAt(2));
    lan.addChecker(checkerAt(3));
    QVERIFY(lan.start());
    EngineSettings settings = fastSettings(lan);
    settings.localCheckerPort = server.port();
    TForm1 form(settings);

    // While the first refresh collects echo answers, a second one starts (as
    // the closing of a box raised by a command would start it).
    bool nested = false;
    connect(&lan, &sim::SimulatedLan::logged, &form, [&](const sim::LogEntry& entry) {
        if (nested || entry.payload != "X")
            return;
        nested = true;
        QTimer::singleShot(0, &form, [&form] { form.FormCreate(); });
    });
    QStringList warnings;
    QTimer closer;
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, &form, [&warnings] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warnings << box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start();
    // Were a wait never to return, the main loop below would never end.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        std::fputs("FAIL: the program did not end after the socket warning\n", stderr);
        std::_Exit(1);
    });
    watchdog.start(30000);

    form.show();
    QCoreApplication::exec();
    watchdog.stop();

    QVERIFY(nested);
    QCOMPARE(warnings, QStringList{QStringLiteral("UWAGA")});
    QVERIFY(form.engine().terminationRequested());
    QVERIFY(!form.engine().GniazdoTransmisjiRozkazowDoTibbo().isOpen());
    QVERIFY(!form.engine().GniazdoTransmisjiRozkazowDoSprawdzarki().isOpen());
}

void TstEnding::closingTheWindowRestartsEveryListedChecker()
{
    TestLan lan;
    for (int octet : {2, 3, 4})
        lan.addChecker(checkerAt(octet));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    form.show();
    QTRY_VERIFY(lvIP(form)->topLevelItemCount() == 3 && bPobierzIP(form)->isEnabled());
    const QList<sim::SimulatedChecker*> checkers = lan.checkers();
    QTRY_VERIFY(std::all_of(checkers.begin(), checkers.end(), [](const sim::SimulatedChecker* c) {
        return c->acknowledgementsReceived() == 1;
    }));
    lan.clearLog();
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] {
        std::fputs("FAIL: closing the main window did not end the program\n", stderr);
        std::_Exit(1);
    });
    watchdog.start(30000);
    QCoreApplication::exec();
    watchdog.stop();
    for (int octet : {2, 3, 4})
        QTRY_COMPARE(lan.received(checkerAt(octet).mac, sim::LogEntry::Channel::Module),
                     QList<QByteArray>{"E"});
    QVERIFY(!form.engine().GniazdoTransmisjiRozkazowDoTibbo().isOpen());
    QVERIFY(!form.engine().GniazdoTransmisjiRozkazowDoSprawdzarki().isOpen());
}

QTEST_MAIN(TstEnding)
#include "tst_ending.moc"
