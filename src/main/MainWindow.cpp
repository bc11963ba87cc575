#include "MainWindow.h"

#include "ActivationTracker.h"
#include "StatusLine.h"
#include "UndoCommands.h"
#include "report/ListFile.h"

#include "comm/TibboProtocol.h"
#include "dialogs/ChangeIpDialog.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "dialogs/PasswordDialog.h"

#include "config/Backup.h"
#include "config/ModuleRepair.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "config/SingleSave.h"
#include "controls/ClassicFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {
// The client area the window was made for: its smallest size.
constexpr int kClientWidth = 505;
constexpr int kClientHeight = 253;
constexpr int kButtonColumnX = 397;
constexpr int kListWidth = 380;
constexpr int kButtonRows[] = {24, 64, 104, 144, 184};
// Rows the window opens with room for beyond those of its smallest size.
constexpr int kMoreRows = 12;
const QString kPlacementKey = QStringLiteral("MainWindow/geometry");

QPushButton* makeButton(QWidget* parent, const char* name, int x, int y)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 97, 33);
    return button;
}
} // namespace

QString TForm1::caption()
{
    return QStringLiteral("Konfiguracja sprawdzarek KR/KS/KT/KTM (wersja 2.41)");
}

TForm1::TForm1(const EngineSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_engine(m_reporter, settings)
{
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    buildMenu();
    m_reporter.show({this, lvIP, m_statusLine, m_undo, bPobierzIP, [this] { return refreshRunning(); }});
    createDialogs();
    m_activation = new ActivationTracker(*this, [this] { FormCreate(); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showWhereTheFocusIs(now); });
    // The call made while the window is created only applies the run-time texts.
    FormCreate();
    resize(openingSize());
}

QSize TForm1::openingSize() const
{
    const int listWidth =
        lvIP->header()->length() + lvIP->frameWidth() * 2 + lvIP->verticalScrollBar()->sizeHint().width();
    const int rowHeight = lvIP->fontMetrics().height() + 4;
    const QSize client =
        centralWidget()->minimumSize() + QSize(std::max(0, listWidth - kListWidth), kMoreRows * rowHeight);
    return {client.width(),
            client.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height()};
}

bool TForm1::rememberPlacementIn(std::unique_ptr<QSettings> settings)
{
    m_placement = std::move(settings);
    return restoreGeometry(m_placement->value(kPlacementKey).toByteArray());
}

TForm1::~TForm1()
{
    // Closing the window as it is destroyed moves the focus; what follows the
    // focus is gone by then.
    delete m_activation;
    QObject::disconnect(qApp, nullptr, this, nullptr);
}

void TForm1::buildControls()
{
    setFont(controls::classicSansSerif(8));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The size the window was made for is its smallest; the empty labels only extend that area.
    client->setMinimumSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    Bevel1 = new QFrame(client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 8, 505, 225);

    lvIP = new CheckerList(client);
    lvIP->setGeometry(5, 16, kListWidth, 209);

    bPobierzIP = makeButton(client, "bPobierzIP", kButtonColumnX, kButtonRows[0]);
    bPobierzIP->setDefault(true);
    bPobierzIP->setFont(controls::classicSansSerif(9));
    bZmienIP = makeButton(client, "bZmienIP", kButtonColumnX, kButtonRows[1]);
    Button2 = makeButton(client, "Button2", kButtonColumnX, kButtonRows[2]);
    bUstaw = makeButton(client, "bUstaw", kButtonColumnX, kButtonRows[3]);
    bUstawWsz = makeButton(client, "bUstawWsz", kButtonColumnX, kButtonRows[4]);
    // Enter acts on the button that has the focus; elsewhere it is the refresh.
    for (QPushButton* button : {bZmienIP, Button2, bUstaw, bUstawWsz})
        button->setAutoDefault(true);
    bPobierzIP->setText(QStringLiteral("Refresh"));
    bZmienIP->setText(QStringLiteral("Change IP"));
    Button2->setText(QStringLiteral("Change all IP"));
    bUstaw->setText(QStringLiteral("Set"));
    bUstawWsz->setText(QStringLiteral("Set all"));
    connect(bPobierzIP, &QPushButton::clicked, this, &TForm1::bPobierzIPClick);
    connect(bZmienIP, &QPushButton::clicked, this, &TForm1::lbIPClick);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(bUstaw, &QPushButton::clicked, this, &TForm1::bUstawClick);
    connect(bUstawWsz, &QPushButton::clicked, this, &TForm1::bUstawWszClick);
    connect(lvIP, &QTreeWidget::itemDoubleClicked, this, [this] { lvIPDblClick(); });
    connect(lvIP, &CheckerList::rowEntered, this, &TForm1::lvIPDblClick);

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(357, 176, 36, 33);
    Image1->setPixmap(CheckerList::statePicture(0));
    Image1->hide();
    Image2 = new QLabel(client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(397, 176, 36, 33);
    Image2->setPixmap(CheckerList::statePicture(1));
    Image2->hide();

    Label5 = new QLabel(client);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(0, 0, 3, 13);
    Label1 = new QLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(456, 240, 3, 13);

    m_statusLine = new StatusLine(statusBar());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layOutClient();
}

void TForm1::layOutClient()
{
    const QSize client = centralWidget()->size();
    const int dx = std::max(0, client.width() - kClientWidth - m_extraWidth);
    const int dy = std::max(0, client.height() - kClientHeight);
    Bevel1->setGeometry(0, 8, kClientWidth + m_extraWidth + dx, 225 + dy);
    lvIP->setGeometry(5, 16, kListWidth + dx, 209 + dy);
    const QList<QPushButton*> buttons{bPobierzIP, bZmienIP, Button2, bUstaw, bUstawWsz};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->move(kButtonColumnX + dx, kButtonRows[i]);
}

// The commands beyond the five buttons.
void TForm1::buildMenu()
{
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Narzędzia"));
    tools->setObjectName(QStringLiteral("menuTools"));
    QAction* password = tools->addAction(QStringLiteral("&Hasło modułów…"), this, &TForm1::askModulePassword);
    password->setObjectName(QStringLiteral("actionModulePassword"));
    password->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_undo = new UndoCommands(
        m_engine, *m_statusLine, *this, [this] { bPobierzIPClick(); }, tools);
    QAction* saveList = tools->addAction(QStringLiteral("&Zapisz listę…"), this, &TForm1::saveList);
    saveList->setObjectName(QStringLiteral("actionSaveList"));
    saveList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
}

void TForm1::saveList()
{
    if (refreshRunning()) {
        m_statusLine->showJobEnded(
            QStringLiteral("Trwa odświeżanie listy sprawdzarek: gdy się skończy, zapisz listę jeszcze raz."));
        return;
    }
    const QString csv = QStringLiteral("Arkusz kalkulacyjny CSV (*.csv)");
    const QString json = QStringLiteral("JSON (*.json)");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(
        this, QStringLiteral("Zapisz listę sprawdzarek"),
        QDir(folder).filePath(
            QStringLiteral("sprawdzarki-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))),
        csv + QStringLiteral(";;") + json);
    dialog.setObjectName(QStringLiteral("saveListDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix follows the type chosen, so that the file opens where it is meant to.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, json](const QString& chosen) {
        dialog.setDefaultSuffix(chosen == json ? "json" : "csv");
    });
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    ActivationTracker::markTaskModal(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    if (!report::SaveCheckerList(m_engine, path, &error)) {
        m_reporter.showError(error);
        return;
    }
    m_statusLine->showJobEnded(QStringLiteral("Zapisano listę (sprawdzarek: %1) w pliku %2")
                                   .arg(m_engine.ScanResult().size())
                                   .arg(QDir::toNativeSeparators(path)));
}

void TForm1::askModulePassword()
{
    PasswordDialog dialog(this);
    // Its closing refreshes the list only when a password was given, below.
    ActivationTracker::markTaskModal(&dialog);
    switch (dialog.ask(m_engine.ModulePasswordCount())) {
    case PasswordDialog::Choice::Cancelled:
        return;
    case PasswordDialog::Choice::Added:
        m_engine.AddModulePassword(dialog.password());
        break;
    case PasswordDialog::Choice::Forgotten:
        m_engine.ForgetModulePasswords();
        break;
    }
    dialog.passwordField()->clear();
    bPobierzIPClick();
}

void TForm1::createDialogs()
{
    MainWindowAccess access;
    access.refresh = [this] { FormCreate(); };
    access.selectedSlot = [this] { return lvIP->selectedSlot(); };
    access.window = this;
    // An activation while held is treated as one during a dialog's preparation.
    access.holdRefreshes = [this](bool hold) { DialogSetup = hold; };
    access.hideAfterSetup = [this](QDialog* dialog) { hideAfterSetup(dialog); };
    // In the order the program has always made them.
    Form2 = new TForm2(m_engine, access, this);
    Form3 = new TForm3(m_engine, access, this);
    Form5 = new TForm5(m_engine, access, this);
}

void TForm1::hideAfterSetup(QDialog* dialog)
{
    DialogSetup = true;
    dialog->hide();
    // The activation that the hide causes comes later than the hide itself;
    // it must find DialogSetup still set. Bounded, for a platform that never
    // gives the activation back.
    const QDeadlineTimer deadline(250);
    QTimer wake; // so that the wait below ends by the deadline if nothing else happens
    wake.start(10);
    while (QGuiApplication::focusWindow() != windowHandle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    DialogSetup = false;
}

bool TForm1::explainWithoutSelection(const QPushButton* command)
{
    if (lvIP->selectedSlot() != 0)
        return false;
    m_statusLine->askForSelection(command->text(), lvIP->topLevelItemCount() == 0, refreshRunning());
    return true;
}

void TForm1::lbIPClick()
{
    const int slot = lvIP->selectedSlot();
    if (slot == 0) {
        explainWithoutSelection(bZmienIP);
        return;
    }
    const NumerIP& checker = m_engine.Devices[slot];
    Form3->openFor(checker.IP, checker.MAC);
}

void TForm1::Button2Click()
{
    Form5->exec();
}

void TForm1::bUstawClick()
{
    if (!explainWithoutSelection(bUstaw))
        lvIPDblClick();
}

void TForm1::bUstawWszClick()
{
    if (explainWithoutSelection(bUstawWsz))
        return;
    if (const std::optional<QString> refusal = config::PrepareGlobalSave(m_engine)) {
        // The specified words, and which checkers they are about.
        const QStringList blocking = config::CheckersBlockingGlobalSave(m_engine.Devices);
        m_statusLine->showJobEnded(QStringLiteral("„Ustaw wszystkie” niedostępne: ") +
                                   blocking.join(QStringLiteral("; ")));
        m_reporter.showCommandMessage(*refusal, blocking);
        return;
    }
    Form2->openForEveryChecker();
}

void TForm1::lvIPDblClick()
{
    const int slot = lvIP->selectedSlot();
    if (slot == 0 || !m_engine.Devices[slot].inUse())
        return;
    switch (config::HowToStartSingleSave(m_engine.Devices[slot])) {
    case config::SingleSaveStart::RepairFirst:
        repairModule(slot);
        return;
    case config::SingleSaveStart::AddressOnly:
        lbIPClick();
        return;
    case config::SingleSaveStart::Configure:
        break;
    }
    // The dialog is given a copy: its waits let a refresh rewrite the table.
    Form2->openForChecker(config::SingleSaveOf(m_engine.Devices[slot]));
}

void TForm1::repairModule(int slot)
{
    QMessageBox question(QMessageBox::Critical, QStringLiteral("Błąd"),
                         QStringLiteral("Niektóre z ustawień są błędne. Czy spróbować naprawić ten problem "
                                        "przez powrót do domyślnych ustawień fabrycznych?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setWindowModality(Qt::ApplicationModal);
    ActivationTracker::markTaskModal(&question);
    if (question.exec() != QMessageBox::Yes)
        return;
    const int code = config::RepairModule(m_engine, m_engine.Devices[slot].IP);
    if (code != tibbo::kSuccess) {
        m_reporter.showCommandMessage(tibbo::ErrorText(code));
        return;
    }
    const QString mac = m_engine.Devices[slot].MAC;
    bPobierzIPClick();
    // Where the refresh lists it now; gone from the list, there is nothing to configure.
    if (lvIP->selectMac(mac))
        bUstawClick();
}

void TForm1::applyRunTimeTexts()
{
    setWindowTitle(caption());
    bPobierzIP->setText(QStringLiteral("Odśwież listę"));
    bZmienIP->setText(QStringLiteral("Zmień IP"));
    Button2->setText(QStringLiteral("Zmień wszystkie IP"));
    bUstaw->setText(QStringLiteral("Ustaw"));
    bUstawWsz->setText(QStringLiteral("Ustaw wszystkie"));
    fitButtonsToTexts();
    lvIP->applyRunTimeTexts();
}

// The button column was made for a narrower font than this platform has. Where
// a caption would not fit, the buttons widen alike and the window with them.
void TForm1::fitButtonsToTexts()
{
    const QList<QPushButton*> buttons{bPobierzIP, bZmienIP, Button2, bUstaw, bUstawWsz};
    int width = 0;
    for (const QPushButton* button : buttons)
        width = std::max({width, button->width(), button->sizeHint().width()});
    const int extra = width - bPobierzIP->width();
    if (extra <= 0)
        return;
    for (QPushButton* button : buttons)
        button->resize(width, button->height());
    m_extraWidth += extra;
    centralWidget()->setMinimumWidth(kClientWidth + m_extraWidth);
    resize(minimumSizeHint());
    layOutClient();
}

// The keyboard focus must show where it is. The list's selection is grey while
// the list does not have the focus; the button that has it is the one shown as
// the default, as in a dialog, since Enter presses it; elsewhere the refresh is.
void TForm1::showWhereTheFocusIs(QWidget* focused)
{
    const bool onOtherButton = focused != bPobierzIP && qobject_cast<QPushButton*>(focused) &&
                               focused->parentWidget() == centralWidget();
    bPobierzIP->setDefault(!onOtherButton);
    lvIP->showFocus(focused == lvIP);
}

void TForm1::FormCreate()
{
    if (FirstActivation) {
        applyRunTimeTexts();
        FirstActivation = false;
        return;
    }
    if (DialogSetup)
        return;
    runRefresh();
}

void TForm1::bPobierzIPClick()
{
    FormCreate();
}

void TForm1::runRefresh()
{
    // A new small-image list on every refresh.
    lvIP->setStateIcons(Image1->pixmap(), Image2->pixmap());
    // The checker selected before the first of nested refreshes, which the last one selects again.
    if (m_refreshesRunning == 0)
        m_macToSelect = lvIP->selectedMac();

    bPobierzIP->setEnabled(false);
    setCursor(Qt::WaitCursor);
    lvIP->setEnabled(false);

    ++m_refreshesRunning;
    const bool completed = m_engine.RunDiscoveryCycle();
    --m_refreshesRunning;
    // A refresh that another one superseded leaves the list to it.
    if (!completed)
        return;

    lvIP->setEnabled(true);
    lvIP->setFocus();
    // A row chosen while the refresh was listing the shop wins.
    const QString chosen = lvIP->selectedMac();
    if (!lvIP->selectMac(chosen.isEmpty() ? m_macToSelect : chosen))
        lvIP->selectFirstRow();
    lvIP->repaint();
    bPobierzIP->setEnabled(true);
    m_statusLine->showListSummary(m_engine.ScanResult(), m_engine.HasModulePassword());
}

void TForm1::onFocusWindowChanged(QWindow* window)
{
    m_activation->onFocusWindowChanged(window);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (m_placement)
        m_placement->setValue(kPlacementKey, saveGeometry());
    m_engine.RestartAllAndClose();
    event->accept();
    // The window may close in the middle of a refresh's wait; the program
    // must end all the same.
    m_reporter.terminate();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // The refresh button is the window's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && bPobierzIP->isEnabled()) {
        bPobierzIP->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
