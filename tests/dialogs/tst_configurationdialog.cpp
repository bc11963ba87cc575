// The configuration dialog, offscreen, against a simulated shop: prepared and
// opened the way the main window does it, then used as a technician would.
// Its texts and layout, its keys, the validation in both modes, the saves
// with what reaches each module, the display mode rule, failures, the
// progress bar and the refresh that ends every save.
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "comm/TibboProtocol.h"
#include "config/SingleSave.h"
#include "controls/AddressEdit.h"
#include "dialogs/ConfigurationDialog.h"
#include "platform/MemorySystemSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using sim::AnswerRule;
using Commands = QList<QByteArray>;

namespace {
const QString kTwoLineMac = QStringLiteral("0.36.119.40.17.2");
const QString kModeCapableMac = QStringLiteral("0.36.119.40.17.3");
const QByteArray kThreeLineFrame = QByteArray::fromHex("0280391b05aaaaaa03");
const QByteArray kTwoLineFrame = QByteArray::fromHex("0280391b0595959503");
const QString kNotSaved = QStringLiteral("Parametry sprawdzarki nie zostały zapisane prawidłowo");
const QString kGlobalCaption = QStringLiteral("Ustawienia globalne dla wszystkich sprawdzarek w sieci LAN");

// Reports the writer's messages into the shop's trail and forwards the
// progress steps to the dialog, as the main window does.
struct ShopReporter : RecordingReporter {
    std::function<void(const QString&)> onMessage;
    std::function<void()> onStep;

    void showMessage(const QString& text) override
    {
        RecordingReporter::showMessage(text);
        if (onMessage)
            onMessage(text);
    }
    void stepProgress() override
    {
        RecordingReporter::stepProgress();
        if (onStep)
            onStep();
    }
};

// When a window last left the screen.
class HideWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 hiddenAt = -1;

    HideWatch() { clock.start(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            hiddenAt = clock.elapsed();
        return false;
    }
};

struct ProgressSample {
    bool visible;
    int value;
};

// A two-line checker at 127.0.0.2 and a mode-capable one in three-line mode at
// 127.0.0.3, found by a refresh, and the dialog over a stand-in main window.
// Every message box that comes up is answered and goes into the trail, with
// the writer's messages and the main window's refreshes, in order; a question
// is answered with `answer`.
struct Shop {
    TestLan lan;
    ShopReporter reporter;
    std::unique_ptr<Engine> engine;
    QWidget mainWindow;
    std::unique_ptr<TForm2> dialog;
    QStringList trail;
    QList<ProgressSample> progress;
    HideWatch hideWatch;
    bool closed = false;
    qint64 offScreenBeforeRefreshMs = -1;
    int selectedSlot = 0;
    bool ready = false;
    bool stuck = false;                     // the dialog never became active, or never closed
    QString answer = QStringLiteral("Tak"); // to every question

    Shop()
    {
        sim::CheckerConfig twoLine = checkerAt(2);
        twoLine.settings = {{"DI", "10.9.9.100"}, {"GI", "10.9.9.254"}, {"NM", "255.0.0.0"}};
        sim::CheckerConfig modeCapable = checkerAt(3, '2');
        modeCapable.threeLineMode = true;
        modeCapable.settings = twoLine.settings;
        lan.addChecker(twoLine);
        lan.addChecker(modeCapable);
        if (!lan.start())
            return;
        EngineSettings settings = fastSettings(lan, 40);
        // The computer of a loopback shop: a checker given another address leaves its reach.
        settings.thisComputersNetworks = QStringList{QStringLiteral("127.0.0.1/255.0.0.0")};
        engine = std::make_unique<Engine>(reporter, settings);
        engine->StartDiscovery();
        if (engine->QueryServerAddresses())
            engine->QueryRouterAddresses();
        engine->FillDeviceList();
        engine->QueryCheckerTypes();
        // The type answers' acknowledgements are on their way.
        const bool acknowledged = QTest::qWaitFor([this] {
            return checker(kTwoLineMac)->acknowledgementsReceived() == 1 &&
                   checker(kModeCapableMac)->acknowledgementsReceived() == 1;
        });
        lan.clearLog();

        mainWindow.resize(500, 250);
        mainWindow.show();
        const auto refresh = [this] {
            trail << (closed ? QStringLiteral("refresh") : QStringLiteral("refresh before closing"));
            offScreenBeforeRefreshMs =
                dialog->isVisible() ? -1 : hideWatch.clock.elapsed() - hideWatch.hiddenAt;
        };
        MainWindowAccess access{refresh, [this] { return selectedSlot; }, &mainWindow, {}, {}};
        dialog = std::make_unique<TForm2>(*engine, access, &mainWindow);
        dialog->installEventFilter(&hideWatch);
        QObject::connect(dialog.get(), &QDialog::finished, dialog.get(), [this] { closed = true; });
        reporter.onMessage = [this](const QString& text) { trail << QStringLiteral("writer: ") + text; };
        reporter.onStep = [this] {
            dialog->StepProgress();
            progress << ProgressSample{dialog->pbZapis->isVisible(), dialog->pbZapis->value()};
        };
        ready = acknowledged && slotOf(kTwoLineMac) && slotOf(kModeCapableMac) &&
                engine->Devices[slotOf(kModeCapableMac)].ModeCapable;
    }

    int slotOf(const QString& mac) const
    {
        for (int i = 1; i <= kSlotCount; ++i) {
            if (engine->Devices[i].MAC == mac)
                return i;
        }
        return 0;
    }

    sim::SimulatedChecker* checker(const QString& mac) const { return lan.checkerByMac(mac); }
    // From now on, after the refresh and the preparation have read the checker.
    void answerWith(const QString& mac, QList<AnswerRule> rules)
    {
        checker(mac)->faults().answerRules = std::move(rules);
    }
    Commands moduleReceived(const QString& mac) const
    {
        return lan.received(mac, sim::LogEntry::Channel::Module);
    }
    Commands frames(const QString& mac) const { return lan.received(mac, sim::LogEntry::Channel::Checker); }

    // The main window's double click on a reachable checker: the dialog is on
    // the screen while it fills itself, then hidden until it is run.
    void prepareSingle(const QString& mac)
    {
        selectedSlot = slotOf(mac);
        TForm2& d = *dialog;
        d.show();
        d.fillForChecker(config::SingleSaveOf(engine->Devices[selectedSlot]));
        d.hide();
        lan.clearLog();
    }

    // The main window's "Ustaw wszystkie".
    void prepareGlobal() { dialog->fillForEveryChecker(); }

    // Shows the dialog modally and runs `use` inside it once it is up. Returns
    // whether the dialog was still open after `use` (it is then cancelled).
    bool exec(const std::function<void()>& use)
    {
        // The user opens it from the main window, which is active then; the
        // real one also takes the activation back when a dialog hides.
        mainWindow.activateWindow();
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &mainWindow; }))
            stuck = true;
        bool stillOpen = false;
        closed = false;
        QTimer::singleShot(0, dialog.get(), [&] {
            // Used as a technician would: once it is up and active.
            if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == dialog.get(); }))
                stuck = true;
            use();
            stillOpen = dialog->isVisible();
            if (stillOpen)
                dialog->reject();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog.get(), [this] {
            stuck = true;
            dialog->reject();
        });
        guard.start(20000);
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, dialog.get(), [this] { answerBox(); });
        boxes.start(5);
        dialog->exec();
        return stillOpen;
    }

    void answerBox()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || QApplication::activeWindow() != modal)
            return;
        if (buttonTitled(modal, QStringLiteral("Tak"))) {
            trail << QStringLiteral("question: ") + questionText(modal);
            buttonTitled(modal, answer)->click();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        trail << QStringLiteral("box: ") + box->text();
        if (box->parentWidget() != dialog.get())
            trail << QStringLiteral("box over another window");
        box->button(QMessageBox::Ok)->click();
    }

    // Clicks "Zapisz" with the mouse inside the shown dialog.
    bool save()
    {
        return exec([this] { QTest::mouseClick(dialog->Button1, Qt::LeftButton); });
    }
};

Commands addressCommands(const Commands& received)
{
    Commands out;
    for (const QByteArray& command : received) {
        if (command.startsWith("SDI") || command.startsWith("SGI") || command.startsWith("SNM"))
            out << command;
    }
    return out;
}

QMap<QByteArray, QByteArray> addresses(const sim::SimulatedChecker* checker)
{
    return {{"DI", checker->setting("DI")}, {"GI", checker->setting("GI")}, {"NM", checker->setting("NM")}};
}

bool wholeText(QWidget* w)
{
    return w->sizeHint().width() <= w->width();
}
} // namespace

class TstConfigurationDialog : public QObject {
    Q_OBJECT
private slots:
    void detectionButton_data();
    void detectionButton();
    void createdTextsAndLayout();
    void keys();
    void tabOrderAsAScreenReaderHearsIt_data();
    void tabOrderAsAScreenReaderHearsIt();
    void singleValidation_data();
    void singleValidation();
    void globalValidation_data();
    void globalValidation();
    void singleSave_data();
    void singleSave();
    void singleSaveToAnotherNetworkAsksFirst_data();
    void singleSaveToAnotherNetworkAsksFirst();
    void singleFailure_data();
    void singleFailure();
    void globalSave_data();
    void globalSave();
    void globalModeRule_data();
    void globalModeRule();
    void globalFailureGoesOn();
    void newModulePassword_data();
    void newModulePassword();
    void showsOnlyWhatItRead();
    void cancelAndEscapeAfterASave_data();
    void cancelAndEscapeAfterASave();
};

void TstConfigurationDialog::createdTextsAndLayout()
{
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    QCOMPARE(d.windowTitle(), QStringLiteral("  Konfiguracja sprawdzarki cen"));
    const QList<QPair<QWidget*, QString>> texts{
        {d.Label11, "MAC sprawdzarki"},
        {d.Label2, "IP sprawdzarki"},
        {d.Label1, "IP routera sieci"},
        {d.Label4, "IP serwera sprawdzarek"},
        {d.Label3, "Maska podsieci"},
        {d.cbZmien1, "Zmień"},
        {d.cbZmien2, "Zmień"},
        {d.cbZmien3, "Zmień"},
        {d.BitBtn1, "Wykrywanie ustawień sieciowych tego komputera"},
        {d.Label9, "Tryb"},
        {d.findChild<QRadioButton*>("rgTrybItem0"), "KTM (tryb 3-liniowy/swobodny)"},
        {d.findChild<QRadioButton*>("rgTrybItem1"), "KTM (tryb 2-liniowy)"},
        {d.lNoweHaslo, "Nowe hasło modułu"},
        {d.Button2, "Cofnij"},
        {d.Button1, "Zapisz"},
    };
    for (const auto& [widget, text] : texts) {
        QVERIFY(widget);
        QCOMPARE(widget->property("text").toString(), text);
        // Whole at the default font, and clear of the controls beside it.
        QVERIFY2(wholeText(widget), qPrintable(text));
    }
    for (QLabel* label : {d.Label11, d.Label2, d.Label1, d.Label4, d.Label3})
        QVERIFY2(label->geometry().right() < d.mRIP->x(), qPrintable(label->text()));
    QVERIFY(d.Label9->geometry().right() < d.rgTryb->x());
    for (QCheckBox* box : {d.cbZmien1, d.cbZmien2, d.cbZmien3}) {
        QVERIFY(box->isChecked());
        QVERIFY(box->geometry().right() < d.width());
    }
    for (TRIPEdit* edit : {d.mRIP, d.mIPSerw, d.mSubnet})
        QCOMPARE(edit->IPString(), QStringLiteral("0.0.0.0"));
    // The fields stand in one column, each on its label's line, with its box beside it.
    QVERIFY(d.mRIP->x() >= 197);
    for (QWidget* field : std::initializer_list<QWidget*>{d.eMac, d.mIPSpr, d.mIPSerw, d.mSubnet})
        QCOMPARE(field->x(), d.mRIP->x());
    QCOMPARE(d.mRIP->y(), 80);
    QCOMPARE(d.mSubnet->y(), 158);
    // The new password and its repeat stand with the other settings, one under
    // the other below the mode and above the buttons, and show dots.
    for (QLineEdit* field : {d.eNoweHaslo, d.ePowtorzHaslo}) {
        QCOMPARE(field->x(), d.mRIP->x());
        QVERIFY(field->y() > d.rgTryb->geometry().bottom());
        QVERIFY(field->geometry().bottom() < d.Button1->y());
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QVERIFY(field->text().isEmpty());
    }
    QVERIFY(d.eNoweHaslo->geometry().bottom() < d.ePowtorzHaslo->y());
    QVERIFY(d.Button1->geometry().bottom() < d.height());
    for (QCheckBox* box : {d.cbZmien1, d.cbZmien2, d.cbZmien3})
        QVERIFY(box->x() > d.mRIP->geometry().right());
    QVERIFY(d.rgTryb->geometry().right() < d.width());
    // The longest MAC and address stand whole in their fields, inside the frame and margins.
    const QList<QPair<QLineEdit*, QString>> longest{{d.eMac, QStringLiteral("255.255.255.255.255.255")},
                                                    {d.mIPSpr, QStringLiteral("255.255.255.255")}};
    for (const auto& [field, text] : longest) {
        QVERIFY(field->fontMetrics().horizontalAdvance(text) <= field->width() - 8);
        QVERIFY(field->geometry().right() < d.width());
    }
    // The buttons stand where they were made, moved down by the password's two rows.
    QCOMPARE(d.Button1->geometry(), QRect(221, 312, 105, 25));
    QCOMPARE(d.Button2->geometry(), QRect(61, 312, 105, 25));
    QCOMPARE(d.pbZapis->geometry(), QRect(37, 312, 161, 25));
    QCOMPARE(d.rgTrybItemIndex(), -1);
    QVERIFY(d.pbZapis->isHidden());
    QCOMPARE(d.pbZapis->value(), 0);
    QCOMPARE(d.pbZapis->maximum(), 100);
    QVERIFY(d.Button1->isDefault());
    QCOMPARE(d.font().pointSize(), 8);
    QCOMPARE(d.Label4->font().pointSize(), 10);
    QCOMPARE(d.BitBtn1->font().pointSize(), 10);
    QCOMPARE(d.mIPSpr->font().pointSize(), 10);

    d.setRgTrybItemIndex(1);
    QCOMPARE(d.rgTrybItemIndex(), 1);
    d.setRgTrybItemIndex(-1);
    QCOMPARE(d.rgTrybItemIndex(), -1);

    // Both modes as the technician sees them; pictures for the documentation on request.
    QPixmap single, global;
    // For all, the mode is offered (the shop has a mode-capable checker) with nothing chosen.
    bool groupOffered = false;
    shop.prepareSingle(kModeCapableMac);
    shop.exec([&] { single = d.grab(); });
    shop.prepareGlobal();
    shop.exec([&] {
        groupOffered = d.rgTryb->isVisible() && d.rgTrybItemIndex() == -1;
        global = d.grab();
    });
    QVERIFY(groupOffered);
    QCOMPARE(single.deviceIndependentSize().toSize(), d.size());
    QCOMPARE(global.deviceIndependentSize().toSize(), d.size());
    const QString pictures = qEnvironmentVariable("CHECKERCONF_PICTURES");
    if (!pictures.isEmpty()) {
        QVERIFY(single.save(pictures + QStringLiteral("/configuration-dialog-single.png")));
        QVERIFY(global.save(pictures + QStringLiteral("/configuration-dialog-global.png")));
    }
}

void TstConfigurationDialog::keys()
{
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;

    // "Zapisz" has the focus when the dialog first comes up; Escape is "Cofnij".
    QWidget* focusFirst = nullptr;
    QVERIFY(!shop.exec([&] {
        focusFirst = QApplication::focusWidget();
        QTest::keyClick(focusFirst, Qt::Key_Escape);
    }));
    QCOMPARE(focusFirst, d.Button1);
    QVERIFY(shop.trail.isEmpty());

    // Prepared for one checker, Escape in an address field closes it too, and nothing is written.
    shop.prepareSingle(kTwoLineMac);
    QVERIFY(!shop.exec([&] {
        d.mSubnet->field(3)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }));
    QVERIFY(d.mIPSpr->isEnabled()); // given back when the dialog closes
    QVERIFY(shop.trail.isEmpty());
    QVERIFY(shop.lan.log().isEmpty());

    // Enter in a field is "Zapisz".
    shop.prepareGlobal();
    for (QCheckBox* box : {d.cbZmien1, d.cbZmien2, d.cbZmien3})
        box->setChecked(false);
    bool openAfterRefusal = false;
    QVERIFY(!shop.exec([&] {
        d.mSubnet->field(2)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        openAfterRefusal = d.isVisible();
        // Refused before anything was sent: Escape still cancels.
        QTest::keyClick(d.mSubnet->field(2), Qt::Key_Escape);
    }));
    QVERIFY(openAfterRefusal);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("box: Brak danych do zapisania")});
    QVERIFY(!d.Button2->isHidden());
    QVERIFY(!shop.stuck);

    // Once a write has begun, "Cofnij" is gone and Escape leaves the dialog as it is.
    shop.trail.clear();
    d.cbZmien1->setChecked(true);
    d.mIPSerw->setIPString(QStringLiteral("10.9.9.101"));
    bool hiddenWhileWriting = false;
    shop.reporter.onStep = [&] {
        if (!hiddenWhileWriting) {
            hiddenWhileWriting = d.Button2->isHidden();
            QTest::keyClick(d.mSubnet->field(2), Qt::Key_Escape);
        }
    };
    QVERIFY(!shop.save());
    QVERIFY(hiddenWhileWriting);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
}

void TstConfigurationDialog::tabOrderAsAScreenReaderHearsIt_data()
{
    QTest::addColumn<QString>("mac"); // the checker configured alone; none for every checker
    QTest::addColumn<QStringList>("heard");

    const auto address = [](const QString& name) {
        QStringList octets;
        for (int n = 1; n <= 4; ++n)
            octets << QStringLiteral("%1, oktet %2").arg(name, QString::number(n));
        return octets;
    };
    const QStringList router = address(QStringLiteral("IP routera sieci"));
    const QStringList server = address(QStringLiteral("IP serwera sprawdzarek"));
    const QStringList mask = address(QStringLiteral("Maska podsieci"));
    const QString detect = QStringLiteral("Wykrywanie ustawień sieciowych tego komputera");
    // "Zapisz" has the focus first; the MAC and the checker's address are not
    // editable in use and take no focus.
    const QString password = QStringLiteral("Nowe hasło modułu");
    const QString repeat = QStringLiteral("Powtórz hasło");
    QTest::newRow("one checker, two-line")
        << kTwoLineMac
        << QStringList{"Zapisz"} + router + server + mask + QStringList{detect, password, repeat, "Cofnij"};
    QTest::newRow("one checker, mode-capable")
        << kModeCapableMac
        << QStringList{"Zapisz"} + router + server + mask +
               QStringList{detect, "KTM (tryb 3-liniowy/swobodny)", password, repeat, "Cofnij"};
    // The shop has a mode-capable checker: the mode is offered, nothing chosen.
    QTest::newRow("every checker") << QString()
                                   << QStringList{"Zapisz"} + router + QStringList{"Zmień"} + server +
                                          QStringList{"Zmień"} + mask +
                                          QStringList{"Zmień",  detect, "KTM (tryb 3-liniowy/swobodny)",
                                                      password, repeat, "Cofnij"};
}

// Tab runs down the dialog in the order of its lines, each control announced
// by name; the "Zmień" boxes say which address they let through.
void TstConfigurationDialog::tabOrderAsAScreenReaderHearsIt()
{
    QFETCH(QString, mac);
    QFETCH(QStringList, heard);

    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    if (mac.isEmpty()) {
        shop.prepareGlobal();
    } else {
        shop.prepareSingle(mac);
    }
    QStringList walked;
    QVERIFY(shop.exec([&] {
        d.Button1->setFocus();
        walked = tabWalk();
    }));
    QCOMPARE(walked, heard);

    const QList<QPair<QCheckBox*, QString>> boxes{{d.cbZmien3, "IP routera sieci"},
                                                  {d.cbZmien1, "IP serwera sprawdzarek"},
                                                  {d.cbZmien2, "Maska podsieci"}};
    for (const auto& [box, address] : boxes)
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), address);
    QCOMPARE(QAccessible::queryAccessibleInterface(d.rgTryb)->text(QAccessible::Name),
             QStringLiteral("Tryb"));
    QCOMPARE(QAccessible::queryAccessibleInterface(d.eMac)->text(QAccessible::Name),
             QStringLiteral("MAC sprawdzarki"));
    QCOMPARE(QAccessible::queryAccessibleInterface(d.mIPSpr)->text(QAccessible::Name),
             QStringLiteral("IP sprawdzarki"));
}

void TstConfigurationDialog::singleValidation_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("router");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("message");

    const QString ip = QStringLiteral("127.0.0.2"), mask = QStringLiteral("255.255.255.0"),
                  router = QStringLiteral("10.0.0.1"), server = QStringLiteral("10.0.0.100");
    const QString zero = QStringLiteral("0.0.0.0"), ones = QStringLiteral("255.255.255.255");
    // Checked in the order address, mask, router, server; the first wrong one is shown.
    QTest::newRow("address zero, all else wrong too")
        << zero << zero << zero << zero << QStringLiteral("Błędny numer IP sprawdzarki");
    QTest::newRow("address unparsable") << QStringLiteral("127.0.0") + QStringLiteral(".x") << mask << router
                                        << server << QStringLiteral("Błędny numer IP sprawdzarki");
    QTest::newRow("address empty") << QString() << mask << router << server
                                   << QStringLiteral("Błędny numer IP sprawdzarki");
    QTest::newRow("mask zero") << ip << zero << ones << ones << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("mask all ones") << ip << ones << router << server
                                   << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("mask with a gap in its ones")
        << ip << QStringLiteral("255.0.255.0") << router << server << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("mask not a mask") << ip << QStringLiteral("1.2.3.4") << router << server
                                     << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("router before server")
        << ip << mask << zero << zero << QStringLiteral("Błędny numer IP routera");
    // A new address for the checker is judged as "Zmień IP" judges it, before anything is asked.
    QTest::newRow("new address: no checker's") << QStringLiteral("127.0.0.9") << mask << router << server
                                               << QStringLiteral("Bad price checker's IP");
    QTest::newRow("new address: the router the checkers name")
        << QStringLiteral("10.9.9.254") << mask << router << server
        << QStringLiteral("Adres 10.9.9.254 jest adresem routera sieci.");
    QTest::newRow("new address: the server the checkers name")
        << QStringLiteral("10.9.9.100") << mask << router << server
        << QStringLiteral("Adres 10.9.9.100 jest adresem serwera sprawdzarek.");
    QTest::newRow("server all ones") << ip << mask << router << ones
                                     << QStringLiteral("Błędny numer IP serwera sprawdzarek");
}

void TstConfigurationDialog::singleValidation()
{
    QFETCH(QString, ip);
    QFETCH(QString, mask);
    QFETCH(QString, router);
    QFETCH(QString, server);
    QFETCH(QString, message);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareSingle(kTwoLineMac);
    d.mIPSpr->setText(ip);
    d.mSubnet->setIPString(mask);
    d.mRIP->setIPString(router);
    d.mIPSerw->setIPString(server);

    // The dialog stays open for a correction, and "Cofnij" still cancels it.
    bool openForCorrection = false;
    bool cofnijShown = false;
    QVERIFY(!shop.exec([&] {
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        openForCorrection = d.isVisible();
        cofnijShown = d.Button2->isVisible();
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    }));
    QVERIFY(openForCorrection);
    QVERIFY(cofnijShown);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("box: ") + message});
    QVERIFY(d.pbZapis->isHidden());
    QVERIFY(shop.moduleReceived(kTwoLineMac).isEmpty());
}

void TstConfigurationDialog::globalValidation_data()
{
    QTest::addColumn<QList<bool>>("ticked"); // server, mask, router
    QTest::addColumn<QStringList>("values"); // server, mask, router
    QTest::addColumn<QString>("message");

    const QString zero = QStringLiteral("0.0.0.0"), ones = QStringLiteral("255.255.255.255");
    const QString server = QStringLiteral("10.0.0.100"), mask = QStringLiteral("255.255.255.0"),
                  router = QStringLiteral("10.0.0.1");
    QTest::newRow("nothing ticked") << QList<bool>{false, false, false} << QStringList{server, mask, router}
                                    << QStringLiteral("Brak danych do zapisania");
    // Mask first, then server, then router; only ticked boxes are checked.
    QTest::newRow("as opened: mask first") << QList<bool>{true, true, true} << QStringList{zero, zero, zero}
                                           << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("mask with a gap in its ones")
        << QList<bool>{true, true, true} << QStringList{server, QStringLiteral("255.0.255.0"), router}
        << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("mask not a mask") << QList<bool>{false, true, false}
                                     << QStringList{server, QStringLiteral("1.2.3.4"), router}
                                     << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("server before router") << QList<bool>{true, true, true} << QStringList{ones, mask, zero}
                                          << QStringLiteral("Błędny numer IP serwera sprawdzarek");
    QTest::newRow("router") << QList<bool>{true, true, true} << QStringList{server, mask, ones}
                            << QStringLiteral("Błędny numer IP routera");
    QTest::newRow("unticked mask is not checked")
        << QList<bool>{true, false, true} << QStringList{ones, zero, router}
        << QStringLiteral("Błędny numer IP serwera sprawdzarek");
    QTest::newRow("only router, wrong") << QList<bool>{false, false, true} << QStringList{zero, zero, zero}
                                        << QStringLiteral("Błędny numer IP routera");
}

void TstConfigurationDialog::globalValidation()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareGlobal();
    const QList<QPair<QCheckBox*, TRIPEdit*>> fields{
        {d.cbZmien1, d.mIPSerw}, {d.cbZmien2, d.mSubnet}, {d.cbZmien3, d.mRIP}};
    for (int i = 0; i < 3; ++i) {
        fields[i].first->setChecked(ticked[i]);
        fields[i].second->setIPString(values[i]);
    }

    bool cofnijShown = false;
    QVERIFY(!shop.exec([&] {
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        cofnijShown = d.Button2->isVisible();
        QTest::keyClick(d.Button1, Qt::Key_Escape);
    }));
    QVERIFY(cofnijShown);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("box: ") + message});
    QVERIFY(shop.lan.log().isEmpty());
}

void TstConfigurationDialog::singleSave_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<Commands>("frames");

    QTest::newRow("two-line checker: no mode frame") << kTwoLineMac << -1 << Commands{};
    QTest::newRow("mode-capable, switched to two-line") << kModeCapableMac << 1 << Commands{kTwoLineFrame};
    QTest::newRow("mode-capable, kept in three-line") << kModeCapableMac << 0 << Commands{kThreeLineFrame};
}

void TstConfigurationDialog::singleSave()
{
    QFETCH(QString, mac);
    QFETCH(int, modeIndex);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareSingle(mac);
    // As read from the checker.
    QCOMPARE(d.eMac->text(), mac);
    QCOMPARE(d.mIPSerw->IPString(), QStringLiteral("10.9.9.100"));
    QCOMPARE(d.mRIP->IPString(), QStringLiteral("10.9.9.254"));
    QCOMPARE(d.mSubnet->IPString(), QStringLiteral("255.0.0.0"));
    QCOMPARE(d.rgTryb->isHidden(), modeIndex < 0);

    d.mIPSerw->setIPString(QStringLiteral("192.168.1.100"));
    d.mSubnet->setIPString(QStringLiteral("255.255.255.0"));
    if (modeIndex >= 0)
        d.setRgTrybItemIndex(modeIndex);
    QVERIFY(!shop.save());
    QVERIFY(!shop.stuck);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
    // Off the screen for the settling wait before it closed and the list was read again.
    QVERIFY(shop.offScreenBeforeRefreshMs >= shop.engine->settings().saveSettleWaitMs);
    QVERIFY(d.isHidden());
    QVERIFY(d.Button2->isHidden());
    QVERIFY(d.pbZapis->isHidden());
    QVERIFY(d.mIPSpr->isEnabled());

    sim::SimulatedChecker* checker = shop.checker(mac);
    QTRY_COMPARE(checker->restartCount(), 1);
    const Commands received = shop.moduleReceived(mac);
    QCOMPARE(received.first(), QByteArray("L"));
    QCOMPARE(received.last(), QByteArray("E"));
    QCOMPARE(addressCommands(received), (Commands{"SDI192.168.1.100", "SGI10.9.9.254", "SNM255.255.255.0"}));
    QCOMPARE(addresses(checker),
             (QMap<QByteArray, QByteArray>{
                 {"DI", "192.168.1.100"}, {"GI", "10.9.9.254"}, {"NM", "255.255.255.0"}}));
    QCOMPARE(checker->setting("CT"), QByteArray("255"));
    QTEST(shop.frames(mac), "frames");
    if (modeIndex >= 0)
        QCOMPARE(checker->threeLineMode(), modeIndex == 0);
    const QString other = mac == kTwoLineMac ? kModeCapableMac : kTwoLineMac;
    QVERIFY(shop.moduleReceived(other).isEmpty());

    // The bar was up and moving for every try, and is down again.
    QCOMPARE(shop.progress.size(), shop.reporter.progressSteps);
    QVERIFY(shop.progress.size() > 20);
    for (qsizetype i = 0; i < shop.progress.size(); ++i) {
        QVERIFY(shop.progress[i].visible);
        if (i > 0)
            QVERIFY(shop.progress[i].value != shop.progress[i - 1].value);
    }
}

void TstConfigurationDialog::singleSaveToAnotherNetworkAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Nie") << false;
    QTest::newRow("Tak") << true;
}

// A new address outside every network of this computer takes the checker out
// of its reach: asked first; "Nie" sends nothing and leaves the dialog open.
void TstConfigurationDialog::singleSaveToAnotherNetworkAsksFirst()
{
    QFETCH(bool, yes);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareSingle(kTwoLineMac);
    d.mIPSpr->setText(QStringLiteral("10.20.30.40"));
    shop.answer = yes ? QStringLiteral("Tak") : QStringLiteral("Nie");
    bool cofnijShown = false;
    const bool stillOpen = shop.exec([&] {
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        cofnijShown = d.Button2->isVisible();
    });
    QVERIFY(!shop.stuck);
    QVERIFY(!shop.trail.isEmpty());
    QCOMPARE(
        shop.trail.first(),
        QStringLiteral("question: Adres 10.20.30.40 leży poza sieciami tego komputera: sprawdzarka o tym "
                       "adresie zniknie z jego sieci i z listy sprawdzarek.\nCzy mimo to nadać ten adres?"));
    if (!yes) {
        QCOMPARE(shop.trail.size(), 1);
        QVERIFY(stillOpen);
        QVERIFY(cofnijShown);
        QVERIFY(shop.moduleReceived(kTwoLineMac).isEmpty());
        return;
    }
    QVERIFY(shop.moduleReceived(kTwoLineMac).contains("A" + kTwoLineMac.toLatin1() + "//10.20.30.40"));
}

void TstConfigurationDialog::singleFailure_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("trail");

    QTest::newRow("login denied") << kTwoLineMac << QList<AnswerRule>{{"L", "D", -1}} << true
                                  << QStringList{
                                         QStringLiteral("writer: Brak dostępu - prawdopodobnie złe hasło."),
                                         QStringLiteral("box: ") + kNotSaved, QStringLiteral("refresh")};
    QTest::newRow("write stopped") << kTwoLineMac << QList<AnswerRule>{{"SF11", "C", -1}} << true
                                   << QStringList{
                                          QStringLiteral("writer: Niewłaściwa nazwa/parametr funkcji."),
                                          QStringLiteral("box: ") + kNotSaved, QStringLiteral("refresh")};
    QTest::newRow("no selected row") << kTwoLineMac << QList<AnswerRule>{} << false
                                     << QStringList{QStringLiteral("box: ") + kNotSaved,
                                                    QStringLiteral("refresh")};
    // A mode the checker never acknowledged was never set.
    QTest::newRow("mode frame unacknowledged")
        << kModeCapableMac << QList<AnswerRule>{{QByteArray("\x02\x80\x39", 3), QByteArray(), -1}} << true
        << QStringList{QStringLiteral("writer: Brak odpowiedzi ze sprawdzarki."),
                       QStringLiteral("box: ") + kNotSaved, QStringLiteral("refresh")};
}

void TstConfigurationDialog::singleFailure()
{
    QFETCH(QString, mac);
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(bool, selected);
    Shop shop;
    QVERIFY(shop.ready);
    shop.prepareSingle(mac);
    shop.answerWith(mac, rules);
    if (!selected)
        shop.selectedSlot = 0;
    QVERIFY(!shop.save());
    QVERIFY(!shop.stuck);
    QTEST(shop.trail, "trail");
    QVERIFY(shop.dialog->isHidden());
    QVERIFY(shop.dialog->Button2->isHidden());
    QVERIFY(!shop.moduleReceived(mac).contains("E"));
    QCOMPARE(shop.checker(mac)->restartCount(), 0);
}

void TstConfigurationDialog::globalSave_data()
{
    QTest::addColumn<QList<bool>>("ticked"); // server, mask, router
    QTest::addColumn<Commands>("written");

    const QByteArray sdi = "SDI192.168.1.100", sgi = "SGI192.168.1.1", snm = "SNM255.255.255.0";
    QTest::newRow("only mask") << QList<bool>{false, true, false} << Commands{snm};
    QTest::newRow("only router") << QList<bool>{false, false, true} << Commands{sgi};
    QTest::newRow("only server") << QList<bool>{true, false, false} << Commands{sdi};
    QTest::newRow("all three") << QList<bool>{true, true, true} << Commands{sdi, sgi, snm};
}

void TstConfigurationDialog::globalSave()
{
    QFETCH(QList<bool>, ticked);
    QFETCH(Commands, written);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareGlobal();
    QCOMPARE(d.windowTitle(), kGlobalCaption);
    d.cbZmien1->setChecked(ticked[0]);
    d.cbZmien2->setChecked(ticked[1]);
    d.cbZmien3->setChecked(ticked[2]);
    d.mIPSerw->setIPString(QStringLiteral("192.168.1.100"));
    d.mSubnet->setIPString(QStringLiteral("255.255.255.0"));
    d.mRIP->setIPString(QStringLiteral("192.168.1.1"));

    QVERIFY(!shop.save());
    QVERIFY(!shop.stuck);
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
    // Off the screen for the settling wait before it closed and the list was read again.
    QVERIFY(shop.offScreenBeforeRefreshMs >= shop.engine->settings().saveSettleWaitMs);
    QVERIFY(d.Button2->isHidden());
    QVERIFY(d.pbZapis->isHidden());
    QVERIFY(shop.progress.size() > 40);
    for (const QString& mac : {kTwoLineMac, kModeCapableMac}) {
        sim::SimulatedChecker* checker = shop.checker(mac);
        QTRY_COMPARE(checker->restartCount(), 1);
        const Commands received = shop.moduleReceived(mac);
        QCOMPARE(received.mid(0, 2), (Commands{"L", "SRM1"}));
        QCOMPARE(received.last(), QByteArray("E"));
        QCOMPARE(addressCommands(received), written);
        // What was not ticked stays as the checker had it.
        QMap<QByteArray, QByteArray> expected{
            {"DI", "10.9.9.100"}, {"GI", "10.9.9.254"}, {"NM", "255.0.0.0"}};
        for (const QByteArray& command : written)
            expected.insert(command.mid(1, 2), command.mid(3));
        QCOMPARE(addresses(checker), expected);
        // No mode was chosen since the dialog was created.
        QVERIFY(shop.frames(mac).isEmpty());
    }
    QVERIFY(shop.checker(kModeCapableMac)->threeLineMode());
}

void TstConfigurationDialog::globalModeRule_data()
{
    QTest::addColumn<bool>("singleFirst"); // the mode-capable checker configured alone before
    QTest::addColumn<int>("modeIndex");    // chosen once the dialog is open
    QTest::addColumn<Commands>("frames");

    QTest::newRow("two-line chosen") << false << 1 << Commands{kTwoLineFrame};
    QTest::newRow("three-line chosen") << false << 0 << Commands{kThreeLineFrame};
    QTest::newRow("nothing chosen") << false << -1 << Commands{};
    // The single dialog's mode is not carried over into the next opening for all.
    QTest::newRow("nothing chosen after the single dialog") << true << -1 << Commands{};
}

// One rule on every opening for all: the mode is offered where a listed
// checker has the modes, with nothing chosen, and only a mode chosen goes out.
void TstConfigurationDialog::globalModeRule()
{
    QFETCH(bool, singleFirst);
    QFETCH(int, modeIndex);
    QFETCH(Commands, frames);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    if (singleFirst) {
        shop.prepareSingle(kModeCapableMac);
        QVERIFY(!shop.exec([&] { d.Button2->click(); }));
    }
    shop.prepareGlobal();
    QVERIFY(!d.rgTryb->isHidden());
    QCOMPARE(d.rgTrybItemIndex(), -1);
    d.setRgTrybItemIndex(modeIndex);
    d.cbZmien1->setChecked(false);
    d.cbZmien3->setChecked(false);
    d.mSubnet->setIPString(QStringLiteral("255.255.255.0"));
    shop.lan.clearLog();

    QVERIFY(!shop.save());
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
    QTRY_COMPARE(shop.checker(kModeCapableMac)->restartCount(), 1);
    QTEST(shop.frames(kModeCapableMac), "frames");
    QCOMPARE(shop.checker(kModeCapableMac)->threeLineMode(), frames != Commands{kTwoLineFrame});
    QVERIFY(shop.frames(kTwoLineMac).isEmpty());
}

void TstConfigurationDialog::globalFailureGoesOn()
{
    // Whichever checker comes first in the table, the other one is still written.
    Shop shop;
    QVERIFY(shop.ready);
    shop.answerWith(kTwoLineMac, {{"L", "", -1}});
    shop.answerWith(kModeCapableMac, {{"SNM", "C", -1}});
    shop.prepareGlobal();
    shop.dialog->cbZmien1->setChecked(false);
    shop.dialog->cbZmien3->setChecked(false);
    shop.dialog->mSubnet->setIPString(QStringLiteral("255.255.255.0"));

    QVERIFY(!shop.save());
    QVERIFY(!shop.stuck);
    QStringList trail{QStringLiteral("writer: Niewłaściwa nazwa/parametr funkcji."),
                      QStringLiteral("writer: Brak odpowiedzi ze sprawdzarki."), QStringLiteral("refresh")};
    if (shop.slotOf(kTwoLineMac) < shop.slotOf(kModeCapableMac))
        trail.swapItemsAt(0, 1);
    QCOMPARE(shop.trail, trail);
    QCOMPARE(shop.moduleReceived(kTwoLineMac), (Commands{"L", "L", "L"}));
    QCOMPARE(shop.moduleReceived(kModeCapableMac).last(), QByteArray("SNM255.255.255.0"));
    QCOMPARE(shop.checker(kModeCapableMac)->restartCount(), 0);
}

void TstConfigurationDialog::detectionButton_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<bool>("registryFails");
    QTest::addColumn<QString>("router");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("errors");

    const QString untouched = QStringLiteral("1.2.3.4");
    QTest::newRow("from the command line")
        << QStringList{QStringLiteral("192.168.1.5"), QStringLiteral("255.255.255.0")} << false
        << QStringLiteral("192.168.1.5") << QStringLiteral("255.255.255.0") << QStringList{} << QStringList{};
    QTest::newRow("refused address, then this computer")
        << QStringList{QStringLiteral("192.168.1.0"), QStringLiteral("255.255.255.0")} << false
        << QStringLiteral("10.20.30.40") << QStringLiteral("255.255.0.0")
        << QStringList{QStringLiteral("IP komputera (192.168.1.0) poza zakresem")} << QStringList{};
    QTest::newRow("registry read fails: nothing written")
        << QStringList{} << true << untouched << untouched << QStringList{}
        << QStringList{QStringLiteral("Nieprawidłowy typ danych wartości 'SubnetMask' w rejestrze")};
}

void TstConfigurationDialog::detectionButton()
{
    QFETCH(QStringList, parameters);
    QFETCH(bool, registryFails);
    RecordingReporter reporter;
    Engine engine(reporter);
    QWidget mainWindow;
    TForm2 dialog(engine, MainWindowAccess{[] {}, [] { return 0; }, &mainWindow, {}, {}}, &mainWindow);
    dialog.CommandLineParameters = parameters;
    dialog.systemSettings = [registryFails] {
        auto system = std::make_unique<platform::MemorySystemSettings>();
        system->setVersion({platform::kPlatformNt, 5, 1});
        system->setHostAddress("", std::string("10.20.30.40"));
        const std::string key = std::string(platform::kNtInterfacesKey) + "{A}";
        system->setMultiText(key, "IPAddress", {"10.20.30.40"});
        if (registryFails)
            system->setText(key, "SubnetMask", "255.255.0.0");
        else
            system->setMultiText(key, "SubnetMask", {"255.255.0.0"});
        return std::unique_ptr<platform::SystemSettings>(std::move(system));
    };
    for (TRIPEdit* field : {dialog.mRIP, dialog.mIPSerw, dialog.mSubnet})
        field->setIPString(QStringLiteral("1.2.3.4"));
    QVERIFY(showActive(dialog));
    // The detection's boxes are the dialog's own, over it.
    BoxCloser boxes;
    boxes.keepGoing = true;
    boxes.arm();
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QTEST(dialog.mRIP->IPString(), "router");
    QTEST(dialog.mIPSerw->IPString(), "router");
    QTEST(dialog.mSubnet->IPString(), "mask");
    QTEST(boxes.informed, "messages");
    QTEST(boxes.errors, "errors");
    QVERIFY(!boxes.seen || boxes.parent == &dialog);
    QVERIFY(reporter.messages.isEmpty() && reporter.errors.isEmpty());
}

void TstConfigurationDialog::newModulePassword_data()
{
    QTest::addColumn<QString>("mac"); // the checker configured alone; none for every checker
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("repeated");  // in "Powtórz hasło"
    QTest::addColumn<QString>("refusal");   // the box that keeps the dialog open; none when it saves
    QTest::addColumn<QStringList>("given"); // the MACs whose profile carries the typed password

    const QString characters = QStringLiteral("Hasło modułu może zawierać tylko litery bez polskich znaków, "
                                              "cyfry i znaki drukowalne ASCII, bez \"/\".");
    const QString differ = QStringLiteral("Hasła w polach „Nowe hasło modułu” i „Powtórz hasło” różnią się. "
                                          "Wpisz to samo hasło w obu polach.");
    QTest::newRow("one checker") << kTwoLineMac << "Ab3$ x.Z"
                                 << "Ab3$ x.Z" << QString() << QStringList{kTwoLineMac};
    QTest::newRow("one checker, empty keeps its own") << kTwoLineMac << ""
                                                      << "" << QString() << QStringList{};
    // With no address ticked, the password alone is something to write.
    QTest::newRow("every checker, the password alone")
        << QString() << "nowe1"
        << "nowe1" << QString() << QStringList{kTwoLineMac, kModeCapableMac};
    QTest::newRow("a Polish letter") << kTwoLineMac << "hasło"
                                     << "hasło" << characters << QStringList{};
    QTest::newRow("a slash, every checker") << QString() << "a/b"
                                            << "a/b" << characters << QStringList{};
    // A typo would lock the module out: nothing goes out.
    QTest::newRow("a mistyped repeat") << kTwoLineMac << "nowe1"
                                       << "nowe2" << differ << QStringList{};
    QTest::newRow("a mistyped repeat, every checker") << QString() << "nowe1"
                                                      << "" << differ << QStringList{};
}

// A new password typed in either mode goes into each saved module's profile;
// the list read afterwards logs in with it. One a module could not carry is
// refused before anything is sent.
void TstConfigurationDialog::newModulePassword()
{
    QFETCH(QString, mac);
    QFETCH(QString, typed);
    QFETCH(QString, repeated);
    QFETCH(QString, refusal);
    QFETCH(QStringList, given);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    if (mac.isEmpty()) {
        shop.prepareGlobal();
        for (QCheckBox* box : {d.cbZmien1, d.cbZmien2, d.cbZmien3})
            box->setChecked(false);
    } else {
        shop.prepareSingle(mac);
    }
    QVERIFY(d.eNoweHaslo->text().isEmpty() && d.ePowtorzHaslo->text().isEmpty());
    d.eNoweHaslo->setText(typed);
    d.ePowtorzHaslo->setText(repeated);

    const bool stillOpen = shop.save();
    QVERIFY(!shop.stuck);
    QVERIFY(d.ePowtorzHaslo->text().isEmpty());
    if (refusal.isEmpty() || !stillOpen)
        QVERIFY(d.eNoweHaslo->text().isEmpty());
    if (!refusal.isEmpty()) {
        QVERIFY(stillOpen);
        QCOMPARE(shop.trail, QStringList{QStringLiteral("box: ") + refusal});
        QVERIFY(shop.lan.log().isEmpty());
        QVERIFY(!shop.engine->HasModulePassword());
        return;
    }
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
    for (const QString& each : {kTwoLineMac, kModeCapableMac}) {
        const Commands received = shop.moduleReceived(each);
        if (!mac.isEmpty() && each != mac) {
            QVERIFY(received.isEmpty());
            continue;
        }
        // Written where the fixed profile writes the password: the module's own, or the new one.
        const QByteArray password = given.contains(each) ? typed.toLatin1() : QByteArray();
        QVERIFY2(received.contains("SPW" + password), received.join(' ').constData());
        QTRY_COMPARE(shop.checker(each)->restartCount(), 1);
        QCOMPARE(shop.checker(each)->setting("PW"), password);
    }
    QCOMPARE(shop.engine->HasModulePassword(), !given.isEmpty());
    if (!given.isEmpty()) {
        // The next login to a module given the password succeeds with it.
        QCOMPARE(shop.engine->LogIn(shop.checker(given.first())->ip(), 3), 0);
        QCOMPARE(shop.engine->PasswordInUse(shop.checker(given.first())->ip()), typed);
    }
}

QTEST_MAIN(TstConfigurationDialog)
// A value the refresh left unread is asked for as the dialog opens; one the
// module will not give is shown empty, not as 255.255.255.255, and a save
// that changes only the mode or the password keeps it as the module has it.
void TstConfigurationDialog::showsOnlyWhatItRead()
{
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    const int slot = shop.slotOf(kModeCapableMac);
    shop.engine->Devices[slot].RouterIP.clear();
    shop.engine->Devices[slot].ServerIP.clear();
    // The server is read as it opens; the router the module will not give.
    shop.answerWith(kModeCapableMac, {{"GGI", "F", -1}});
    const QByteArray routerBefore = shop.checker(kModeCapableMac)->setting("GI");
    shop.prepareSingle(kModeCapableMac);
    QVERIFY(d.mRIP->isBlank());
    QCOMPARE(d.mIPSerw->IPString(), QString::fromLatin1(shop.checker(kModeCapableMac)->setting("DI")));
    d.setRgTrybItemIndex(0);

    QVERIFY(!shop.save());
    QCOMPARE(shop.trail, QStringList{QStringLiteral("refresh")});
    QTRY_COMPARE(shop.checker(kModeCapableMac)->restartCount(), 1);
    QVERIFY(!addressCommands(shop.moduleReceived(kModeCapableMac)).join(' ').contains("SGI"));
    QCOMPARE(shop.checker(kModeCapableMac)->setting("GI"), routerBefore);
    QVERIFY(shop.checker(kModeCapableMac)->threeLineMode());
}

void TstConfigurationDialog::cancelAndEscapeAfterASave_data()
{
    QTest::addColumn<bool>("single"); // the opening after the save: one checker, or every one
    QTest::addColumn<bool>("escape"); // closed with Esc, else with "Cofnij"
    QTest::newRow("for all, Cofnij") << false << false;
    QTest::newRow("for all, Esc") << false << true;
    QTest::newRow("one checker, Esc") << true << true;
}

// Every opening after a save offers the way out: "Cofnij" is there and Esc
// closes the dialog, sending nothing.
void TstConfigurationDialog::cancelAndEscapeAfterASave()
{
    QFETCH(bool, single);
    QFETCH(bool, escape);
    Shop shop;
    QVERIFY(shop.ready);
    TForm2& d = *shop.dialog;
    shop.prepareSingle(kTwoLineMac);
    QVERIFY(!shop.save());
    QTRY_COMPARE(shop.checker(kTwoLineMac)->restartCount(), 1);
    if (single)
        shop.prepareSingle(kModeCapableMac);
    else
        shop.prepareGlobal();
    shop.lan.clearLog();
    shop.trail.clear();
    bool cancelShown = false;
    const bool stillOpen = shop.exec([&] {
        cancelShown = d.Button2->isVisible();
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(d.Button2, Qt::LeftButton);
    });
    QVERIFY(cancelShown);
    QVERIFY(!stillOpen);
    QVERIFY(shop.trail.isEmpty());
    QVERIFY(shop.lan.log().isEmpty());
}

#include "tst_configurationdialog.moc"
