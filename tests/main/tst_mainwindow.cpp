// The main window driven as a user would, offscreen, against a simulated shop:
// its texts, the first refresh, the rows and icons, which activations refresh
// the list, and what the window disables while it works.
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "main/spr.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QUdpSocket>

namespace {
int echoRequests(const sim::SimulatedLan& lan, const QString& mac)
{
    return static_cast<int>(lan.received(mac, sim::LogEntry::Channel::Module).count("X"));
}
// One checker at 127.0.0.2, its window shown and its first refresh done.
struct OneCheckerShown {
    sim::SimulatedLan lan;
    std::unique_ptr<TForm1> form;
    bool ready = false;

    OneCheckerShown()
    {
        lan.addChecker(checkerAt(2));
        if (!lan.start())
            return;
        form = std::make_unique<TForm1>(fastSettings(lan, 60));
        form->show();
        ready = QTest::qWaitFor(
            [this] { return form->lvIP->topLevelItemCount() == 1 && form->bPobierzIP->isEnabled(); });
    }
    int echoRequests() const { return ::echoRequests(lan, checkerAt(2).mac); }
};

} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void runTimeTexts();
    void firstActivationListsEveryChecker();
    void noCheckerLeavesHourglass();
    void controlsDuringRefresh();
    void activationFromOwnWindowRefreshes();
    void dialogSetupSuppressesRefresh();
    void informationBoxRefreshesTaskModalDoesNot();
    void refreshButton();
    void comingBackFromAnotherApplicationKeepsTheList();
    void boxOfTheRefreshItselfLetsItFinish();
    void refreshPressedDuringTypePhaseListsEachCheckerOnce();
    // Last: once the program has been told to end, no event loop runs again.
    void socketFailureEndsTheProgram();
};

void TstMainWindow::runTimeTexts()
{
    sim::SimulatedLan lan; // never the real LAN, even if something activated the window
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    QCOMPARE(form.windowTitle(), QStringLiteral("Konfiguracja sprawdzarek KR/KS/KT/KTM (wersja 2.41)"));
    QCOMPARE(form.bPobierzIP->text(), QStringLiteral("Odśwież listę"));
    QCOMPARE(form.bZmienIP->text(), QStringLiteral("Zmień IP"));
    QCOMPARE(form.Button2->text(), QStringLiteral("Zmień wszystkie IP"));
    QCOMPARE(form.bUstaw->text(), QStringLiteral("Ustaw"));
    QCOMPARE(form.bUstawWsz->text(), QStringLiteral("Ustaw wszystkie"));
    QTreeWidgetItem* header = form.lvIP->headerItem();
    QCOMPARE(header->text(0), QStringLiteral("IP sprawdzarki"));
    QCOMPARE(header->text(1), QStringLiteral("IP serwera"));
    QCOMPARE(header->text(2), QStringLiteral("Typ sprawdzarki"));
    QCOMPARE(form.lvIP->columnWidth(2), 170);
    QVERIFY(!form.FirstActivation);
    QVERIFY(form.bPobierzIP->isDefault());
}

void TstMainWindow::firstActivationListsEveryChecker()
{
    sim::SimulatedLan lan;
    sim::CheckerConfig a = checkerAt(2, '2');
    a.threeLineMode = true;
    a.settings["DI"] = "10.0.0.100";
    sim::CheckerConfig broken = checkerAt(3);
    broken.settingsError = true;
    sim::CheckerConfig mute = checkerAt(4);
    mute.faults.answerRules = {{"L", "", -1}};
    for (const auto& c : {a, broken, mute})
        lan.addChecker(c);
    QVERIFY(lan.start());

    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_COMPARE(form.lvIP->topLevelItemCount(), 3);
    QTRY_VERIFY(form.lvIP->isEnabled());
    QTRY_VERIFY(form.bPobierzIP->isEnabled());

    // Sorted descending: .4 (not reachable), .3 (erroneous settings), .2.
    QTreeWidgetItem* notReachable = form.lvIP->topLevelItem(0);
    QTreeWidgetItem* erroneous = form.lvIP->topLevelItem(1);
    QTreeWidgetItem* fine = form.lvIP->topLevelItem(2);
    QCOMPARE(notReachable->text(0), QStringLiteral("127.0.0.4"));
    QCOMPARE(notReachable->data(0, TForm1::kStateIconRole).toInt(), 0);
    QVERIFY(!notReachable->icon(0).isNull());
    QCOMPARE(notReachable->text(2), QString());
    QCOMPARE(erroneous->text(0), QStringLiteral("127.0.0.3"));
    QCOMPARE(erroneous->data(0, TForm1::kStateIconRole).toInt(), 1);
    QVERIFY(erroneous->icon(0).cacheKey() != notReachable->icon(0).cacheKey());
    QCOMPARE(fine->text(1), QStringLiteral("10.0.0.100"));
    QCOMPARE(fine->data(0, TForm1::kStateIconRole).toInt(), -1);
    // The type phase stops at the first slot that is not reachable.
    QCOMPARE(fine->text(2), QStringLiteral("    "));
    QCOMPARE(form.lvIP->currentItem(), notReachable);
    QVERIFY(notReachable->isSelected());
    QCOMPARE(form.cursor().shape(), Qt::WaitCursor); // a checker did not answer phase 2
}

void TstMainWindow::noCheckerLeavesHourglass()
{
    sim::SimulatedLan lan;
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 40));
    form.show();
    QTRY_VERIFY(form.engine().ReplyStatus == 4 && form.bPobierzIP->isEnabled() && form.lvIP->isEnabled());
    QCOMPARE(form.lvIP->topLevelItemCount(), 0);
    QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
}

void TstMainWindow::controlsDuringRefresh()
{
    sim::SimulatedLan lan;
    sim::CheckerConfig c = checkerAt(2, '2');
    c.faults.answerDelayMs = 30;
    lan.addChecker(c);
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 200));
    bool sampled = false;
    bool refreshDisabled = false, listDisabled = false, othersEnabled = false;
    QTimer::singleShot(20, &form, [&] {
        sampled = true;
        refreshDisabled = !form.bPobierzIP->isEnabled();
        listDisabled = !form.lvIP->isEnabled();
        othersEnabled = form.bZmienIP->isEnabled() && form.Button2->isEnabled() && form.bUstaw->isEnabled() &&
                        form.bUstawWsz->isEnabled();
    });
    form.show();
    QTRY_VERIFY(sampled);
    QVERIFY(refreshDisabled);
    QVERIFY(listDisabled);
    QVERIFY(othersEnabled);
    QTRY_COMPARE(form.lvIP->topLevelItemCount(), 1);
    QTRY_COMPARE(form.lvIP->topLevelItem(0)->text(2), QStringLiteral("KTM (tryb 2-liniowy)"));
    QTRY_COMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

void TstMainWindow::activationFromOwnWindowRefreshes()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    QCOMPARE(shop.echoRequests(), 1);
    QDialog dialog(shop.form.get());
    QVERIFY(showActive(dialog));
    dialog.close();
    QTRY_COMPARE(shop.echoRequests(), 2);
}

void TstMainWindow::dialogSetupSuppressesRefresh()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    QDialog dialog(shop.form.get());
    QVERIFY(showActive(dialog));
    shop.form->DialogSetup = true;
    dialog.hide();
    QTRY_VERIFY(shop.form->isActiveWindow());
    QCoreApplication::processEvents();
    shop.form->DialogSetup = false;
    QTest::qWait(50);
    QCOMPARE(shop.echoRequests(), 1);
}

void TstMainWindow::informationBoxRefreshesTaskModalDoesNot()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    BoxCloser warning;
    warning.arm();
    shop.form->showSocketWarning(QStringLiteral("line one\rline two"));
    QVERIFY(warning.seen);
    QCOMPARE(warning.caption, QStringLiteral("UWAGA"));
    QCOMPARE(warning.text, QStringLiteral("line one\nline two"));
    QTRY_VERIFY(shop.form->isActiveWindow());
    QTest::qWait(50);
    QCOMPARE(shop.echoRequests(), 1);

    BoxCloser info;
    info.arm();
    shop.form->showMessage(QStringLiteral("Brak odpowiedzi ze sprawdzarki."));
    QVERIFY(info.seen);
    QCOMPARE(info.text, QStringLiteral("Brak odpowiedzi ze sprawdzarki."));
    QTRY_COMPARE(shop.echoRequests(), 2);
}

void TstMainWindow::refreshButton()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    shop.lan.addChecker(checkerAt(5));
    QTest::mouseClick(shop.form->bPobierzIP, Qt::LeftButton);
    QTRY_COMPARE(shop.form->lvIP->topLevelItemCount(), 2);
    QCOMPARE(shop.form->lvIP->topLevelItem(0)->text(0), QStringLiteral("127.0.0.5"));
}

void TstMainWindow::comingBackFromAnotherApplicationKeepsTheList()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    // Another application took the focus (no window of ours had it), then gave it back.
    shop.form->onFocusWindowChanged(nullptr);
    shop.form->onFocusWindowChanged(shop.form->windowHandle());
    QTest::qWait(30);
    QCOMPARE(shop.echoRequests(), 1);
}

void TstMainWindow::boxOfTheRefreshItselfLetsItFinish()
{
    // A module with a login password refuses the tool: the refresh says so
    // once, and once the box is closed the same refresh goes on to list the shop.
    sim::SimulatedLan lan;
    sim::CheckerConfig locked = checkerAt(3);
    locked.password = "secret";
    lan.addChecker(locked);
    lan.addChecker(checkerAt(2));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    BoxCloser box;
    box.keepGoing = true;
    box.arm();
    form.show();
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Brak dostępu - prawdopodobnie złe hasło."));
    QTRY_COMPARE(form.lvIP->topLevelItemCount(), 2);
    QTRY_VERIFY(form.lvIP->isEnabled() && form.bPobierzIP->isEnabled());
    QCOMPARE(form.lvIP->topLevelItem(0)->text(0), QStringLiteral("127.0.0.3"));
    QCOMPARE(form.lvIP->topLevelItem(0)->data(0, TForm1::kStateIconRole).toInt(), 0);
    QCOMPARE(form.lvIP->topLevelItem(1)->text(0), QStringLiteral("127.0.0.2"));
    QCOMPARE(echoRequests(lan, locked.mac), 1);
    QCOMPARE(box.closed, 1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(form.isActiveWindow());
}

void TstMainWindow::refreshPressedDuringTypePhaseListsEachCheckerOnce()
{
    sim::SimulatedLan lan;
    for (int octet : {2, 3, 4})
        lan.addChecker(checkerAt(octet, '2'));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    bool pressed = false;
    // The refresh button is enabled again once the address phases are over.
    connect(&lan, &sim::SimulatedLan::logged, &form, [&](const sim::LogEntry& entry) {
        if (pressed || entry.channel != sim::LogEntry::Channel::Checker ||
            entry.direction != sim::LogEntry::Direction::Received)
            return;
        pressed = true;
        QTimer::singleShot(0, &form, [&form] {
            QVERIFY(form.bPobierzIP->isEnabled());
            QTest::mouseClick(form.bPobierzIP, Qt::LeftButton);
        });
    });
    form.show();
    QTRY_VERIFY(pressed);
    QTRY_COMPARE(echoRequests(lan, checkerAt(2).mac), 2);
    QTRY_VERIFY(form.lvIP->isEnabled() && form.bPobierzIP->isEnabled() && form.lvIP->topLevelItem(2) &&
                form.lvIP->topLevelItem(2)->text(2) != QStringLiteral("    "));
    QCOMPARE(form.lvIP->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(form.lvIP->topLevelItem(row)->text(0), form.engine().Devices[row + 1].IP);
        QCOMPARE(form.lvIP->topLevelItem(row)->text(2), QStringLiteral("KTM (tryb 2-liniowy)"));
    }
    QCOMPARE(form.lvIP->currentItem(), form.lvIP->topLevelItem(0));
}

void TstMainWindow::socketFailureEndsTheProgram()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
    sim::SimulatedLan lan;
    QVERIFY(lan.start());
    EngineSettings settings = fastSettings(lan, 40);
    settings.localCommandPort = holder.localPort();
    TForm1 form(settings);
    BoxCloser warning;
    warning.arm();
    form.show();
    QTRY_VERIFY(warning.seen);
    QCOMPARE(warning.caption, QStringLiteral("UWAGA"));
    QVERIFY(warning.text.startsWith(
        QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\n"
                       "Numer błędu: 10048\n")));
    // The main loop is told to end: an event loop returns at once (-1 when the
    // request came before it started), not by the guard.
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE_NE(loop.exec(), 1);
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
