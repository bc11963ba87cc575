// The main window's commands, used as a technician would, offscreen, against a
// simulated shop: each button and the double click open the right dialog,
// prepared for the selected checker; the repair of erroneous settings; the
// refusal of a global save; boxes that belong to an open dialog.
#include "../common/MainWindowParts.h"
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "app/CommandLine.h"
#include "app/SimulatedShop.h"
#include "comm/TibboProtocol.h"
#include "controls/AddressEdit.h"
#include "dialogs/ChangeIpDialog.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "dialogs/NumberingPreview.h"
#include "dialogs/PasswordDialog.h"
#include "main/MainWindow.h"
#include "platform/SystemSettings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include <functional>

namespace {
enum class Job { ChangeIp, NumberAll, SaveOne, SaveAll, Repair };
} // namespace
Q_DECLARE_METATYPE(Job)

namespace {
const QString kMac2 = QStringLiteral("0.36.119.40.17.2");
const QString kMac3 = QStringLiteral("0.36.119.40.17.3");

// Runs `handle` once on the next modal window of type T, when it is up and
// active, as a user would act on it.
template <typename T> struct OnModal {
    std::function<void(T*)> handle;
    bool done = false;
    QTimer poll;

    explicit OnModal(std::function<void(T*)> h) : handle(std::move(h))
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!window || QApplication::activeWindow() != window)
                return;
            poll.stop();
            done = true;
            handle(window);
        });
        poll.start();
    }
};

void selectRow(QTreeWidget* list, const QString& ip)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        if (item->text(0) == ip) {
            list->setCurrentItem(item);
            item->setSelected(true);
        }
    }
}

void doubleClickRow(QTreeWidget* list, const QString& ip)
{
    selectRow(list, ip);
    // On the address: the row may be wider than the view.
    const QPoint where(list->columnWidth(0) / 2, list->visualItemRect(list->currentItem()).center().y());
    // The view takes a double click only on the row its press went to.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
}

// A shop, its main window shown and its first refresh over.
struct Shop {
    TestLan lan;
    std::unique_ptr<TForm1> form;
    bool ready = false;

    explicit Shop(const QList<sim::CheckerConfig>& checkers, int replyTimeoutMs = kPatientReplyMs)
    {
        for (const sim::CheckerConfig& c : checkers)
            lan.addChecker(c);
        if (!lan.start())
            return;
        EngineSettings settings = fastSettings(lan, replyTimeoutMs);
        // The computer of a loopback shop: a checker given another address leaves its reach.
        settings.thisComputersNetworks = QStringList{QStringLiteral("127.0.0.1/255.0.0.0")};
        form = std::make_unique<TForm1>(settings);
        form->show();
        ready = waitForList(checkers.size());
    }
    bool waitForList(qsizetype rows)
    {
        return QTest::qWaitFor([this, rows] {
            return lvIP(*form)->topLevelItemCount() == rows && lvIP(*form)->isEnabled() &&
                   bPobierzIP(*form)->isEnabled() && form->isActiveWindow();
        });
    }
    int echoes() const
    {
        return static_cast<int>(lan.received(kMac2, sim::LogEntry::Channel::Module).count("X"));
    }
    QList<QByteArray> received(const QString& mac) const
    {
        return lan.received(mac, sim::LogEntry::Channel::Module);
    }
    void select(const QString& ip) { selectRow(lvIP(*form), ip); }
    void doubleClick(const QString& ip) { doubleClickRow(lvIP(*form), ip); }
};

sim::CheckerConfig configured(int octet, char type = '1')
{
    sim::CheckerConfig c = checkerAt(octet, type);
    c.settings = {{"DI", "10.9.9.100"}, {"GI", "10.9.9.254"}, {"NM", "255.255.0.0"}};
    return c;
}
} // namespace

class TstCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void changeIpOpensTheDialogForTheSelectedChecker();
    void changeIpWithTheKeyboardAlone_data();
    void changeIpWithTheKeyboardAlone();
    void doubleClickConfiguresAReachableChecker();
    void ustawSetsTheCaptionFirst();
    void everyWayToOneCheckerShowsItsCaption_data();
    void everyWayToOneCheckerShowsItsCaption();
    void doubleClickOnAnUnreachableCheckerChangesItsAddress();
    void refreshKeepsTheSelectedChecker_data();
    void refreshKeepsTheSelectedChecker();
    void repairAnsweredNoSendsNothing();
    void repairAnsweredYesRestoresAndReopens();
    void globalSaveRefusedWhileACheckerIsUnreachable();
    void globalSaveOpensTheDialogForEveryChecker();
    void boxOverADialogBelongsToIt();
    void nothingReachesRestartingModulesAfterASave_data();
    void nothingReachesRestartingModulesAfterASave();
    void aWholeJobOnTheBuiltInShop();
    void statusLineTellsHowEachJobEnded_data();
    void statusLineTellsHowEachJobEnded();
    void commandWithoutACheckerSaysWhatToDo_data();
    void commandWithoutACheckerSaysWhatToDo();
    void commandDuringARefreshSaysItRuns_data();
    void commandDuringARefreshSaysItRuns();
    void numberingShowsItsProgress();
    void numberingOnTheBuiltInShopPassesOverThisComputer();
};

void TstCommands::initTestCase()
{
    // As the program does: Qt's own texts in Polish.
    commandline::installPolishTranslations(*QCoreApplication::instance());
}

void TstCommands::changeIpOpensTheDialogForTheSelectedChecker()
{
    Shop shop({checkerAt(2), checkerAt(3)});
    QVERIFY(shop.ready);
    shop.select(QStringLiteral("127.0.0.2"));
    QString address, mac;
    int echoesWhileOpen = -1;
    OnModal<TForm3> user([&](TForm3* dialog) {
        address = dialog->reIP->IPString();
        mac = dialog->Label2->text();
        echoesWhileOpen = shop.echoes();
        dialog->bCofnij->click();
    });
    QTest::mouseClick(bZmienIP(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QCOMPARE(address, QStringLiteral("127.0.0.2"));
    QCOMPARE(mac, "MAC: " + kMac2);
    QCOMPARE(echoesWhileOpen, 1); // preparing the dialog refreshed nothing
    // Coming back from the dialog refreshes the list; nothing was sent to the checker.
    QTRY_COMPARE(shop.echoes(), 2);
    QVERIFY(shop.waitForList(2));
    QVERIFY(!shop.received(kMac2).contains("A" + kMac2.toLatin1() + "//127.0.0.2"));
}

namespace {
// Keys as a user types them, each to whatever has the focus at that moment;
// "\t" is Tab.
void typeToFocus(const QString& keys)
{
    for (QChar c : keys) {
        if (c == u'\t')
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        else
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
}

QString focusName()
{
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    return control && control->state().focused ? control->text(QAccessible::Name) : QString();
}
} // namespace

void TstCommands::changeIpWithTheKeyboardAlone_data()
{
    QTest::addColumn<int>("pressKey");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("boxes");

    // Off loopback, out of this computer's reach, which the dialog asks about
    // first. Taken, and gone from loopback with it: the refresh afterwards does
    // not find the checker at its new address, and the technician is told so.
    QTest::newRow("Space, address taken")
        << int(Qt::Key_Space) << "10\t20\t30\t40"
        << "10.20.30.40" << true
        << QStringList{
               QStringLiteral("Adres 10.20.30.40 leży poza sieciami tego komputera: sprawdzarka o tym "
                              "adresie zniknie z jego sieci i z listy sprawdzarek.\nCzy mimo to nadać "
                              "ten adres?"),
               QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem 10.20.30.40.").arg(kMac2)};
    // The shop lives on loopback, and a 127.x address is no checker's. Three
    // digits move on to the next field by themselves.
    QTest::newRow("Enter, address refused")
        << int(Qt::Key_Return) << "1270\t0\t9"
        << "127.0.0.9" << false << QStringList{QStringLiteral("Bad price checker's IP")};
}

// From the main window to the new address and back, with no mouse: a row
// chosen with the arrow keys, Tab to "Zmień IP", the address typed, Enter.
void TstCommands::changeIpWithTheKeyboardAlone()
{
    QFETCH(int, pressKey);
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(bool, taken);
    QFETCH(QStringList, boxes);

    Shop shop({checkerAt(2), checkerAt(3)});
    QVERIFY(shop.ready);
    QTRY_VERIFY(lvIP(*shop.form)->hasFocus());
    shop.lan.clearLog();

    QTest::keyClick(lvIP(*shop.form), Qt::Key_Down);
    QCOMPARE(lvIP(*shop.form)->currentItem()->text(0), QStringLiteral("127.0.0.2"));
    typeToFocus(QStringLiteral("\t\t"));
    QCOMPARE(focusName(), QStringLiteral("Zmień IP"));

    // Each box answered from the keyboard: a question by the letter of "Tak", the others with Enter.
    // A button pressed by its letter is seen pressed for a moment before it acts.
    QStringList shown;
    QPointer<QMessageBox> answered;
    QTimer keyboard;
    keyboard.setInterval(5);
    QObject::connect(&keyboard, &QTimer::timeout, &keyboard, [&shown, &answered] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || QApplication::activeWindow() != box || box == answered)
            return;
        answered = box;
        shown << box->text();
        if (box->button(QMessageBox::Yes))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    keyboard.start();
    QString afterBox;
    QStringList heard;
    QString entered;
    OnModal<TForm3> user([&](TForm3* d) {
        heard << focusName();
        typeToFocus(typed);
        entered = d->reIP->IPString();
        heard << focusName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (d->isVisible()) {
            // The refusal leaves the dialog open, the first field ready for another try.
            const bool back = QTest::qWaitFor(
                [d] { return QApplication::activeWindow() == d && QApplication::focusWidget(); });
            afterBox = back ? focusName() : QString();
            QTest::keyClick(back ? QApplication::focusWidget() : d, Qt::Key_Escape);
        }
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(pressKey));
    QTRY_VERIFY(user.done);
    QTRY_VERIFY(!Form3(*shop.form)->isVisible());

    QCOMPARE(heard, (QStringList{"Nowy numer IP, oktet 1", "Nowy numer IP, oktet 4"}));
    QCOMPARE(entered, address);
    QCOMPARE(shown, boxes);
    QList<QByteArray> assignments;
    for (const sim::LogEntry& e : shop.lan.log()) {
        if (e.direction == sim::LogEntry::Direction::Received && e.payload.startsWith('A')) {
            QVERIFY(e.broadcast);
            assignments << e.payload;
        }
    }
    if (taken) {
        QVERIFY(assignments.contains("A" + kMac2.toLatin1() + "//10.20.30.40"));
        QCOMPARE(shop.lan.checkerByMac(kMac2)->ip(), QStringLiteral("10.20.30.40"));
    } else {
        QCOMPARE(afterBox, QStringLiteral("Nowy numer IP, oktet 1"));
        QVERIFY(assignments.isEmpty());
    }
}

void TstCommands::doubleClickConfiguresAReachableChecker()
{
    sim::CheckerConfig modeCapable = configured(3, '2');
    modeCapable.threeLineMode = true;
    Shop shop({configured(2), modeCapable});
    QVERIFY(shop.ready);
    shop.lan.clearLog();
    struct Seen {
        QString caption, mac, ip, server, router, mask;
        bool macEnabled, ipEnabled, changeBoxesShown, modeShown, cancelShown;
        int mode;
    } seen{};
    OnModal<TForm2> user([&](TForm2* d) {
        seen = {d->windowTitle(),
                d->eMac->text(),
                d->mIPSpr->text(),
                d->mIPSerw->IPString(),
                d->mRIP->IPString(),
                d->mSubnet->IPString(),
                d->eMac->isEnabled(),
                d->mIPSpr->isEnabled(),
                d->cbZmien1->isVisible() || d->cbZmien2->isVisible() || d->cbZmien3->isVisible(),
                d->rgTryb->isVisible(),
                d->Button2->isVisible(),
                d->rgTrybItemIndex()};
        d->Button2->click();
    });
    shop.doubleClick(QStringLiteral("127.0.0.3"));
    QTRY_VERIFY(user.done);
    QCOMPARE(seen.caption, QStringLiteral("            Konfiguracja sprawdzarki cen"));
    QCOMPARE(seen.mac, kMac3);
    QCOMPARE(seen.ip, QStringLiteral("127.0.0.3"));
    QCOMPARE(seen.server, QStringLiteral("10.9.9.100"));
    QCOMPARE(seen.router, QStringLiteral("10.9.9.254"));
    QCOMPARE(seen.mask, QStringLiteral("255.255.0.0"));
    QVERIFY(!seen.macEnabled);
    QVERIFY(!seen.ipEnabled);
    QVERIFY(!seen.changeBoxesShown);
    QVERIFY(seen.modeShown);
    QCOMPARE(seen.mode, 0);
    QVERIFY(seen.cancelShown);
    // The mask was read from the module itself, after a login, before the dialog showed.
    const QList<QByteArray> sent = shop.received(kMac3);
    QVERIFY(sent.indexOf("L") >= 0 && sent.indexOf("GNM") > sent.indexOf("L"));
}

void TstCommands::ustawSetsTheCaptionFirst()
{
    Shop shop({configured(2), configured(3, '2')});
    QVERIFY(shop.ready);
    shop.select(QStringLiteral("127.0.0.2"));
    QString caption, mac;
    bool modeShown = true;
    OnModal<TForm2> user([&](TForm2* d) {
        caption = d->windowTitle();
        mac = d->eMac->text();
        modeShown = d->rgTryb->isVisible();
        d->Button2->click();
    });
    QTest::mouseClick(bUstaw(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QCOMPARE(caption, QStringLiteral("            Konfiguracja sprawdzarki cen"));
    QCOMPARE(mac, kMac2);
    QVERIFY(!modeShown); // a two-line checker has no mode to choose
}

void TstCommands::everyWayToOneCheckerShowsItsCaption_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("double click") << "double click";
    QTest::newRow("Enter on the row") << "Enter";
    QTest::newRow("Ustaw") << "Ustaw";
}

// The caption of "Ustaw wszystkie" never stays on the dialog opened for one checker.
void TstCommands::everyWayToOneCheckerShowsItsCaption()
{
    QFETCH(QString, way);
    Shop shop({configured(2), configured(3)});
    QVERIFY(shop.ready);
    QString globalCaption;
    OnModal<TForm2> everyChecker([&](TForm2* d) {
        globalCaption = d->windowTitle();
        d->Button2->click();
    });
    QTest::mouseClick(bUstawWsz(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(everyChecker.done);
    QCOMPARE(globalCaption, QStringLiteral("Ustawienia globalne dla wszystkich sprawdzarek w sieci LAN"));
    QVERIFY(shop.waitForList(2));

    QString caption, mac;
    OnModal<TForm2> oneChecker([&](TForm2* d) {
        caption = d->windowTitle();
        mac = d->eMac->text();
        d->Button2->click();
    });
    if (way == QStringLiteral("double click")) {
        shop.doubleClick(QStringLiteral("127.0.0.3"));
    } else if (way == QStringLiteral("Enter")) {
        shop.select(QStringLiteral("127.0.0.3"));
        QTRY_VERIFY(lvIP(*shop.form)->hasFocus());
        QTest::keyClick(lvIP(*shop.form), Qt::Key_Return);
    } else {
        shop.select(QStringLiteral("127.0.0.3"));
        QTest::mouseClick(bUstaw(*shop.form), Qt::LeftButton);
    }
    QTRY_VERIFY(oneChecker.done);
    QCOMPARE(caption, QStringLiteral("            Konfiguracja sprawdzarki cen"));
    QCOMPARE(mac, kMac3);
}

void TstCommands::doubleClickOnAnUnreachableCheckerChangesItsAddress()
{
    sim::CheckerConfig mute = checkerAt(2);
    mute.faults.answerRules = {{"L", "", -1}};
    Shop shop({mute}, 100); // its silence is what the test is about
    QVERIFY(shop.ready);
    QString address, mac;
    OnModal<TForm3> user([&](TForm3* d) {
        address = d->reIP->IPString();
        mac = d->Label2->text();
        d->bCofnij->click();
    });
    shop.doubleClick(QStringLiteral("127.0.0.2"));
    QTRY_VERIFY(user.done);
    QCOMPARE(address, QStringLiteral("127.0.0.2"));
    QCOMPARE(mac, "MAC: " + kMac2);
}

void TstCommands::refreshKeepsTheSelectedChecker_data()
{
    QTest::addColumn<QString>("chosen"); // empty: none
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("selected"); // after the refresh

    // Listed lower once a checker at a higher address joins the shop.
    QTest::newRow("moved down the list") << "127.0.0.2"
                                         << "a checker joins"
                                         << "127.0.0.2";
    QTest::newRow("after a dialog") << "127.0.0.2"
                                    << "Zmień IP, Cofnij"
                                    << "127.0.0.2";
    QTest::newRow("gone from the list") << "127.0.0.3"
                                        << "it falls silent"
                                        << "127.0.0.4";
    QTest::newRow("none chosen") << ""
                                 << ""
                                 << "127.0.0.4";
}

// Whatever refreshed the list, the checker chosen before is chosen after,
// wherever the list now shows it; the first row when it is gone or none was.
void TstCommands::refreshKeepsTheSelectedChecker()
{
    QFETCH(QString, chosen);
    QFETCH(QString, meanwhile);
    QFETCH(QString, selected);
    Shop shop({checkerAt(2), checkerAt(3), checkerAt(4)});
    QVERIFY(shop.ready);
    if (chosen.isEmpty())
        lvIP(*shop.form)->clearSelection();
    else
        shop.select(chosen);
    const int echoes = shop.echoes();
    qsizetype rows = 3;
    if (meanwhile == QStringLiteral("Zmień IP, Cofnij")) {
        OnModal<TForm3> user([](TForm3* d) { d->bCofnij->click(); });
        QTest::mouseClick(bZmienIP(*shop.form), Qt::LeftButton);
        QTRY_VERIFY(user.done);
    } else {
        if (meanwhile == QStringLiteral("a checker joins")) {
            shop.lan.addChecker(checkerAt(5));
            rows = 4;
        } else if (meanwhile == QStringLiteral("it falls silent")) {
            shop.lan.checkerByMac(checkerAt(3).mac)->faults().silent = true;
            rows = 2;
        }
        QTest::mouseClick(bPobierzIP(*shop.form), Qt::LeftButton);
    }
    QTRY_VERIFY(shop.echoes() > echoes);
    QVERIFY(shop.waitForList(rows));
    const int slot = lvIP(*shop.form)->selectedSlot();
    QVERIFY(slot != 0);
    QCOMPARE(shop.form->engine().Devices[slot].IP, selected);
    QCOMPARE(lvIP(*shop.form)->currentItem()->text(0), selected);
}

namespace {
sim::CheckerConfig erroneous()
{
    sim::CheckerConfig c = configured(2);
    c.settingsError = true;
    c.password = "forgotten";
    return c;
}
} // namespace

void TstCommands::repairAnsweredNoSendsNothing()
{
    Shop shop({erroneous()});
    QVERIFY(shop.ready);
    shop.lan.clearLog();
    QString caption, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnModal<QMessageBox> user([&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove(QChar(u'&'));
        box->button(QMessageBox::No)->click();
    });
    shop.doubleClick(QStringLiteral("127.0.0.2"));
    QTRY_VERIFY(user.done);
    QCOMPARE(caption, QStringLiteral("Błąd"));
    QCOMPARE(text, QStringLiteral("Niektóre z ustawień są błędne. Czy spróbować naprawić ten problem przez "
                                  "powrót do domyślnych ustawień fabrycznych?"));
    QCOMPARE(icon, QMessageBox::Critical);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")}));
    // The question is not a window of the program's own: closing it refreshes nothing.
    QTest::qWait(100);
    QVERIFY(shop.received(kMac2).isEmpty());
}

void TstCommands::repairAnsweredYesRestoresAndReopens()
{
    Shop shop({erroneous(), checkerAt(3)});
    QVERIFY(shop.ready);
    shop.lan.clearLog();
    OnModal<QMessageBox> question([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    QString mac, caption;
    OnModal<TForm2> reopened([&](TForm2* d) {
        mac = d->eMac->text();
        caption = d->windowTitle();
        d->Button2->click();
    });
    shop.doubleClick(QStringLiteral("127.0.0.2"));
    QTRY_VERIFY(question.done);
    QTRY_VERIFY(reopened.done);
    const QList<QByteArray> sent = shop.received(kMac2);
    QCOMPARE(sent.mid(0, 4), (QList<QByteArray>{"L", "I", "E", "X"}));
    QVERIFY(!shop.lan.checkerByMac(kMac2)->settingsError());
    QCOMPARE(shop.lan.checkerByMac(kMac2)->restartCount(), 1);
    QCOMPARE(mac, kMac2);
    QCOMPARE(caption, QStringLiteral("            Konfiguracja sprawdzarki cen"));
}

namespace {
QString jobLine(const TForm1& form)
{
    return form.findChild<QLabel*>(QStringLiteral("jobStatus"))->text();
}
} // namespace

void TstCommands::globalSaveRefusedWhileACheckerIsUnreachable()
{
    sim::CheckerConfig mute = checkerAt(3);
    mute.faults.answerRules = {{"L", "", -1}};
    Shop shop({checkerAt(2), mute}, 100);
    QVERIFY(shop.ready);
    const int before = shop.echoes();
    BoxCloser box;
    box.arm();
    QTest::mouseClick(bUstawWsz(*shop.form), Qt::LeftButton);
    QVERIFY(box.seen);
    QCOMPARE(box.text,
             QStringLiteral("Funkcja niedostępna ponieważ nie wszystkie sprawdzarki mają prawidłowe IP."));
    // Which checker is at fault, by its address and MAC: in the box's details and on the status line.
    const QString atFault = QStringLiteral("127.0.0.3 (MAC %1): nieosiągalna").arg(mute.mac);
    QCOMPARE(box.details, atFault);
    QCOMPARE(jobLine(*shop.form), QStringLiteral("„Ustaw wszystkie” niedostępne: ") + atFault);
    QVERIFY(!Form2(*shop.form)->isVisible());
    // A plain box of a command: closing it refreshes the list.
    QTRY_COMPARE(shop.echoes(), before + 1);
}

void TstCommands::globalSaveOpensTheDialogForEveryChecker()
{
    Shop shop({configured(2), configured(3)});
    QVERIFY(shop.ready);
    QString caption, server, mask, router;
    bool singleShown = true, boxesTicked = false;
    OnModal<TForm2> user([&](TForm2* d) {
        caption = d->windowTitle();
        server = d->mIPSerw->IPString();
        mask = d->mSubnet->IPString();
        router = d->mRIP->IPString();
        singleShown = d->eMac->isVisible() || d->mIPSpr->isVisible() || d->Label11->isVisible() ||
                      d->Label2->isVisible();
        boxesTicked = true;
        for (QCheckBox* change : {d->cbZmien1, d->cbZmien2, d->cbZmien3})
            boxesTicked = boxesTicked && change->isVisible() && change->isChecked();
        d->Button2->click();
    });
    QTest::mouseClick(bUstawWsz(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QCOMPARE(caption, QStringLiteral("Ustawienia globalne dla wszystkich sprawdzarek w sieci LAN"));
    QCOMPARE(server, QStringLiteral("0.0.0.0"));
    QCOMPARE(mask, QStringLiteral("0.0.0.0"));
    QCOMPARE(router, QStringLiteral("0.0.0.0"));
    QVERIFY(!singleShown);
    QVERIFY(boxesTicked);
}

void TstCommands::boxOverADialogBelongsToIt()
{
    Shop shop({configured(2)});
    QVERIFY(shop.ready);
    BoxCloser box;
    int echoesAfterBox = -1;
    bool dialogActiveAgain = false;
    OnModal<TForm2> user([&](TForm2* d) {
        for (QCheckBox* change : {d->cbZmien1, d->cbZmien2, d->cbZmien3})
            change->setChecked(false);
        box.arm();
        d->Button1->click();
        dialogActiveAgain = QTest::qWaitFor([d] { return QApplication::activeWindow() == d; });
        QTest::qWait(50);
        echoesAfterBox = shop.echoes();
        d->Button2->click();
    });
    QTest::mouseClick(bUstawWsz(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QCOMPARE(box.text, QStringLiteral("Brak danych do zapisania"));
    QCOMPARE(box.parent.data(), static_cast<QWidget*>(Form2(*shop.form)));
    QVERIFY(dialogActiveAgain);
    QCOMPARE(echoesAfterBox, 1); // no refresh under the open dialog
}

void TstCommands::nothingReachesRestartingModulesAfterASave_data()
{
    QTest::addColumn<bool>("global");
    QTest::newRow("one checker") << false;
    QTest::newRow("every checker") << true;
}

// The dialog hides while the restarted modules come back; the main window is
// active again meanwhile, and its activation must not send the echo request
// into that wait. Measured on the wire, from what the modules received.
void TstCommands::nothingReachesRestartingModulesAfterASave()
{
    QFETCH(bool, global);
    TestLan lan;
    lan.addChecker(configured(2));
    lan.addChecker(configured(3));
    QVERIFY(lan.start());
    EngineSettings settings = fastSettings(lan);
    settings.saveSettleWaitMs = 400;
    TForm1 form(settings);
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return lvIP(form)->topLevelItemCount() == 2 && lvIP(form)->isEnabled(); }));
    lvIP(form)->setCurrentItem(lvIP(form)->topLevelItem(0));
    lvIP(form)->topLevelItem(0)->setSelected(true);
    OnModal<TForm2> user([&](TForm2* d) {
        // Only the server, in either mode: the global one's mask and router open empty.
        for (QCheckBox* change : {d->cbZmien2, d->cbZmien3})
            change->setChecked(false);
        d->mIPSerw->setIPString(QStringLiteral("10.9.9.101"));
        d->Button1->click();
    });
    QTest::mouseClick(global ? bUstawWsz(form) : bUstaw(form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QTRY_VERIFY_WITH_TIMEOUT(
        !Form2(form)->isVisible() && lvIP(form)->isEnabled() && lvIP(form)->topLevelItemCount() == 2, 10000);

    const QList<sim::LogEntry> log = lan.log();
    qsizetype lastRestart = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].direction == sim::LogEntry::Direction::Received && log[i].payload == "E")
            lastRestart = i;
    }
    QVERIFY(lastRestart >= 0);
    qsizetype next = lastRestart + 1;
    while (next < log.size() && log[next].direction != sim::LogEntry::Direction::Received)
        ++next;
    QVERIFY2(next < log.size(), "the list was never refreshed");
    QCOMPARE(log[next].payload, QByteArray("X"));
    const qint64 quietMs = log[lastRestart].time.msecsTo(log[next].time);
    QVERIFY2(quietMs >= settings.saveSettleWaitMs, qPrintable(QStringLiteral("%1 ms").arg(quietMs)));
}

// A technician's whole job in the window on the shop built into the program:
// one address changed, every checker numbered, the erroneous module repaired,
// one checker configured with the detected network, then all of them; the
// last list shows every checker at its new address with its new settings.
void TstCommands::aWholeJobOnTheBuiltInShop()
{
    SimulatedShop shop(sim::demoShop(SimulatedShop::kFirstChecker));
    QString error;
    QVERIFY2(shop.start(&error), qPrintable(error));
    // Short: the demo's checker that is silent on frames costs one timeout per refresh.
    TForm1 form(shop.settings(fastTiming(300)));
    Form2(form)->systemSettings = [&shop] { return shop.systemSettings(); };
    const auto checker = [&shop](int number) {
        return shop.lan().checkerByMac(QStringLiteral("2.0.0.1.0.%1").arg(number));
    };
    const auto listShows = [&form](const QSet<QString>& addresses) {
        return QTest::qWaitFor(
            [&] {
                QSet<QString> shown;
                for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row)
                    shown << lvIP(form)->topLevelItem(row)->text(0);
                return shown == addresses && lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled() &&
                       form.isActiveWindow();
            },
            20000);
    };
    const auto addresses = [&shop] {
        QSet<QString> all;
        for (const sim::SimulatedChecker* c : shop.lan().checkers())
            all << c->ip();
        return all;
    };
    const auto stateOf = [&form](const sim::SimulatedChecker* c) {
        for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row) {
            if (lvIP(form)->topLevelItem(row)->text(CheckerList::MacColumn).startsWith(c->mac() + ' '))
                return lvIP(form)->topLevelItem(row)->text(CheckerList::StateColumn);
        }
        return QString();
    };
    // The shop's two protected modules deny the empty login: the refresh says so
    // in a box once the list is read, until their passwords are given through
    // "Hasło modułów…", one each. The switched-off checker is listed as such.
    BoxCloser denials;
    denials.keepGoing = true;
    denials.arm();
    form.show();
    QVERIFY(listShows(addresses()));
    QTRY_COMPARE(denials.text, tibbo::ErrorText(tibbo::kAccessDenied));
    QCOMPARE(lvIP(form)->topLevelItemCount(), 12);
    QCOMPARE(stateOf(checker(10)), QStringLiteral("chroniona hasłem"));
    QCOMPARE(stateOf(checker(11)), QStringLiteral("chroniona hasłem"));
    QCOMPARE(stateOf(checker(12)), QStringLiteral("nieosiągalna"));
    // Beside them the open checkers are read whole.
    QCOMPARE(stateOf(checker(1)), QStringLiteral("dostępna"));
    for (const char* secret : {sim::kDemoShopPassword, sim::kDemoShopSecondPassword}) {
        OnModal<PasswordDialog> password([secret](PasswordDialog* d) {
            d->passwordField()->insert(QString::fromLatin1(secret));
            QTest::keyClick(d->passwordField(), Qt::Key_Return);
        });
        QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_H));
        QTRY_VERIFY(password.done);
        QVERIFY(listShows(addresses()));
    }
    QCOMPARE(stateOf(checker(10)), QStringLiteral("dostępna"));
    QCOMPARE(stateOf(checker(11)), QStringLiteral("dostępna"));
    QCOMPARE(form.engine().ModulePasswordCount(), 2);
    for (const QString& ip : addresses())
        QVERIFY2(ip.startsWith(QStringLiteral("192.168.1.")), qPrintable(ip));

    // Ustaw wszystkie is refused while a checker is off, naming it; switched on, it answers.
    QTest::mouseClick(bUstawWsz(form), Qt::LeftButton);
    QTRY_VERIFY(denials.details.contains(checker(12)->ip()));
    denials.poll.reset();
    checker(12)->faults() = sim::CheckerFaults{};
    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QVERIFY(listShows(addresses()));
    QCOMPARE(stateOf(checker(12)), QStringLiteral("dostępna"));

    // Zmień IP: one checker to an address of its own subnet.
    selectRow(lvIP(form), checker(3)->ip());
    OnModal<TForm3> changeOne([](TForm3* d) {
        d->reIP->setIPString(QStringLiteral("192.168.1.50"));
        d->bZapisz->click();
    });
    QTest::mouseClick(bZmienIP(form), Qt::LeftButton);
    QTRY_VERIFY(changeOne.done);
    QTRY_COMPARE(checker(3)->ip(), QStringLiteral("192.168.1.50"));
    QVERIFY(listShows(addresses()));

    // Zmień wszystkie IP: numbered from .100 in the list's order, once its plan is agreed to.
    OnModal<NumberingPreview> plan(
        [](NumberingPreview* p) { buttonTitled(p, QStringLiteral("Tak"))->click(); });
    OnModal<TForm5> numberAll([](TForm5* d) {
        d->IPPoczatkowe->setIPString(QStringLiteral("192.168.1.100"));
        d->bZapisz->click();
    });
    QTest::mouseClick(Button2(form), Qt::LeftButton);
    QTRY_VERIFY(numberAll.done);
    QTRY_VERIFY(plan.done);
    QSet<QString> numbered;
    for (int host = 100; host <= 111; ++host)
        numbered << QStringLiteral("192.168.1.%1").arg(host);
    QVERIFY(listShows(numbered));
    QCOMPARE(addresses(), numbered);

    // The erroneous module: the repair, then its configuration opens; left with Cofnij.
    OnModal<QMessageBox> repair([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    OnModal<TForm2> afterRepair([](TForm2* d) { d->Button2->click(); });
    doubleClickRow(lvIP(form), checker(6)->ip());
    QTRY_VERIFY(repair.done);
    QTRY_VERIFY(afterRepair.done);
    QVERIFY(!checker(6)->settingsError());
    QVERIFY(listShows(numbered));

    // One checker: this computer's network detected, its own server, the two-line mode.
    QString detectedServer, detectedMask;
    OnModal<TForm2> configureOne([&](TForm2* d) {
        d->BitBtn1->click();
        detectedServer = d->mIPSerw->IPString();
        detectedMask = d->mSubnet->IPString();
        d->mIPSerw->setIPString(QStringLiteral("192.168.1.9"));
        d->mRIP->setIPString(SimulatedShop::kRouter);
        d->setRgTrybItemIndex(1);
        d->Button1->click();
    });
    doubleClickRow(lvIP(form), checker(5)->ip());
    QTRY_VERIFY(configureOne.done);
    QCOMPARE(detectedServer, SimulatedShop::kComputerAddress);
    QCOMPARE(detectedMask, SimulatedShop::kMask);
    QTRY_VERIFY(!checker(5)->threeLineMode());
    QCOMPARE(checker(5)->setting("DI"), QByteArray("192.168.1.9"));
    QVERIFY(listShows(numbered));

    // Ustaw wszystkie: the shop's server, mask and router to every checker.
    OnModal<TForm2> configureAll([](TForm2* d) {
        d->mIPSerw->setIPString(QStringLiteral("192.168.1.10"));
        d->mSubnet->setIPString(SimulatedShop::kMask);
        d->mRIP->setIPString(SimulatedShop::kRouter);
        d->Button1->click();
    });
    QTest::mouseClick(bUstawWsz(form), Qt::LeftButton);
    QTRY_VERIFY(configureAll.done);
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(shop.lan().checkers().cbegin(), shop.lan().checkers().cend(),
                    [](const sim::SimulatedChecker* c) { return c->setting("DI") == "192.168.1.10"; }),
        20000);

    // The list after a last refresh: every checker where it now is, with its new server.
    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QVERIFY(listShows(numbered));
    for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
        QCOMPARE(item->text(1), QStringLiteral("192.168.1.10"));
        // Reachable, settings sound.
        QCOMPARE(item->data(0, CheckerList::kStateIconRole).toInt(), -1);
        if (item->text(0) == checker(5)->ip())
            QCOMPARE(item->text(2), QStringLiteral("KTM (tryb 2-liniowy)"));
    }
    for (const sim::SimulatedChecker* c : shop.lan().checkers()) {
        QCOMPARE(c->setting("NM"), QByteArray("255.255.255.0"));
        QCOMPARE(c->setting("GI"), QByteArray("192.168.1.1"));
    }
    // Numbered and configured like the others, each protected module kept its own password.
    QCOMPARE(checker(10)->setting("PW"), QByteArray(sim::kDemoShopPassword));
    QCOMPARE(checker(11)->setting("PW"), QByteArray(sim::kDemoShopSecondPassword));
}

namespace {

// Answers whatever box the job puts up, as a technician who wants it done:
// "Tak" to every question, OK to every information box.
struct Technician {
    QTimer poll;
    QStringList boxes;

    Technician()
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || QApplication::activeWindow() != modal)
                return;
            if (QAbstractButton* yes = buttonTitled(modal, QStringLiteral("Tak"))) {
                boxes << questionText(modal);
                yes->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start();
    }
};
} // namespace

void TstCommands::statusLineTellsHowEachJobEnded_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QList<sim::AnswerRule>>("rules"); // of the checker at 127.0.0.2
    QTest::addColumn<QString>("outcome");

    const QByteArray assignTo2 = "A" + kMac2.toLatin1();
    const QString denied = QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");
    // Moved checkers fall silent on loopback: the refresh after the job does not
    // find them at their new addresses, and that is how the job ended.
    QTest::newRow("address changed, silent there")
        << Job::ChangeIp << QList<sim::AnswerRule>{}
        << "Sprawdzarka " + kMac2 + " nie odpowiada pod nowym adresem 10.20.30.40";
    QTest::newRow("address refused by the module")
        << Job::ChangeIp << QList<sim::AnswerRule>{{assignTo2, "D", -1}}
        << "Nie nadano adresu 10.20.30.40 sprawdzarce o MAC " + kMac2 + ": " + denied;
    QTest::newRow("every checker numbered, silent there")
        << Job::NumberAll << QList<sim::AnswerRule>{}
        << "Ponumerowano 0 z 2 sprawdzarek; bez odpowiedzi pod nowym adresem: 10.1.1.1, 10.1.1.2";
    QTest::newRow("numbering stopped at the second")
        << Job::NumberAll << QList<sim::AnswerRule>{{assignTo2, "D", -1}}
        << "Ponumerowano 1 z 2 sprawdzarek: 10.1.1.1; nieudane: 127.0.0.2 (" + denied + ")";
    QTest::newRow("one checker saved")
        << Job::SaveOne << QList<sim::AnswerRule>{} << "Zapisano ustawienia sprawdzarki 127.0.0.2";
    QTest::newRow("one checker's save refused") << Job::SaveOne << QList<sim::AnswerRule>{{"SRM", "D", -1}}
                                                << "Nie zapisano ustawień sprawdzarki 127.0.0.2: " + denied;
    QTest::newRow("every checker saved")
        << Job::SaveAll << QList<sim::AnswerRule>{} << "Zapisano ustawienia 2 z 2 sprawdzarek";
    QTest::newRow("one of every checker refused")
        << Job::SaveAll << QList<sim::AnswerRule>{{"SRM", "D", -1}}
        << "Zapisano ustawienia 1 z 2 sprawdzarek; nieudane: 127.0.0.2";
    QTest::newRow("repaired") << Job::Repair << QList<sim::AnswerRule>{}
                              << "Przywrócono ustawienia fabryczne sprawdzarki 127.0.0.2";
    QTest::newRow("repair refused")
        << Job::Repair << QList<sim::AnswerRule>{{"I", "F", -1}}
        << "Nie przywrócono ustawień fabrycznych sprawdzarki 127.0.0.2: Błąd wewnętrzny.";
}

// Whatever a job puts up in boxes, once they are gone the status line still
// says in one line how it ended, and keeps saying it over the refresh that follows.
void TstCommands::statusLineTellsHowEachJobEnded()
{
    QFETCH(Job, job);
    QFETCH(QList<sim::AnswerRule>, rules);
    QFETCH(QString, outcome);

    sim::CheckerConfig target = configured(2);
    target.faults.answerRules = rules;
    target.settingsError = job == Job::Repair;
    // Moved checkers fall silent on loopback; their silence is waited out quickly.
    Shop shop({target, configured(3)}, 150);
    QVERIFY(shop.ready);
    shop.select(QStringLiteral("127.0.0.2"));
    const int echoes = shop.echoes();

    Technician technician;
    // A failure leaves the dialog open; once it is active again, the technician gives up.
    const auto saveOrGiveUp = [](AddressDialog* d) {
        d->bZapisz->click();
        if (d->isVisible() && QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }))
            d->bCofnij->click();
    };
    OnModal<TForm3> changeIp([&](TForm3* d) {
        d->reIP->setIPString(QStringLiteral("10.20.30.40"));
        saveOrGiveUp(d);
    });
    OnModal<TForm5> numberAll([&](TForm5* d) {
        d->IPPoczatkowe->setIPString(QStringLiteral("10.1.1.1"));
        saveOrGiveUp(d);
    });
    OnModal<TForm2> configure([job](TForm2* d) {
        if (job == Job::Repair) { // the configuration the repair reopens is left as it is
            d->Button2->click();
            return;
        }
        if (!d->cbZmien1->isHidden()) {
            d->mIPSerw->setIPString(QStringLiteral("10.9.9.100"));
            d->mSubnet->setIPString(QStringLiteral("255.255.0.0"));
            d->mRIP->setIPString(QStringLiteral("10.9.9.254"));
        }
        d->Button1->click();
    });
    switch (job) {
    case Job::ChangeIp:
        QTest::mouseClick(bZmienIP(*shop.form), Qt::LeftButton);
        break;
    case Job::NumberAll:
        QTest::mouseClick(Button2(*shop.form), Qt::LeftButton);
        break;
    case Job::SaveOne:
        QTest::mouseClick(bUstaw(*shop.form), Qt::LeftButton);
        break;
    case Job::SaveAll:
        QTest::mouseClick(bUstawWsz(*shop.form), Qt::LeftButton);
        break;
    case Job::Repair:
        shop.doubleClick(QStringLiteral("127.0.0.2"));
        break;
    }
    QTRY_COMPARE(jobLine(*shop.form), outcome);
    // The refresh that follows the job has run, and the outcome is still there.
    QTRY_VERIFY(shop.echoes() > echoes && !QApplication::activeModalWidget() &&
                lvIP(*shop.form)->isEnabled() && bPobierzIP(*shop.form)->isEnabled());
    QCOMPARE(jobLine(*shop.form), outcome);
}

void TstCommands::commandWithoutACheckerSaysWhatToDo_data()
{
    QTest::addColumn<bool>("emptyList");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");

    const QString empty = QStringLiteral(
        "Lista sprawdzarek jest pusta: sprawdź połączenie z siecią i naciśnij „Odśwież listę”.");
    for (const char* button : {"bZmienIP", "bUstaw", "bUstawWsz"})
        QTest::addRow("%s, empty list", button) << true << button << empty;
    QTest::newRow("bZmienIP, nothing selected")
        << false << "bZmienIP"
        << "Zaznacz sprawdzarkę na liście, a potem naciśnij „Zmień IP”.";
    QTest::newRow("bUstaw, nothing selected") << false << "bUstaw"
                                              << "Zaznacz sprawdzarkę na liście, a potem naciśnij „Ustaw”.";
    QTest::newRow("bUstawWsz, nothing selected")
        << false << "bUstawWsz"
        << "Zaznacz sprawdzarkę na liście, a potem naciśnij „Ustaw wszystkie”.";
}

// A command that needs a checker opens nothing without one, and says what it needs.
void TstCommands::commandWithoutACheckerSaysWhatToDo()
{
    QFETCH(bool, emptyList);
    QFETCH(QString, button);
    QFETCH(QString, hint);

    Shop shop(emptyList ? QList<sim::CheckerConfig>{} : QList<sim::CheckerConfig>{checkerAt(2)});
    QVERIFY(shop.ready);
    lvIP(*shop.form)->clearSelection();
    const int echoes = shop.echoes();
    QTest::mouseClick(shop.form->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(jobLine(*shop.form), hint);
    QTest::qWait(50);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(shop.echoes(), echoes);
}

void TstCommands::commandDuringARefreshSaysItRuns_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("bZmienIP") << "bZmienIP"
                              << "Zmień IP";
    QTest::newRow("bUstaw") << "bUstaw"
                            << "Ustaw";
    QTest::newRow("bUstawWsz") << "bUstawWsz"
                               << "Ustaw wszystkie";
}

// A refresh empties the list before it fills it again: a command pressed
// meanwhile is told to wait for it, not that the list is empty; and once the
// list is there, nothing on the status line says otherwise.
void TstCommands::commandDuringARefreshSaysItRuns()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    Shop shop({checkerAt(2)});
    QVERIFY(shop.ready);
    QString duringRefresh;
    bool refreshRunning = false;
    QTimer::singleShot(0, shop.form.get(), [&] {
        refreshRunning = shop.form->refreshRunning();
        QTest::mouseClick(shop.form->findChild<QPushButton*>(button), Qt::LeftButton);
        duringRefresh = jobLine(*shop.form);
    });
    QTest::mouseClick(bPobierzIP(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(!duringRefresh.isEmpty());
    QVERIFY(refreshRunning);
    QCOMPARE(
        duringRefresh,
        QStringLiteral("Trwa odświeżanie listy sprawdzarek: gdy się skończy, zaznacz sprawdzarkę i naciśnij "
                       "„%1”.")
            .arg(caption));
    QVERIFY(shop.waitForList(1));
    QCOMPARE(shop.form->findChild<QLabel*>(QStringLiteral("listStatus"))->text(),
             QStringLiteral("Sprawdzarek: 1"));
    QCOMPARE(jobLine(*shop.form), QString());
    QVERIFY(!QApplication::activeModalWidget());
}

// The numbering shows which checker it is at, "Zapisz" cannot start another
// meanwhile, and the progress goes when the numbering is done.
void TstCommands::numberingShowsItsProgress()
{
    Shop shop({checkerAt(2), checkerAt(3), checkerAt(4)}, 150);
    QVERIFY(shop.ready);
    Technician technician; // agrees to the numbering, and closes the box naming the silent checkers
    QStringList seen, heardInMainWindow;
    bool saveEverEnabled = false;
    QSize idleSize, busySize;
    int barValue = -1, barMaximum = -1;
    QTimer sample;
    OnModal<TForm5> user([&](TForm5* d) {
        idleSize = d->size();
        auto* text = d->findChild<QLabel*>(QStringLiteral("progressText"));
        auto* bar = d->findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QVERIFY(text && bar);
        QVERIFY(!text->isVisible() && !bar->isVisible());
        sample.setInterval(2);
        QObject::connect(&sample, &QTimer::timeout, d, [&, d, text, bar] {
            if (!text->isVisible())
                return;
            if (seen.isEmpty() || seen.last() != text->text()) {
                seen << text->text();
                heardInMainWindow << jobLine(*shop.form);
                busySize = d->size();
                barValue = bar->value();
                barMaximum = bar->maximum();
            }
            saveEverEnabled = saveEverEnabled || d->bZapisz->isEnabled();
        });
        sample.start();
        d->IPPoczatkowe->setIPString(QStringLiteral("10.1.1.1"));
        d->bZapisz->click();
    });
    QTest::mouseClick(Button2(*shop.form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QTRY_VERIFY(!Form5(*shop.form)->isVisible());
    sample.stop();

    QCOMPARE(seen, (QStringList{"Sprawdzarka 1 z 3: 127.0.0.4", "Sprawdzarka 2 z 3: 127.0.0.3",
                                "Sprawdzarka 3 z 3: 127.0.0.2"}));
    QCOMPARE(heardInMainWindow,
             (QStringList{"W toku: sprawdzarka 1 z 3 (127.0.0.4)…", "W toku: sprawdzarka 2 z 3 (127.0.0.3)…",
                          "W toku: sprawdzarka 3 z 3 (127.0.0.2)…"}));
    QCOMPARE(barValue, 3);
    QCOMPARE(barMaximum, 3);
    QVERIFY(!saveEverEnabled);
    QVERIFY(busySize.height() > idleSize.height());
    QCOMPARE(Form5(*shop.form)->size(), idleSize);
    QVERIFY(Form5(*shop.form)->bZapisz->isEnabled());
    // Moved off loopback, none of them answers at its new address.
    QTRY_COMPARE(jobLine(*shop.form),
                 QStringLiteral("Ponumerowano 0 z 3 sprawdzarek; bez odpowiedzi pod nowym adresem: "
                                "10.1.1.1, 10.1.1.2, 10.1.1.3"));
    // Asked first, as the numbering leaves this computer's network, then shown its plan.
    QTRY_COMPARE(technician.boxes.size(), 3);
    QVERIFY(technician.boxes[0].startsWith(QStringLiteral("Adres 10.1.1.1 leży poza sieciami")));
    QVERIFY(technician.boxes[1].startsWith(QStringLiteral("Sprawdzarki otrzymają nowe adresy IP")));
}

// On the built-in shop's network a numbered checker answers at its new
// address: the numbering passes over this computer's, no checker is reported
// silent, and the list shows them where they now are.
void TstCommands::numberingOnTheBuiltInShopPassesOverThisComputer()
{
    QList<sim::CheckerConfig> checkers;
    for (int octet : {20, 21, 22}) {
        sim::CheckerConfig c = checkerAt(octet);
        c.ip = QStringLiteral("192.168.1.%1").arg(octet);
        checkers << c;
    }
    SimulatedShop simulated(checkers);
    QString error;
    QVERIFY2(simulated.start(&error), qPrintable(error));
    TForm1 form(simulated.settings(fastTiming(150)));
    const auto listed = [&form] {
        QSet<QString> shown;
        for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row)
            shown << lvIP(form)->topLevelItem(row)->text(0);
        return lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled() && form.isActiveWindow()
                   ? shown
                   : QSet<QString>();
    };
    form.show();
    QTRY_COMPARE(listed(), (QSet<QString>{"192.168.1.20", "192.168.1.21", "192.168.1.22"}));
    Technician technician;
    OnModal<TForm5> user([](TForm5* d) {
        d->IPPoczatkowe->setIPString(SimulatedShop::kComputerAddress);
        d->bZapisz->click();
    });
    QTest::mouseClick(Button2(form), Qt::LeftButton);
    QTRY_VERIFY(user.done);
    QTRY_VERIFY(!Form5(form)->isVisible());
    const QSet<QString> numbered{"192.168.1.3", "192.168.1.4", "192.168.1.5"};
    QTRY_COMPARE(listed(), numbered);
    QSet<QString> where;
    for (const sim::SimulatedChecker* c : simulated.lan().checkers())
        where << c->ip();
    QCOMPARE(where, numbered);
    QCOMPARE(jobLine(form), QStringLiteral("Ponumerowano 3 z 3 sprawdzarek: 192.168.1.3–192.168.1.5"));
    // Only the plan, agreed to: no address left this computer's network, and every checker answers.
    QCOMPARE(technician.boxes,
             QStringList{QStringLiteral("Sprawdzarki otrzymają nowe adresy IP w tej kolejności:\n"
                                        "Pominięte adresy, zajęte: 192.168.1.2 (ten komputer).\n"
                                        "Czy nadać te adresy?")});
}

QTEST_MAIN(TstCommands)
#include "tst_commands.moc"
