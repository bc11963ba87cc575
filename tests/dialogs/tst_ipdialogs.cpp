// The two dialogs that give checkers new addresses, driven as a technician
// would, offscreen, against a simulated shop on loopback: what they refuse,
// the assignments they broadcast, how a failure stops them, and that the main
// window's list is refreshed after a change and only then.
//
// Every checker of the simulated shop lives on a loopback address, and the
// dialogs rightly refuse to give a checker a 127.x address. So the dialogs are
// driven with acceptable addresses: the assignment datagrams and the address
// the simulated checker takes are checked, and since such an address cannot be
// bound on this machine the moved checker falls silent and leaves the list.
// That it then answers from wherever it was sent is shown by bringing it back
// onto loopback with the same assignment by MAC, which reaches a checker
// whatever its address. Since the moved checker falls silent, the dialogs tell
// the technician after their refresh that it does not answer at its new address.
// Most such addresses lie outside this computer's networks, so the dialogs ask
// first whether to go on; the tests answer "Tak" unless the question is what
// they are about.
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "controls/AddressEdit.h"
#include "dialogs/ChangeIpDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "dialogs/NumberingPreview.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTreeWidget>

using sim::AnswerRule;
using sim::LogEntry;

namespace {
enum class Which { ChangeIp, NumberAll };
enum class Cancel { Button, Escape, WindowFrame };
} // namespace
Q_DECLARE_METATYPE(Which)
Q_DECLARE_METATYPE(Cancel)

namespace {
const QString kBadCheckerIp = QStringLiteral("Bad price checker's IP");
const QString kBadStartingIp = QStringLiteral("Błędny początkowy adres IP");

sim::CheckerConfig withRules(sim::CheckerConfig c, QList<AnswerRule> rules)
{
    c.faults.answerRules = std::move(rules);
    return c;
}

// Rules apply to every datagram a checker hears, broadcasts for others
// included, so a rule about assignments names the checker's own MAC.
AnswerRule onAssignment(const sim::CheckerConfig& c, const QByteArray& answer, int times)
{
    return {"A" + c.mac.toLatin1(), answer, times};
}

// This computer's address on the shop's cable, beside loopback, in a network
// of 128 addresses; its default gateway; and the server (elsewhere) and the
// router that the checkers of some tests name.
const QString kThisComputer = QStringLiteral("192.168.77.9");
const QString kThisComputersNetwork = kThisComputer + QStringLiteral("/255.255.255.128");
const QString kGateway = QStringLiteral("192.168.77.1");
const QString kServer = QStringLiteral("10.9.9.100");
const QString kRouter = QStringLiteral("192.168.77.126");

sim::CheckerConfig namingServerAndRouter(int lastOctet)
{
    sim::CheckerConfig c = checkerAt(lastOctet);
    c.settings = {{"DI", kServer.toLatin1()}, {"GI", kRouter.toLatin1()}};
    return c;
}

// What the list of a numbering's new addresses says around it, with the
// addresses it passes over and why, where there are any.
QString preview(const QString& passedOver = {})
{
    return QStringLiteral("Sprawdzarki otrzymają nowe adresy IP w tej kolejności:\n") +
           (passedOver.isEmpty() ? QString()
                                 : QStringLiteral("Pominięte adresy, zajęte: %1.\n").arg(passedOver)) +
           QStringLiteral("Czy nadać te adresy?");
}

QString leaving(const QString& ip)
{
    return QStringLiteral("Adres %1 leży poza sieciami tego komputera: sprawdzarka o tym adresie zniknie z "
                          "jego sieci i z listy sprawdzarek.\nCzy mimo to nadać ten adres?")
        .arg(ip);
}

QString notAnswering(const QString& mac, const QString& ip)
{
    return QStringLiteral("Sprawdzarka %1 nie odpowiada pod nowym adresem %2.").arg(mac, ip);
}

QByteArray assignment(const QString& mac, const QString& ip)
{
    return "A" + mac.toLatin1() + "//" + ip.toLatin1();
}

// Types the four parts into the four fields as they stand, without the
// normalisation that setIPString applies.
void typeAddress(TRIPEdit* edit, const QString& text)
{
    const QStringList parts = text.split(u'.');
    for (int n = 1; n <= 4; ++n)
        edit->field(n)->setText(parts.value(n - 1));
}

// A shop whose list has been filled by one refresh, a stand-in for the main
// window, and the main window's refresh, which runs the real discovery cycle.
struct Shop : LanFixture {
    QWidget mainWindow;
    QDialog* dialog = nullptr;
    int refreshes = 0;
    bool dialogShownDuringRefresh = false;
    qint64 quietBeforeRefreshNs = -1;
    QElapsedTimer sinceLastEvent;
    QTimer ticker;

    explicit Shop(const QList<sim::CheckerConfig>& checkers, int replyTimeoutMs = 150)
        : LanFixture(checkers, replyTimeoutMs)
    {
        EngineSettings settings = engine->settings();
        settings.thisComputersAddresses = QStringList{QStringLiteral("127.0.0.1"), kThisComputer};
        settings.thisComputersNetworks =
            QStringList{QStringLiteral("127.0.0.1/255.0.0.0"), kThisComputersNetwork};
        settings.thisComputersGateways = QStringList{kGateway};
        engine = std::make_unique<Engine>(reporter, settings);
        engine->RunDiscoveryCycle();
        // The acknowledgements of the type answers are still on their way.
        if (!QTest::qWaitFor([this] { return acknowledgementsInFlight() == 0; }))
            qWarning("a type answer was never acknowledged; its acknowledgement may still reach the log");
        lan.clearLog();
        reporter.events.clear();
        // Ticks while the event loop runs; the gap before a refresh shows how
        // long nothing was processed.
        sinceLastEvent.start();
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { sinceLastEvent.restart(); });
        ticker.start();
    }

    qsizetype acknowledgementsInFlight() const
    {
        qsizetype typeAnswers = 0;
        qsizetype acknowledgements = 0;
        for (const LogEntry& e : lan.log()) {
            if (e.channel != LogEntry::Channel::Checker)
                continue;
            if (e.direction == LogEntry::Direction::Sent)
                ++typeAnswers;
            else if (e.payload.size() == 4 && e.payload[2] == '\x06')
                ++acknowledgements;
        }
        return typeAnswers - acknowledgements;
    }

    MainWindowAccess access()
    {
        MainWindowAccess a;
        a.refresh = [this] {
            quietBeforeRefreshNs = sinceLastEvent.nsecsElapsed();
            ++refreshes;
            dialogShownDuringRefresh = dialog && dialog->isVisible();
            engine->RunDiscoveryCycle();
        };
        a.selectedSlot = [] { return 1; };
        a.window = &mainWindow;
        return a;
    }

    // The dialog as the main window prepares it before showing it.
    std::unique_ptr<AddressDialog> open(Which which, int slot = 1)
    {
        std::unique_ptr<AddressDialog> d;
        if (which == Which::ChangeIp) {
            auto form3 = std::make_unique<TForm3>(*engine, access());
            form3->fillFor(engine->Devices[slot].IP, engine->Devices[slot].MAC);
            d = std::move(form3);
        } else {
            d = std::make_unique<TForm5>(*engine, access());
        }
        dialog = d.get();
        d->open();
        return d;
    }

    QList<QByteArray> assignmentsSent() const
    {
        QList<QByteArray> sent;
        for (const LogEntry& e : lan.log()) {
            if (e.direction == LogEntry::Direction::Received && e.channel == LogEntry::Channel::Module &&
                e.payload.startsWith('A'))
                sent << e.payload;
        }
        return sent;
    }
    bool everyAssignmentBroadcast() const
    {
        return std::all_of(lan.log().begin(), lan.log().end(), [](const LogEntry& e) {
            return e.direction != LogEntry::Direction::Received || !e.payload.startsWith('A') || e.broadcast;
        });
    }
    QStringList listed() const
    {
        QStringList ips;
        for (const DeviceRow& row : reporter.rows)
            ips << row.ip;
        return ips;
    }
    QString addressOf(const sim::CheckerConfig& c) const { return lan.checkerByMac(c.mac)->ip(); }
};

TRIPEdit* addressField(AddressDialog& dialog)
{
    if (auto* form3 = qobject_cast<TForm3*>(&dialog))
        return form3->reIP;
    return static_cast<TForm5&>(dialog).IPPoczatkowe;
}

// Nothing sent and nothing refreshed: the dialog is open, back in the address, to be corrected.
void leftToBeCorrected(const Shop& shop, AddressDialog& dialog)
{
    QVERIFY(shop.lan.log().isEmpty());
    QCOMPARE(shop.refreshes, 0);
    QVERIFY(dialog.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&dialog));
    QTRY_VERIFY(addressField(dialog)->field(1)->hasFocus());
}
} // namespace

class TstIpDialogs : public QObject {
    Q_OBJECT
private slots:
    void runTimeTexts();
    void everyTextIsWhole();
    void tabOrderAsAScreenReaderHearsIt_data();
    void tabOrderAsAScreenReaderHearsIt();
    void enterSavesFromTheAddressField_data();
    void enterSavesFromTheAddressField();
    void refusedAddressSendsNothing_data();
    void refusedAddressSendsNothing();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
    void leavingThisComputersNetworksAsksFirst_data();
    void leavingThisComputersNetworksAsksFirst();

    void changeIpAssignment_data();
    void changeIpAssignment();
    void changeIpTypedWithItsDots();
    void changeIpBlocksBeforeTheRefresh();
    void movedCheckerAnswersFromItsNewAddress();

    void numberAllWalksTheTable_data();
    void numberAllWalksTheTable();
    void numberAllShowsWhatItWillDoFirst_data();
    void numberAllShowsWhatItWillDoFirst();
    void numberAllStopsAtTheFirstFailure();
    void numberAllWithAnEmptyTable();
    void numberAllNeverNumbersTheLastSlot();
    void numberAllKeepsTheStartingAddress();
};

void TstIpDialogs::runTimeTexts()
{
    Shop shop({});
    TForm3 form3(*shop.engine, shop.access());
    QCOMPARE(form3.objectName(), QStringLiteral("Form3"));
    QCOMPARE(form3.windowTitle(), QStringLiteral("Zmiana numeru IP"));
    QCOMPARE(form3.bCofnij->text(), QStringLiteral("Cofnij"));
    QCOMPARE(form3.bZapisz->text(), QStringLiteral("Zapisz"));
    QVERIFY(form3.bZapisz->isDefault());
    QCOMPARE(form3.reIP->objectName(), QStringLiteral("reIP"));
    form3.fillFor(QStringLiteral("127.0.0.2"), QStringLiteral("0.36.119.40.17.2"));
    form3.show();
    // Which checker is being changed shows above its address, to the eye and to a screen reader.
    QVERIFY(form3.Label2->isVisible());
    QCOMPARE(form3.Label2->text(), QStringLiteral("MAC: 0.36.119.40.17.2"));
    QVERIFY(form3.Label2->geometry().bottom() < form3.reIP->y());
    QAccessibleInterface* mac = QAccessible::queryAccessibleInterface(form3.Label2);
    QCOMPARE(mac->role(), QAccessible::StaticText);
    QCOMPARE(mac->text(QAccessible::Name), form3.Label2->text());

    TForm5 form5(*shop.engine, shop.access());
    QCOMPARE(form5.objectName(), QStringLiteral("Form5"));
    QCOMPARE(form5.windowTitle(), QStringLiteral("Ustawienia IP wszystkim sprawdzarkom"));
    QCOMPARE(form5.Label1->text(), QStringLiteral("Początkowy numer IP:"));
    QCOMPARE(form5.bCofnij->text(), QStringLiteral("Cofnij"));
    QCOMPARE(form5.bZapisz->text(), QStringLiteral("Zapisz"));
    QVERIFY(form5.bZapisz->isDefault());
    QCOMPARE(form5.IPPoczatkowe->objectName(), QStringLiteral("IPPoczatkowe"));
    QCOMPARE(form5.IPPoczatkowe->IPString(), QStringLiteral("0.0.0.0"));
}

void TstIpDialogs::everyTextIsWhole()
{
    Shop shop({});
    TForm3 form3(*shop.engine, shop.access());
    form3.fillFor(QStringLiteral("192.168.1.20"), QStringLiteral("0.36.119.10.10.20"));
    TForm5 form5(*shop.engine, shop.access());
    // A numbering of a shop of thirty, from checkers where the factory and earlier jobs left them.
    config::PlannedNumbering thirty;
    for (int n = 1; n <= 30; ++n)
        thirty.changes << config::AddressChange{QStringLiteral("0.36.119.10.10.%1").arg(n + 19),
                                                QStringLiteral("192.168.%1.%2").arg(n % 3).arg(200 + n),
                                                QStringLiteral("192.168.1.%1").arg(n + 19)};
    NumberingPreview preview(thirty, nullptr);
    for (QDialog* dialog :
         {static_cast<QDialog*>(&form3), static_cast<QDialog*>(&form5), static_cast<QDialog*>(&preview)}) {
        dialog->show();
        const QList<QWidget*> texts = dialog->findChildren<QWidget*>();
        for (QWidget* w : texts) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)))
                continue;
            if (w->parentWidget() != dialog)
                continue; // the dots inside the address control
            QVERIFY2(dialog->rect().contains(w->geometry()), qPrintable(w->objectName()));
            QVERIFY2(w->width() >= w->sizeHint().width() || qobject_cast<QPushButton*>(w),
                     qPrintable(w->objectName()));
            const QFontMetrics metrics(w->font());
            const QString text = qobject_cast<QLabel*>(w) ? static_cast<QLabel*>(w)->text()
                                                          : static_cast<QPushButton*>(w)->text();
            const int margin = qobject_cast<QPushButton*>(w) ? 8 : 0;
            QVERIFY2(metrics.horizontalAdvance(text) + margin <= w->width(), qPrintable(w->objectName()));
            QVERIFY2(metrics.height() <= w->height(), qPrintable(w->objectName()));
        }
    }
    // The plan of the shop whole: every column, and every row of it without scrolling.
    QTreeWidget* plan = preview.list();
    QVERIFY(!plan->horizontalScrollBar()->isVisible());
    QVERIFY(plan->header()->length() <= plan->viewport()->width());
    QCOMPARE(plan->topLevelItemCount(), 30);
    QVERIFY(plan->viewport()->height() >= 24 * plan->visualItemRect(plan->topLevelItem(0)).height());
    for (QPushButton* button : preview.findChildren<QPushButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    // Pictures for the documentation on request, at the scaling the run was given.
    const QString pictures = qEnvironmentVariable("CHECKERCONF_PICTURES");
    if (!pictures.isEmpty()) {
        for (const auto& [dialog, name] :
             {std::pair<QDialog*, const char*>{&form3, "change-ip-dialog"},
              std::pair<QDialog*, const char*>{&form5, "number-all-dialog"},
              std::pair<QDialog*, const char*>{&preview, "number-all-preview"}}) {
            const QPixmap picture = dialog->grab();
            const int percent = qRound(picture.devicePixelRatio() * 100);
            QVERIFY(picture.save(QStringLiteral("%1/%2-%3.png").arg(pictures, name).arg(percent)));
        }
    }
}

void TstIpDialogs::tabOrderAsAScreenReaderHearsIt_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("fieldName");

    QTest::newRow("change IP") << Which::ChangeIp << "Nowy numer IP";
    // Named after the label beside it, without the label's colon.
    QTest::newRow("number all") << Which::NumberAll << "Początkowy numer IP";
}

// The address first, then "Cofnij" and "Zapisz", each announced by name.
void TstIpDialogs::tabOrderAsAScreenReaderHearsIt()
{
    QFETCH(Which, which);
    QFETCH(QString, fieldName);

    Shop shop({checkerAt(2)});
    auto dialog = shop.open(which);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    TRIPEdit* field = addressField(*dialog);
    QTRY_VERIFY(field->field(1)->hasFocus());

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.get());
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), dialog->windowTitle());
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), fieldName);
    QStringList expected;
    for (int n = 1; n <= 4; ++n)
        expected << QStringLiteral("%1, oktet %2").arg(fieldName).arg(n);
    expected << QStringLiteral("Cofnij") << QStringLiteral("Zapisz");
    QCOMPARE(tabWalk(), expected);
    if (auto* form5 = qobject_cast<TForm5*>(dialog.get()))
        QCOMPARE(form5->Label1->buddy(), static_cast<QWidget*>(form5->IPPoczatkowe->field(1)));
}

void TstIpDialogs::enterSavesFromTheAddressField_data()
{
    QTest::addColumn<Which>("which");
    QTest::newRow("change IP") << Which::ChangeIp;
    QTest::newRow("number all") << Which::NumberAll;
}

void TstIpDialogs::enterSavesFromTheAddressField()
{
    QFETCH(Which, which);
    const sim::CheckerConfig c = checkerAt(2);
    Shop shop({c});
    auto dialog = shop.open(which);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    TRIPEdit* field = addressField(*dialog);
    QTRY_VERIFY(field->field(1)->hasFocus());
    QCOMPARE(field->field(1)->selectedText(), field->field(1)->text());
    // Typing replaces the selected first part; the rest is already there.
    QTest::keyClicks(field->field(1), QStringLiteral("10"));
    QCOMPARE(field->field(1)->text(), QStringLiteral("10"));
    typeAddress(field, QStringLiteral("10.20.30.40"));
    BoxCloser box;
    box.arm();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(box.text, notAnswering(c.mac, QStringLiteral("10.20.30.40")));
    QCOMPARE(shop.assignmentsSent(), QList<QByteArray>{assignment(c.mac, QStringLiteral("10.20.30.40"))});
    QCOMPARE(shop.refreshes, 1);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
}

void TstIpDialogs::refusedAddressSendsNothing_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("typed"); // empty: as the dialog opens
    QTest::addColumn<QString>("message");
    QTest::newRow("change IP: loopback") << Which::ChangeIp << "127.0.0.1" << kBadCheckerIp;
    QTest::newRow("change IP: subnet broadcast") << Which::ChangeIp << "192.168.1.255" << kBadCheckerIp;
    QTest::newRow("change IP: empty part") << Which::ChangeIp << "10..1.1" << kBadCheckerIp;
    QTest::newRow("change IP: this computer's address")
        << Which::ChangeIp << kThisComputer << "Adres 192.168.77.9 jest adresem tego komputera.";
    QTest::newRow("change IP: this computer's address, octal")
        << Which::ChangeIp << "192.168.77.011"
        << "Adres 192.168.77.011 jest adresem tego komputera.";
    QTest::newRow("change IP: this computer's gateway")
        << Which::ChangeIp << kGateway << "Adres 192.168.77.1 jest adresem bramy domyślnej tego komputera.";
    QTest::newRow("change IP: the router a checker names")
        << Which::ChangeIp << kRouter << "Adres 192.168.77.126 jest adresem routera sieci.";
    // Refused at once, not asked about first, though outside this computer's networks.
    QTest::newRow("change IP: the server a checker names")
        << Which::ChangeIp << kServer << "Adres 10.9.9.100 jest adresem serwera sprawdzarek.";
    QTest::newRow("number all: first opening") << Which::NumberAll << "" << kBadStartingIp;
    QTest::newRow("number all: network address") << Which::NumberAll << "192.168.1.0" << kBadStartingIp;
}

void TstIpDialogs::refusedAddressSendsNothing()
{
    QFETCH(Which, which);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Shop shop({namingServerAndRouter(2)});
    auto dialog = shop.open(which);
    if (!typed.isEmpty())
        typeAddress(addressField(*dialog), typed);
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);
    QVERIFY(box.seen);
    QCOMPARE(box.text, message);
    QCOMPARE(box.questions, QStringList());
    QCOMPARE(box.parent.data(), static_cast<QWidget*>(dialog.get()));
    leftToBeCorrected(shop, *dialog);
}

void TstIpDialogs::cancelSendsNothing_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<Cancel>("how");
    QTest::newRow("change IP: Cofnij") << Which::ChangeIp << Cancel::Button;
    QTest::newRow("change IP: Esc") << Which::ChangeIp << Cancel::Escape;
    QTest::newRow("change IP: window frame") << Which::ChangeIp << Cancel::WindowFrame;
    QTest::newRow("number all: Cofnij") << Which::NumberAll << Cancel::Button;
    QTest::newRow("number all: Esc") << Which::NumberAll << Cancel::Escape;
}

void TstIpDialogs::cancelSendsNothing()
{
    QFETCH(Which, which);
    QFETCH(Cancel, how);
    Shop shop({checkerAt(2)});
    // The change-IP dialog's Cofnij brings back a main window that is hidden or
    // disabled; the numbering dialog's repaints it.
    shop.mainWindow.resize(200, 100);
    shop.mainWindow.setVisible(which == Which::NumberAll);
    shop.mainWindow.setEnabled(false);
    int paints = 0;
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* p) : paints(p) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter(&paints);
    shop.mainWindow.installEventFilter(&counter);
    if (which == Which::NumberAll)
        QTRY_VERIFY(paints > 0);

    auto dialog = shop.open(which);
    typeAddress(addressField(*dialog), QStringLiteral("10.20.30.40"));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    paints = 0;
    switch (how) {
    case Cancel::Button:
        QTest::mouseClick(dialog->bCofnij, Qt::LeftButton);
        break;
    case Cancel::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case Cancel::WindowFrame:
        dialog->close();
        break;
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(shop.lan.log().isEmpty());
    QCOMPARE(shop.refreshes, 0);
    if (which == Which::ChangeIp) {
        const bool byButton = how != Cancel::WindowFrame;
        QCOMPARE(shop.mainWindow.isVisible(), byButton);
        QCOMPARE(shop.mainWindow.isEnabled(), byButton);
    } else {
        QVERIFY(paints > 0);
    }
}

void TstIpDialogs::leavingThisComputersNetworksAsksFirst_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<bool>("yes");
    QTest::newRow("change IP: Nie") << Which::ChangeIp << false;
    QTest::newRow("change IP: Tak") << Which::ChangeIp << true;
    QTest::newRow("number all: Nie") << Which::NumberAll << false;
    QTest::newRow("number all: Tak") << Which::NumberAll << true;
}

// An address outside every network of this computer takes the checker out of
// its reach: the dialog asks first. "Nie", Enter's answer, sends nothing and
// leaves the address to be corrected; "Tak" gives it.
void TstIpDialogs::leavingThisComputersNetworksAsksFirst()
{
    QFETCH(Which, which);
    QFETCH(bool, yes);
    const sim::CheckerConfig c = checkerAt(2);
    Shop shop({c});
    auto dialog = shop.open(which);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    const QString ip = QStringLiteral("10.20.30.40");
    typeAddress(addressField(*dialog), ip);

    QString question;
    QPointer<QWidget> owner;
    BoxCloser afterwards; // what follows a "Tak"
    QTimer firstBox;
    firstBox.setInterval(5);
    QObject::connect(&firstBox, &QTimer::timeout, &firstBox, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || QApplication::activeWindow() != box)
            return;
        firstBox.stop();
        question = box->text();
        owner = box->parentWidget();
        afterwards.arm();
        if (QAbstractButton* tak = buttonTitled(box, QStringLiteral("Tak")); tak && yes)
            tak->click();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    firstBox.start();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);

    QCOMPARE(question, leaving(ip));
    QCOMPARE(owner.data(), static_cast<QWidget*>(dialog.get()));
    if (yes) {
        QCOMPARE(shop.assignmentsSent(), QList<QByteArray>{assignment(c.mac, ip)});
        QCOMPARE(afterwards.text, notAnswering(c.mac, ip));
        QCOMPARE(shop.refreshes, 1);
        QVERIFY(!dialog->isVisible());
        return;
    }
    leftToBeCorrected(shop, *dialog);
    QCOMPARE(addressField(*dialog)->IPString(), ip);
}

void TstIpDialogs::changeIpAssignment_data()
{
    QTest::addColumn<QList<AnswerRule>>("rules");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("message"); // empty: success
    QTest::addColumn<bool>("moved");

    const sim::CheckerConfig c = checkerAt(2);
    const QString ip = QStringLiteral("10.20.30.40");
    // A checker answers its assignment from the new address, which cannot be
    // bound here: it falls silent once it has taken the address.
    QTest::newRow("taken, then silent") << QList<AnswerRule>{} << ip << 1 << QString() << true;
    QTest::newRow("answered twice before taken")
        << QList<AnswerRule>{onAssignment(c, "A", 2)} << ip << 3 << QString() << true;
    QTest::newRow("refused once, then taken")
        << QList<AnswerRule>{onAssignment(c, "C", 1)} << ip << 2 << QString() << true;
    QTest::newRow("answered every time: success")
        << QList<AnswerRule>{onAssignment(c, "A", -1)} << ip << 5 << QString() << false;
    QTest::newRow("refused every time")
        << QList<AnswerRule>{onAssignment(c, "C", -1)} << ip << 5 << tibbo::ErrorText(1) << false;
    QTest::newRow("internal error every time")
        << QList<AnswerRule>{onAssignment(c, "F", -1)} << ip << 5 << tibbo::ErrorText(2) << false;
    QTest::newRow("denied every time") << QList<AnswerRule>{onAssignment(c, "D", -1)} << ip << 5
                                       << QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.") << false;
    // The platform's parser reads "010" as eight and accepts the address; it
    // goes out as the technician sees it, for the module reads it as ten.
    QTest::newRow("sent as typed, leading zeros and all")
        << QList<AnswerRule>{} << QStringLiteral("010.020.030.040") << 1 << QString() << true;
}

void TstIpDialogs::changeIpAssignment()
{
    QFETCH(QList<AnswerRule>, rules);
    QFETCH(QString, typed);
    QFETCH(int, sent);
    QFETCH(QString, message);
    QFETCH(bool, moved);
    const sim::CheckerConfig c = withRules(checkerAt(2), rules);
    const sim::CheckerConfig other = checkerAt(3);
    Shop shop({c, other}, 60);
    const int slot = shop.engine->Devices[1].MAC == c.mac ? 1 : 2;
    auto dialog = shop.open(Which::ChangeIp, slot);
    QCOMPARE(static_cast<TForm3&>(*dialog).reIP->IPString(), QStringLiteral("127.0.0.2"));
    typeAddress(addressField(*dialog), typed);
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);

    QCOMPARE(shop.assignmentsSent(), QList<QByteArray>(sent, assignment(c.mac, typed)));
    QVERIFY(shop.everyAssignmentBroadcast());
    QCOMPARE(shop.addressOf(c), moved ? typed : c.ip);
    QCOMPARE(shop.addressOf(other), other.ip);
    if (message.isEmpty()) {
        // The refresh does not find it there: moved off loopback, or never moved.
        QVERIFY(box.seen);
        QCOMPARE(box.text, notAnswering(c.mac, typed));
        QCOMPARE(box.parent.data(), static_cast<QWidget*>(dialog.get()));
        QCOMPARE(shop.refreshes, 1);
        QVERIFY(shop.dialogShownDuringRefresh);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(shop.listed().contains(c.ip), !moved);
        QVERIFY(shop.listed().contains(other.ip));
    } else {
        QVERIFY(box.seen);
        QCOMPARE(box.text, message);
        QCOMPARE(box.parent.data(), static_cast<QWidget*>(dialog.get()));
        QCOMPARE(shop.refreshes, 0);
        QVERIFY(dialog->isVisible());
    }
}

// Key by key, as a technician types an address, into the fields where the
// dialog puts the focus; the control moves it from field to field.
void TstIpDialogs::changeIpTypedWithItsDots()
{
    const sim::CheckerConfig c = checkerAt(2);
    Shop shop({c});
    auto dialog = shop.open(Which::ChangeIp);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    TRIPEdit* field = addressField(*dialog);
    QTRY_VERIFY(field->field(1)->hasFocus());
    const QString typed = QStringLiteral("192.168.77.60");
    for (const QChar key : typed)
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    QCOMPARE(field->IPString(), typed);
    QVERIFY(field->field(4)->hasFocus());

    // Moved off loopback, it does not answer there, and the technician is told so.
    BoxCloser box;
    box.arm();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(shop.assignmentsSent(), QList<QByteArray>{assignment(c.mac, typed)});
    QVERIFY(shop.everyAssignmentBroadcast());
    QCOMPARE(shop.addressOf(c), typed);
    QCOMPARE(shop.refreshes, 1);
    QVERIFY(box.seen);
    QCOMPARE(box.text, notAnswering(c.mac, typed));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TstIpDialogs::changeIpBlocksBeforeTheRefresh()
{
    const sim::CheckerConfig c = withRules(checkerAt(2), {onAssignment(checkerAt(2), "A", -1)});
    Shop shop({c});
    EngineSettings settings = shop.engine->settings();
    settings.assignSettleWaitMs = 60;
    shop.engine = std::make_unique<Engine>(shop.reporter, settings);
    shop.engine->RunDiscoveryCycle();
    auto dialog = shop.open(Which::ChangeIp);
    typeAddress(addressField(*dialog), QStringLiteral("10.20.30.40"));
    BoxCloser box;
    box.arm();
    // The buttons stay live while the assignment waits for its answers.
    bool buttonsLive = false;
    QObject::connect(&shop.lan, &sim::SimulatedLan::logged, dialog.get(),
                     [&] { buttonsLive = dialog->bZapisz->isEnabled() && dialog->bCofnij->isEnabled(); });
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);
    QCOMPARE(shop.refreshes, 1);
    QVERIFY(buttonsLive);
    // Nothing at all ran in the wait: not even the test's own ticking timer.
    QVERIFY2(shop.quietBeforeRefreshNs >= 59'000'000, qPrintable(QString::number(shop.quietBeforeRefreshNs)));
}

void TstIpDialogs::movedCheckerAnswersFromItsNewAddress()
{
    const sim::CheckerConfig c = checkerAt(2);
    Shop shop({c, checkerAt(3)});
    auto dialog = shop.open(Which::ChangeIp, 2);
    QCOMPARE(shop.engine->Devices[2].MAC, c.mac);
    typeAddress(addressField(*dialog), QStringLiteral("10.20.30.40"));
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);
    QCOMPARE(box.text, notAnswering(c.mac, QStringLiteral("10.20.30.40")));
    QCOMPARE(shop.addressOf(c), QStringLiteral("10.20.30.40"));
    QCOMPARE(shop.listed(), QStringList{QStringLiteral("127.0.0.3")});

    // Out of this computer's reach, but still reached by its MAC.
    shop.lan.clearLog();
    QCOMPARE(shop.engine->AssignIpByMac(QStringLiteral("127.0.0.9"), c.mac, 5), tibbo::kSuccess);
    shop.engine->RunDiscoveryCycle();
    QCOMPARE(shop.listed(), (QStringList{QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.3")}));
    const QList<LogEntry>& log = shop.lan.log();
    QVERIFY(std::any_of(log.begin(), log.end(), [&](const LogEntry& e) {
        return e.direction == LogEntry::Direction::Sent && e.checkerMac == c.mac &&
               e.local == QStringLiteral("127.0.0.9");
    }));
}

void TstIpDialogs::numberAllWalksTheTable_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("given");  // in table order
    QTest::addColumn<QString>("asked");      // the first address outside this computer's networks
    QTest::addColumn<QString>("passedOver"); // as the preview names them
    const QString net = QStringLiteral(" (adres sieci albo rozgłoszeniowy)");
    QTest::newRow("upwards in table order")
        << "10.1.1.5" << QStringList{"10.1.1.5", "10.1.1.6", "10.1.1.7", "10.1.1.8"} << "10.1.1.5"
        << "";
    // Past the subnet's broadcast and network addresses, which no checker can use.
    QTest::newRow("class C wraps past .255 and .0")
        << "192.168.1.253" << QStringList{"192.168.1.253", "192.168.1.254", "192.168.1.1", "192.168.1.2"}
        << "192.168.1.253"
        << "192.168.1.255" + net + ", 192.168.1.0" + net;
    QTest::newRow("class B passes only the all-ones host")
        << "172.16.255.254" << QStringList{"172.16.255.254", "172.16.255.0", "172.16.255.1", "172.16.255.2"}
        << "172.16.255.254"
        << "172.16.255.255" + net;
    QTest::newRow("class A passes only the all-zeros host")
        << "10.0.0.254" << QStringList{"10.0.0.254", "10.0.0.255", "10.0.0.1", "10.0.0.2"} << "10.0.0.254"
        << "10.0.0.0" + net;
    QTest::newRow("numbered as the platform formats it")
        << "010.1.1.7" << QStringList{"8.1.1.7", "8.1.1.8", "8.1.1.9", "8.1.1.10"} << "8.1.1.7"
        << "";
    // Past this computer's own address as well: a checker there would cut it off.
    QTest::newRow("passes over this computer's address")
        << "192.168.77.8" << QStringList{"192.168.77.8", "192.168.77.10", "192.168.77.11", "192.168.77.12"}
        << ""
        << "192.168.77.9 (ten komputer)";
    QTest::newRow("starts past this computer's address")
        << "192.168.77.9" << QStringList{"192.168.77.10", "192.168.77.11", "192.168.77.12", "192.168.77.13"}
        << ""
        << "192.168.77.9 (ten komputer)";
    // Past the hosts the checkers name, and this computer's gateway: taking one would cut them off.
    QTest::newRow("passes over the server the checkers name")
        << "10.9.9.99" << QStringList{"10.9.9.99", "10.9.9.101", "10.9.9.102", "10.9.9.103"} << "10.9.9.99"
        << "10.9.9.100 (serwer)";
    // Asked once, of the first address past the end of this computer's network.
    QTest::newRow("passes over the router the checkers name")
        << "192.168.77.125"
        << QStringList{"192.168.77.125", "192.168.77.127", "192.168.77.128", "192.168.77.129"}
        << "192.168.77.128"
        << "192.168.77.126 (router sprawdzarek 127.0.0.5, 127.0.0.4, 127.0.0.3, 127.0.0.2)";
    QTest::newRow("passes over this computer's gateway")
        << "192.168.77.254" << QStringList{"192.168.77.254", "192.168.77.2", "192.168.77.3", "192.168.77.4"}
        << "192.168.77.254"
        << "192.168.77.255" + net + ", 192.168.77.0" + net + ", 192.168.77.1 (brama tego komputera)";
}

void TstIpDialogs::numberAllWalksTheTable()
{
    QFETCH(QString, start);
    QFETCH(QStringList, given);
    QFETCH(QString, asked);
    QFETCH(QString, passedOver);
    const QList<sim::CheckerConfig> checkers{namingServerAndRouter(2), namingServerAndRouter(3),
                                             namingServerAndRouter(4), namingServerAndRouter(5)};
    Shop shop(checkers, 50);
    QStringList tableOrder;
    for (int slot = 1; slot <= 4; ++slot)
        tableOrder << shop.engine->Devices[slot].MAC;
    auto dialog = shop.open(Which::NumberAll);
    typeAddress(addressField(*dialog), start);
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);

    QList<QByteArray> expected;
    QStringList unanswered;
    for (int i = 0; i < 4; ++i) {
        expected << assignment(tableOrder[i], given[i]);
        unanswered << notAnswering(tableOrder[i], given[i]);
        QCOMPARE(shop.lan.checkerByMac(tableOrder[i])->ip(), given[i]);
    }
    QCOMPARE(box.questions, (asked.isEmpty() ? QStringList() : QStringList{leaving(asked)})
                                << preview(passedOver));
    QCOMPARE(box.text, unanswered.join(QLatin1Char('\n')));
    QCOMPARE(shop.assignmentsSent(), expected);
    QVERIFY(shop.everyAssignmentBroadcast());
    QCOMPARE(shop.refreshes, 1);
    QVERIFY(shop.dialogShownDuringRefresh);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(shop.listed().isEmpty()); // every checker left loopback
}

void TstIpDialogs::numberAllShowsWhatItWillDoFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Nie") << false;
    QTest::newRow("Tak") << true;
}

// Before the first assignment, the dialog lists each checker with its present
// and its new address, in the order they will be given. "Nie" (Esc) sends
// nothing and leaves the starting address to be corrected.
void TstIpDialogs::numberAllShowsWhatItWillDoFirst()
{
    QFETCH(bool, yes);
    Shop shop({namingServerAndRouter(2), namingServerAndRouter(3), namingServerAndRouter(4)});
    // Within this computer's network, passing over its own address.
    const QStringList given{"192.168.77.8", "192.168.77.10", "192.168.77.11"};
    QStringList planned;
    QList<QByteArray> assignments;
    for (int slot = 1; slot <= 3; ++slot) {
        const NumerIP& checker = shop.engine->Devices[slot];
        planned << QStringList{QString::number(slot), checker.MAC, checker.IP, given[slot - 1]}.join(u'|');
        assignments << assignment(checker.MAC, given[slot - 1]);
    }
    auto dialog = shop.open(Which::NumberAll);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(dialog.get()));
    typeAddress(addressField(*dialog), given.first());

    QStringList shown, columns;
    QString listName;
    QPointer<QWidget> owner;
    // The plan is read and answered; the box naming the checkers silent at their new addresses closed.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || QApplication::activeWindow() != modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
        auto* preview = qobject_cast<NumberingPreview*>(modal);
        if (!preview)
            return;
        QTreeWidget* list = preview->list();
        for (int column = 0; column < list->columnCount(); ++column)
            columns << list->headerItem()->text(column);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column)
                cells << list->topLevelItem(row)->text(column);
            shown << cells.join(u'|');
        }
        listName = QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name);
        owner = preview->parentWidget();
        if (yes)
            buttonTitled(preview, QStringLiteral("Tak"))->click();
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    poll.start();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);

    QCOMPARE(columns, (QStringList{"Lp.", "MAC", "Obecny adres IP", "Nowy adres IP"}));
    QCOMPARE(shown, planned);
    QCOMPARE(listName, QStringLiteral("Nowe adresy IP sprawdzarek"));
    QCOMPARE(owner.data(), static_cast<QWidget*>(dialog.get()));
    if (yes) {
        QCOMPARE(shop.assignmentsSent(), assignments);
        QCOMPARE(shop.refreshes, 1);
        QVERIFY(!dialog->isVisible());
        return;
    }
    leftToBeCorrected(shop, *dialog);
}

void TstIpDialogs::numberAllStopsAtTheFirstFailure()
{
    const sim::CheckerConfig first = checkerAt(4);
    const sim::CheckerConfig denying = withRules(checkerAt(3), {onAssignment(checkerAt(3), "D", -1)});
    const sim::CheckerConfig last = checkerAt(2);
    Shop shop({first, denying, last});
    QCOMPARE(shop.engine->Devices[1].MAC, first.mac);
    QCOMPARE(shop.engine->Devices[2].MAC, denying.mac);
    auto dialog = shop.open(Which::NumberAll);
    typeAddress(addressField(*dialog), QStringLiteral("10.1.1.1"));
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);

    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Brak dostępu - prawdopodobnie złe hasło."));
    QCOMPARE(box.parent.data(), static_cast<QWidget*>(dialog.get()));
    QCOMPARE(shop.assignmentsSent(),
             QList<QByteArray>{assignment(first.mac, QStringLiteral("10.1.1.1"))} +
                 QList<QByteArray>(5, assignment(denying.mac, QStringLiteral("10.1.1.2"))));
    QCOMPARE(shop.addressOf(first), QStringLiteral("10.1.1.1"));
    QCOMPARE(shop.addressOf(denying), denying.ip);
    QCOMPARE(shop.addressOf(last), last.ip);
    QVERIFY(dialog->isVisible());
    QCOMPARE(shop.refreshes, 0);
    QCOMPARE(shop.engine->Devices[1].IP, first.ip); // until the next refresh
}

void TstIpDialogs::numberAllWithAnEmptyTable()
{
    Shop shop({});
    QVERIFY(!shop.engine->Devices[1].inUse());
    auto dialog = shop.open(Which::NumberAll);
    typeAddress(addressField(*dialog), QStringLiteral("10.1.1.1"));
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);
    QVERIFY(shop.assignmentsSent().isEmpty());
    QCOMPARE(shop.refreshes, 1);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TstIpDialogs::numberAllNeverNumbersTheLastSlot()
{
    // A full table as a refresh leaves it; no module answers, so each
    // assignment ends by its (short) timeout and counts as done.
    Shop shop({}, 5);
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        shop.engine->Devices[slot].IP = QStringLiteral("127.0.1.%1").arg(slot);
        shop.engine->Devices[slot].MAC = QStringLiteral("0.36.119.40.18.%1").arg(slot);
    }
    auto dialog = shop.open(Which::NumberAll);
    typeAddress(addressField(*dialog), QStringLiteral("192.168.1.1"));
    BoxCloser box;
    box.arm();
    QTest::mouseClick(dialog->bZapisz, Qt::LeftButton);
    QCOMPARE(box.text.count(QLatin1Char('\n')), kSlotCount - 2); // none of them answers

    const QList<QByteArray> sent = shop.assignmentsSent();
    QCOMPARE(sent.size(), kSlotCount - 1);
    QCOMPARE(sent.first(), assignment(QStringLiteral("0.36.119.40.18.1"), QStringLiteral("192.168.1.1")));
    // The 254 usable addresses of the subnet, each once.
    QCOMPARE(sent.last(), assignment(QStringLiteral("0.36.119.40.18.254"), QStringLiteral("192.168.1.254")));
    QCOMPARE(shop.refreshes, 1);
}

void TstIpDialogs::numberAllKeepsTheStartingAddress()
{
    const sim::CheckerConfig c = checkerAt(2);
    Shop shop({c});
    TForm5 form5(*shop.engine, shop.access());
    form5.open();
    typeAddress(form5.IPPoczatkowe, QStringLiteral("10.1.1.5"));
    QTest::mouseClick(form5.bCofnij, Qt::LeftButton);
    form5.open();
    QCOMPARE(form5.IPPoczatkowe->IPString(), QStringLiteral("10.1.1.5"));
    BoxCloser box;
    box.arm();
    QTest::mouseClick(form5.bZapisz, Qt::LeftButton);
    QVERIFY(box.seen);
    QCOMPARE(shop.addressOf(c), QStringLiteral("10.1.1.5"));
    form5.open();
    QCOMPARE(form5.IPPoczatkowe->IPString(), QStringLiteral("10.1.1.5"));
}

QTEST_MAIN(TstIpDialogs)
#include "tst_ipdialogs.moc"
