#include "ConfigurationDialog.h"

#include "AddressDialog.h"

#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "config/Backup.h"
#include "config/LocalNetwork.h"
#include "config/ModulePassword.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "config/SingleSave.h"
#include "controls/AddressEdit.h"
#include "controls/ClassicFont.h"
#include "controls/FramePainter.h"
#include "controls/InformationBox.h"
#include "platform/InetAddress.h"
#include "platform/SystemSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr int kBevelWidth = 393;
// The new password and its repeat stand with the other settings, above the
// buttons, which move down by their two rows.
constexpr int kPasswordTop = 256;
constexpr int kPasswordRowHeight = 28;
constexpr int kButtonsTop = kPasswordTop + 2 * kPasswordRowHeight;
constexpr int kBevelHeight = 289 + 2 * kPasswordRowHeight;
constexpr int kFieldColumn = 197; // left edge of the edits beside the labels
constexpr int kLabelGap = 6;
constexpr int kMargin = 9; // between the rightmost control and the dialog's edge

void fitWidth(QLineEdit* edit, const QString& longestText)
{
    constexpr int kFrameAndMargins = 12;
    const int needed = edit->fontMetrics().horizontalAdvance(longestText) + kFrameAndMargins;
    edit->resize(std::max(edit->width(), needed), edit->height());
}

template <typename Widget> Widget* place(QWidget* parent, const char* name, int x, int y)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->move(x, y);
    return widget;
}

} // namespace

TForm2::TForm2(Engine& engine, MainWindowAccess mainWindow, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_mainWindow(std::move(mainWindow))
{
    setObjectName(QStringLiteral("Form2"));
    buildControls();
    FormCreate();
}

TForm2::~TForm2() = default;

void TForm2::buildControls()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(controls::classicSansSerif(8));
    const QFont large = controls::classicSansSerif(10);

    Bevel1 = place<QFrame>(this, "Bevel1", 0, 0);
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->resize(kBevelWidth, kBevelHeight);

    Label11 = place<QLabel>(this, "Label11", 45, 8);
    eMac = place<QLineEdit>(this, "eMac", 197, 8);
    eMac->resize(121, 24);
    Label2 = place<QLabel>(this, "Label2", 45, 40);
    mIPSpr = place<QLineEdit>(this, "mIPSpr", 197, 40);
    mIPSpr->resize(121, 24);
    for (QWidget* w : {static_cast<QWidget*>(Label11), static_cast<QWidget*>(eMac),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(mIPSpr)})
        w->setFont(large);

    Label1 = place<QLabel>(this, "Label1", 45, 80);
    mRIP = place<TRIPEdit>(this, "mRIP", 197, 80);
    cbZmien3 = place<QCheckBox>(this, "cbZmien3", 324, 80);
    Label4 = place<QLabel>(this, "Label4", 45, 120);
    mIPSerw = place<TRIPEdit>(this, "mIPSerw", 197, 120);
    cbZmien1 = place<QCheckBox>(this, "cbZmien1", 325, 120);
    Label3 = place<QLabel>(this, "Label3", 45, 160);
    mSubnet = place<TRIPEdit>(this, "mSubnet", 197, 158);
    cbZmien2 = place<QCheckBox>(this, "cbZmien2", 324, 160);
    for (QLabel* label : {Label1, Label4, Label3})
        label->setFont(large);
    for (TRIPEdit* edit : {mRIP, mIPSerw, mSubnet})
        edit->resize(120, 20);
    for (QCheckBox* box : {cbZmien3, cbZmien1, cbZmien2})
        box->setChecked(true);

    BitBtn1 = place<QPushButton>(this, "BitBtn1", 16, 184);
    BitBtn1->resize(353, 25);
    BitBtn1->setFont(large);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);

    Label9 = place<QLabel>(this, "Label9", 21, 227);
    Label9->setFont(large);
    rgTryb = place<QGroupBox>(this, "rgTryb", 56, 216);
    rgTryb->resize(329, 33);
    m_rgTrybItems = new QButtonGroup(rgTryb);
    auto* columns = new QHBoxLayout(rgTryb);
    columns->setContentsMargins(8, 2, 8, 2);
    for (int i = 0; i < 2; ++i) {
        auto* item = new QRadioButton(rgTryb);
        item->setObjectName(QStringLiteral("rgTrybItem%1").arg(i));
        m_rgTrybItems->addButton(item, i);
        columns->addWidget(item, 1);
    }

    pbZapis = place<QProgressBar>(this, "pbZapis", 37, kButtonsTop);
    pbZapis->resize(161, 25);
    pbZapis->setRange(0, 100);
    pbZapis->setTextVisible(false);
    m_progressPainter = new controls::FramePainter(pbZapis);

    // Made before the buttons: Tab reaches them after the mode and before "Cofnij" and "Zapisz".
    lNoweHaslo = place<QLabel>(this, "lNoweHaslo", 45, kPasswordTop + 2);
    eNoweHaslo = place<QLineEdit>(this, "eNoweHaslo", kFieldColumn, kPasswordTop);
    lPowtorzHaslo = place<QLabel>(this, "lPowtorzHaslo", 45, kPasswordTop + kPasswordRowHeight + 2);
    ePowtorzHaslo = place<QLineEdit>(this, "ePowtorzHaslo", kFieldColumn, kPasswordTop + kPasswordRowHeight);
    for (QLabel* label : {lNoweHaslo, lPowtorzHaslo})
        label->setFont(large);
    for (QLineEdit* field : {eNoweHaslo, ePowtorzHaslo}) {
        field->resize(120, 22);
        field->setEchoMode(QLineEdit::Password);
        field->setMaxLength(config::kMaxModulePasswordLength);
    }

    Button2 = place<QPushButton>(this, "Button2", 61, kButtonsTop);
    Button2->resize(105, 25);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    Button1 = place<QPushButton>(this, "Button1", 221, kButtonsTop);
    Button1->resize(105, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::FormCreate()
{
    setWindowTitle(QStringLiteral("  Konfiguracja sprawdzarki cen"));
    Label11->setText(QStringLiteral("MAC sprawdzarki"));
    Label2->setText(QStringLiteral("IP sprawdzarki"));
    Label1->setText(QStringLiteral("IP routera sieci"));
    Label4->setText(QStringLiteral("IP serwera sprawdzarek"));
    Label3->setText(QStringLiteral("Maska podsieci"));
    for (QCheckBox* box : {cbZmien3, cbZmien1, cbZmien2})
        box->setText(QStringLiteral("Zmień"));
    BitBtn1->setText(QStringLiteral("Wykrywanie ustawień sieciowych tego komputera"));
    Label9->setText(QStringLiteral("Tryb"));
    m_rgTrybItems->button(0)->setText(QStringLiteral("KTM (tryb 3-liniowy/swobodny)"));
    m_rgTrybItems->button(1)->setText(QStringLiteral("KTM (tryb 2-liniowy)"));
    setRgTrybItemIndex(-1);
    lNoweHaslo->setText(QStringLiteral("Nowe hasło modułu"));
    eNoweHaslo->setPlaceholderText(QStringLiteral("bez zmiany"));
    lPowtorzHaslo->setText(QStringLiteral("Powtórz hasło"));
    Button2->setText(QStringLiteral("Cofnij"));
    Button1->setText(QStringLiteral("Zapisz"));
    pbZapis->hide();
    pbZapis->setValue(0);
    fitToTexts();
    nameControls();
    Button1->setFocus();
}

// What a screen reader says of each control: the text of the label beside it.
// The three "Zmień" boxes keep their caption as their name and say in their
// description which address they let through.
void TForm2::nameControls()
{
    Label11->setBuddy(eMac);
    Label2->setBuddy(mIPSpr);
    for (const auto& [label, edit, box] :
         {std::tuple{Label1, mRIP, cbZmien3}, std::tuple{Label4, mIPSerw, cbZmien1},
          std::tuple{Label3, mSubnet, cbZmien2}}) {
        label->setBuddy(edit->field(1));
        edit->setAccessibleAddressName(label->text());
        box->setAccessibleDescription(label->text());
    }
    lNoweHaslo->setBuddy(eNoweHaslo);
    eNoweHaslo->setAccessibleName(lNoweHaslo->text());
    eNoweHaslo->setAccessibleDescription(QStringLiteral("Puste: każdy moduł zachowuje swoje hasło"));
    lPowtorzHaslo->setBuddy(ePowtorzHaslo);
    ePowtorzHaslo->setAccessibleName(lPowtorzHaslo->text());
    ePowtorzHaslo->setAccessibleDescription(QStringLiteral("To samo hasło co w polu „Nowe hasło modułu”"));
    // An address the dialog could not read stays empty, and a save keeps it as it is.
    for (TRIPEdit* edit : {mRIP, mIPSerw, mSubnet})
        edit->setAccessibleDescription(QStringLiteral("Puste: nie odczytano, zapis go nie zmienia"));
    rgTryb->setAccessibleName(Label9->text());
    pbZapis->setAccessibleName(QStringLiteral("Postęp zapisu"));
}

// Labels size themselves to their texts. Where a text needs more room than the
// old layout gave it at this platform's fonts, the column of fields moves right,
// the mode group widens to two equal columns that hold both items, and the
// dialog grows with them.
void TForm2::fitToTexts()
{
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        label->adjustSize();
    for (QCheckBox* box : {cbZmien3, cbZmien1, cbZmien2})
        box->adjustSize();
    // The two plain fields hold their longest texts whole: six numbers of a MAC, four of an address.
    fitWidth(eMac, QStringLiteral("255.255.255.255.255.255"));
    fitWidth(mIPSpr, QStringLiteral("255.255.255.255"));

    int labelsRight = 0;
    for (QLabel* label : {Label11, Label2, Label1, Label4, Label3, lNoweHaslo, lPowtorzHaslo})
        labelsRight = std::max(labelsRight, label->geometry().right());
    const int shift = std::max(0, labelsRight + kLabelGap - kFieldColumn);
    for (QWidget* w : std::initializer_list<QWidget*>{eMac, mIPSpr, mRIP, mIPSerw, mSubnet, eNoweHaslo,
                                                      ePowtorzHaslo, cbZmien3, cbZmien1, cbZmien2})
        w->move(w->pos() + QPoint(shift, 0));

    int column = 0;
    for (QAbstractButton* item : m_rgTrybItems->buttons())
        column = std::max(column, item->sizeHint().width());
    for (QAbstractButton* item : m_rgTrybItems->buttons())
        item->setMinimumWidth(column);
    rgTryb->resize(std::max(rgTryb->width(), rgTryb->minimumSizeHint().width()), rgTryb->height());

    int right = kBevelWidth;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w != Bevel1)
            right = std::max(right, w->geometry().right() + kMargin);
    }
    Bevel1->resize(right, kBevelHeight);
    setFixedSize(right, kBevelHeight);
}

void TForm2::openForChecker(const config::SingleSave& checker)
{
    // On the screen while it is filled and the mask is read, as the program
    // has always opened it; hiding it again gives the activation back to the
    // main window.
    show();
    fillForChecker(checker);
    if (m_mainWindow.hideAfterSetup)
        m_mainWindow.hideAfterSetup(this);
    else
        hide();
    exec();
}

void TForm2::openForEveryChecker()
{
    fillForEveryChecker();
    exec();
}

// Every opening offers the way out, whatever the last save did with "Cofnij".
void TForm2::showModeFor(bool modeCapable)
{
    rgTryb->setVisible(modeCapable);
    Label9->setVisible(modeCapable);
    Button2->show();
}

void TForm2::clearPasswords()
{
    eNoweHaslo->clear();
    ePowtorzHaslo->clear();
}

void TForm2::Button1Click()
{
    // The waits of a save let the user press "Zapisz" again; one save at a time.
    if (m_saving)
        return;
    m_saving = true;
    // The save's command tries step this dialog's bar; the rest of its
    // progress goes where the window shows every job's.
    class SaveProgress : public ForwardingJobProgress {
    public:
        SaveProgress(TForm2& dialog, JobProgress& next) : ForwardingJobProgress(next), m_dialog(dialog) {}
        void stepProgress() override
        {
            m_dialog.StepProgress();
            ForwardingJobProgress::stepProgress();
        }

    private:
        TForm2& m_dialog;
    } progress(*this, m_engine.jobProgress());
    const Engine::JobProgressScope scope(m_engine, progress);
    currentFlow()->save();
    m_saving = false;
}

// A refused address leaves the technician the way out: "Cofnij" goes only
// once something is sent, for then the dialog can no longer undo it.
void TForm2::beginWrite()
{
    Button2->hide();
    pbZapis->show();
}

// The dialog leaves the screen at once but closes only after the wait, so the
// restarted modules are back before the main window reads the list again. The
// main window, active again once the dialog hides, must not refresh meanwhile:
// its echo request would reach modules that are still restarting.
void TForm2::finishSave(bool settle)
{
    pbZapis->hide();
    if (settle) {
        if (m_mainWindow.holdRefreshes)
            m_mainWindow.holdRefreshes(true);
        hide();
        m_engine.ProcessMessagesFor(m_engine.settings().saveSettleWaitMs);
        if (m_mainWindow.holdRefreshes)
            m_mainWindow.holdRefreshes(false);
    }
    reject();
    if (m_mainWindow.refresh)
        m_mainWindow.refresh();
}

bool TForm2::takeNewPassword(std::optional<QString>* password)
{
    const QString typed = eNoweHaslo->text();
    if (const std::optional<QString> refusal = config::ModulePasswordRefusal(typed)) {
        showMessage(*refusal);
        eNoweHaslo->setFocus();
        return false;
    }
    // A typo would lock the module out: nothing goes out until both agree.
    if (ePowtorzHaslo->text() != typed) {
        showMessage(QStringLiteral("Hasła w polach „Nowe hasło modułu” i „Powtórz hasło” różnią się. "
                                   "Wpisz to samo hasło w obu polach."));
        ePowtorzHaslo->clear();
        ePowtorzHaslo->setFocus();
        return false;
    }
    *password = typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    return true;
}

// The modules given a new password take it with their restart, and the
// engine logs each of them in with it from then on; the others keep theirs.
void TForm2::adoptNewPassword()
{
    clearPasswords();
}

void TForm2::Button2Click()
{
    close();
}

void TForm2::FormClose()
{
    // A typed password stays no longer than the dialog.
    clearPasswords();
    mIPSpr->setEnabled(true);
}

void TForm2::BitBtn1Click()
{
    // Read afresh on every press: the technician may have plugged a cable in meanwhile.
    const std::unique_ptr<platform::SystemSettings> system =
        systemSettings ? systemSettings() : platform::makeSystemSettings();
    // Its refusals and findings are this dialog's, in boxes over it.
    class DialogBoxes : public Reporter {
    public:
        explicit DialogBoxes(QWidget* dialog) : m_dialog(dialog) {}
        void showMessage(const QString& text) override { controls::showInformationBox(m_dialog, text); }
        void showError(const QString& text) override
        {
            controls::showInformationBox(m_dialog, text, QMessageBox::Critical);
        }
        // A detection reads settings and sends nothing: no socket to fail, nothing to end.
        void showSocketWarning(const QString&) override {}
        void terminate() override {}

    private:
        QWidget* m_dialog;
    } boxes(this);
    const config::DialogDetection detected = config::DetectForDialog(CommandLineParameters, *system, boxes);
    if (!detected.failure.isEmpty()) {
        boxes.showError(detected.failure);
        return;
    }
    if (!detected.ip.isEmpty()) {
        mRIP->setIPString(detected.ip);
        mIPSerw->setIPString(detected.ip);
    }
    if (!detected.mask.isEmpty())
        mSubnet->setIPString(detected.mask);
    if (!detected.message.isEmpty())
        boxes.showMessage(detected.message);
}

void TForm2::StepProgress()
{
    // Like the platform's own bar, a step past the end starts it over from the beginning.
    int next = pbZapis->value() + 10;
    if (next > pbZapis->maximum())
        next = pbZapis->minimum() + (next - pbZapis->maximum());
    m_progressPainter->change([&] { pbZapis->setValue(next); });
}

int TForm2::rgTrybItemIndex() const
{
    return m_rgTrybItems->checkedId();
}

void TForm2::setRgTrybItemIndex(int index)
{
    if (QAbstractButton* item = m_rgTrybItems->button(index)) {
        item->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go.
    m_rgTrybItems->setExclusive(false);
    for (QAbstractButton* item : m_rgTrybItems->buttons())
        item->setChecked(false);
    m_rgTrybItems->setExclusive(true);
}

void TForm2::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // Escape is the cancel button's key, and does nothing while that button is hidden.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (Button2->isVisible() && Button2->isEnabled())
            Button2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::showMessage(const QString& text)
{
    controls::showInformationBox(this, text);
}
