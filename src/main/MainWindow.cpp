/*
 * Drives the main window: it builds the menu and dialogs, refreshes the list of checkers, and
 * turns buttons, menu entries and double clicks into work by the engine. Activations and most
 * refresh requests go through FormCreate, which skips them while DialogSetup is set and otherwise
 * calls runRefresh. The engine handles events while it waits, so a second refresh can start inside
 * the first; m_refreshesRunning counts them, and only one that completes gives the controls back.
 * Commands find their checker by the selected row's slot, which a refresh may change, so a checker
 * is found again by its MAC. Results go to the status line, errors to m_reporter.
 */
#include "MainWindow.h"

#include "ActivationTracker.h"
#include "StatusLine.h"
#include "UndoCommands.h"
#include "report/ListFile.h"
#include "report/ShopReport.h"

#include "comm/TibboProtocol.h"
#include "dialogs/ChangeIpDialog.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"
#include "dialogs/PasswordDialog.h"

#include "config/Backup.h"
#include "config/CheckerNotes.h"
#include "config/CheckerStates.h"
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
// Both closeEvent and rememberPlacementIn use this key; under another name, a placement kept
// earlier would no longer be found.
const QString kPlacementKey = QStringLiteral("MainWindow/geometry");
} // namespace

QString TForm1::caption()
{
    return QStringLiteral("Konfiguracja sprawdzarek KR/KS/KT/KTM (wersja 2.41)");
}

TForm1::TForm1(const EngineSettings& settings, QWidget* parent)
    : QMainWindow(parent), m_engine(m_reporter, settings)
{
    // The order matters: buildControls makes the list and the status line, buildMenu hands that
    // status line to UndoCommands, and the reporter is then given all of them.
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
    // Comes after FormCreate because openingSize reads the column widths and the minimum width,
    // and the run-time texts may widen both.
    resize(openingSize());
}

bool TForm1::rememberPlacementIn(std::unique_ptr<QSettings> settings)
{
    m_placement = std::move(settings);
    // With nothing kept yet the value is an empty byte array, which restoreGeometry refuses with
    // false, so the window stays at its opening size.
    return restoreGeometry(m_placement->value(kPlacementKey).toByteArray());
}

TForm1::~TForm1()
{
    // Closing the window as it is destroyed moves the focus; what follows the
    // focus is gone by then.
    delete m_activation;
    // The null signal and slot match every connection from the application to this window,
    // including the focus lambda, which has no name to disconnect it by.
    QObject::disconnect(qApp, nullptr, this, nullptr);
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
    QAction* report = tools->addAction(QStringLiteral("&Raport sklepu…"), this, &TForm1::writeShopReport);
    report->setObjectName(QStringLiteral("actionShopReport"));
    report->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
}

void TForm1::saveList()
{
    // A refresh disables only the list and its own button, so this menu entry can still be chosen
    // while the engine is rewriting the table.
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
        // The suffix is added only to a name typed without one: "lista" becomes lista.json when
        // the JSON type is chosen, otherwise lista.csv.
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

void TForm1::loadNotes()
{
    QString notice;
    const config::CheckerNotes notes =
        config::CheckerNotes::load(config::NotesPath(m_engine.settings()), &notice);
    // Must come before the refresh lists its checkers, because rows take their notes from this map
    // as they are appended.
    lvIP->setNotes(notes.all());
    if (!notice.isEmpty() && notice != m_notesNotice)
        m_reporter.showError(notice);
    // Remembered even when empty. The same notice at two refreshes in a row is shown once, but if
    // a refresh without a notice comes between them, it is shown again.
    m_notesNotice = notice;
}

void TForm1::keepNote(const QString& mac, const QString& note)
{
    QString error;
    QString notice;
    // The file is written first. If that fails, showNote is not reached and the row goes on
    // showing the note it had.
    if (!config::SetNote(config::NotesPath(m_engine.settings()), mac, note, &error, &notice)) {
        m_reporter.showError(error);
        return;
    }
    // A notice can accompany a successful save, so it is shown without ending the method.
    if (!notice.isEmpty())
        m_reporter.showError(notice);
    // The list and the status line show the note in its kept form rather than as typed; when that
    // form is empty, the message says the note was removed.
    const QString kept = config::KeptNote(note);
    lvIP->showNote(mac, kept);
    m_statusLine->showJobEnded(kept.isEmpty()
                                   ? QStringLiteral("Usunięto opis sprawdzarki %1.").arg(mac)
                                   : QStringLiteral("Zapisano opis sprawdzarki %1: %2").arg(mac, kept));
}

void TForm1::writeShopReport()
{
    if (refreshRunning()) {
        m_statusLine->showJobEnded(QStringLiteral(
            "Trwa odświeżanie listy sprawdzarek: gdy się skończy, zapisz raport jeszcze raz."));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(this, QStringLiteral("Zapisz raport sklepu"),
                       QDir(folder).filePath(report::ShopReportFileName(QDate::currentDate())),
                       QStringLiteral("Dokument PDF (*.pdf)"));
    dialog.setObjectName(QStringLiteral("shopReportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    ActivationTracker::markTaskModal(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The refresh reads no mask; the report shows each one that can be read, as a backup keeps them.
    config::ReadUnknownMasks(m_engine, config::Listed(m_engine.Devices));
    QString error;
    QString notice;
    // The result is held back so that the notice is shown first, whether or not the report was
    // written; the error follows only on failure.
    const bool written = report::WriteShopReport(m_engine, path, &error, &notice);
    if (!notice.isEmpty())
        m_reporter.showMessage(notice);
    if (!written) {
        m_reporter.showError(error);
        return;
    }
    m_statusLine->showJobEnded(report::ShopReportWritten(m_engine.ScanResult().size(), path));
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
    // Reached for an added or forgotten password, not after a cancel. It stands below the switch
    // so that the engine has the password before the field is emptied.
    dialog.passwordField()->clear();
    bPobierzIPClick();
}

void TForm1::setDetectionSources(const QStringList& parameters,
                                 std::function<std::unique_ptr<platform::SystemSettings>()> system)
{
    // Form2 is made in the constructor, so this can be called at any time after it. An empty
    // `system` leaves the dialog's present source in place.
    Form2->CommandLineParameters = parameters;
    if (system)
        Form2->systemSettings = std::move(system);
}

void TForm1::createDialogs()
{
    MainWindowAccess access;
    // Goes through FormCreate rather than runRefresh, so that a refresh asked for by a dialog is
    // also skipped while DialogSetup is set.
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
    // WaitForMoreEvents sleeps until something happens. A tick every 10 ms lets the loop look at
    // the deadline, so without any activation the wait ends soon after 250 ms.
    wake.start(10);
    while (QGuiApplication::focusWindow() != windowHandle() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Handles what is still queued once the focus is back, while DialogSetup is set; cleared
    // earlier, the flag would let that activation start a refresh.
    QCoreApplication::processEvents();
    DialogSetup = false;
}

// Returns true when there is no selection and the user has been told so, which is the caller's
// sign to stop. Slot 0 stands for no selection, since the table's slots count from 1.
bool TForm1::explainWithoutSelection(const QPushButton* command)
{
    if (lvIP->selectedSlot() != 0)
        return false;
    // An empty list and a running refresh are passed along, so that the request can differ from
    // the one for a list where a row merely has to be clicked.
    m_statusLine->askForSelection(command->text(), lvIP->topLevelItemCount() == 0, refreshRunning());
    return true;
}

// Serves the button and also lvIPDblClick, which comes here when only the checker's address can be
// set.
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
    // The check comes first because lvIPDblClick returns without a word when nothing is selected.
    if (!explainWithoutSelection(bUstaw))
        lvIPDblClick();
}

void TForm1::bUstawWszClick()
{
    // A row must be selected even though the command concerns every checker.
    if (explainWithoutSelection(bUstawWsz))
        return;
    // An empty result means that the save may go ahead; otherwise it holds the text of the
    // refusal, and the dialog is not opened.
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
    // Slot 0 must be ruled out before the table is read; a slot that holds no checker is passed
    // over silently too.
    if (slot == 0 || !m_engine.Devices[slot].inUse())
        return;
    // The checker's own state picks the path: an offer of repair, the address dialog alone, or the
    // full configuration dialog below.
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
    // Taken before the refresh, which rewrites the table: a checker in slot 3 may come back in
    // slot 5, and only its MAC still leads to it. The refresh has ended when the call below
    // returns, so selectMac searches the new rows.
    const QString mac = m_engine.Devices[slot].MAC;
    bPobierzIPClick();
    // Where the refresh lists it now; gone from the list, there is nothing to configure.
    if (lvIP->selectMac(mac))
        bUstawClick();
}

void TForm1::FormCreate()
{
    // The constructor's own call uses up this branch, so every later call is a real activation or
    // a request for a refresh.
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
    // The button takes the same path as an activation, so DialogSetup holds it back as well.
    FormCreate();
}

void TForm1::runRefresh()
{
    // A new small-image list on every refresh.
    lvIP->setStateIcons(Image1->pixmap(), Image2->pixmap());
    // The checker selected before the first of nested refreshes, which the last one selects again.
    if (m_refreshesRunning == 0)
        m_macToSelect = lvIP->selectedMac();

    // Also stops Enter from starting another refresh, since keyPressEvent looks at whether this
    // button is enabled. An activation can still start one.
    bPobierzIP->setEnabled(false);
    setCursor(Qt::WaitCursor);
    lvIP->setEnabled(false);
    loadNotes();

    // A count rather than a flag, because refreshes nest: the first makes it 1, one started during
    // its wait makes it 2. The inner one ends first and restores the controls; the outer then gets
    // false and returns, leaving 0.
    ++m_refreshesRunning;
    const bool completed = m_engine.RunDiscoveryCycle();
    --m_refreshesRunning;
    // A refresh that another one superseded leaves the list to it.
    if (!completed)
        return;

    lvIP->setEnabled(true);
    // The list has to be enabled before this, as a disabled widget does not take the focus.
    lvIP->setFocus();
    // A row chosen while the refresh was listing the shop wins.
    const QString chosen = lvIP->selectedMac();
    // With A selected before the refresh, A is selected again; if B was chosen meanwhile, B is.
    // When the one wanted is no longer listed, the first row is taken.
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
    // Null unless rememberPlacementIn was called, in which case nothing is kept.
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
    // While a refresh has the button disabled, Enter falls through to the default handling like
    // any other key.
    QMainWindow::keyPressEvent(event);
}
