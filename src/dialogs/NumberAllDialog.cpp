/*
 * Gives every checker a new address counted up from one typed start, after the technician has
 * agreed to the plan. A press of "Zapisz" first goes through numberingConfirmed(), which judges
 * the start, plans the numbering and shows it, and only then hands the start to the numbering
 * itself. While that runs, a local progress object feeds showProgress() and passes the news on to
 * the engine's previous progress. m_numbering and the disabled button hold off a second run until
 * the first has returned. A message in the outcome keeps the dialog open; otherwise the main
 * window is refreshed and the dialog closes.
 */
#include "NumberAllDialog.h"

#include "NumberingPreview.h"

#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "controls/AddressEdit.h"
#include "controls/ClassicFont.h"
#include "controls/FramePainter.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kWidth = 314;
constexpr int kHeight = 114;
// The row starts 2 pixels above the bottom edge of the short window (112 against 114), so it has
// to be hidden, not just cut off, when no numbering runs.
constexpr int kProgressRowY = 112;
constexpr int kProgressRowHeight = 16;
} // namespace

TForm5::TForm5(Engine& engine, MainWindowAccess main, QWidget* parent)
    : AddressDialog(engine, std::move(main), parent)
{
    setObjectName(QStringLiteral("Form5"));
    setFixedSize(kWidth, kHeight);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(controls::classicSansSerif(10));
    Label1->move(104, 18);
    IPPoczatkowe = makeAddressField("IPPoczatkowe", QRect(96, 40, 128, 20));
    // Set here and not in FormCreate(), so running FormCreate() again leaves a typed address
    // alone.
    IPPoczatkowe->setIPString(QStringLiteral("0.0.0.0"));
    placeButtons(80, 45, 197);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setTextVisible(false);
    m_progress->setGeometry(45, kProgressRowY, 100, kProgressRowHeight);
    m_progressText = new QLabel(this);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    // The text starts 8 pixels after the bar ends (45 + 100 + 8 = 153) and stops 8 pixels short of
    // the window's right edge.
    m_progressText->setGeometry(153, kProgressRowY, kWidth - 153 - 8, kProgressRowHeight);
    m_progressPainter = new controls::FramePainter(m_progress);
    m_progressTextPainter = new controls::FramePainter(m_progressText);
    showProgressRow(false);

    FormCreate();
}

void TForm5::FormCreate()
{
    setWindowTitle(QStringLiteral("Ustawienia IP wszystkim sprawdzarkom"));
    Label1->setText(QStringLiteral("Początkowy numer IP:"));
    Label1->adjustSize();
    labelAddressField(Label1);
    setButtonTexts();
    m_progress->setAccessibleName(QStringLiteral("Postęp numerowania"));
}

void TForm5::showProgressRow(bool shown)
{
    m_progress->setVisible(shown);
    m_progressText->setVisible(shown);
    // The size is fixed, so the window has to be resized along with the row: 112 + 16 + 10 = 138
    // high with it, 114 without.
    setFixedSize(kWidth, shown ? kProgressRowY + kProgressRowHeight + 10 : kHeight);
}

void TForm5::showProgress(int number, int count, const QString& ip)
{
    // isHidden() asks about the bar's own flag, not whether the dialog is on screen, so the row is
    // opened once per numbering, with the last run's value cleared first.
    if (m_progress->isHidden()) {
        m_progress->setValue(0);
        showProgressRow(true);
    }
    m_progressPainter->change([&] {
        // The range goes first because QProgressBar ignores a value outside it: with the default 0
        // to 100, checker 120 of 150 would not register.
        m_progress->setRange(0, count);
        m_progress->setValue(number);
    });
    m_progressTextPainter->change([&] {
        m_progressText->setText(QStringLiteral("Sprawdzarka %1 z %2: %3").arg(number).arg(count).arg(ip));
    });
}

void TForm5::bZapiszClick()
{
    // The waits of a numbering let the user press "Zapisz" again; one numbering at a time.
    if (m_numbering)
        return;
    if (!numberingConfirmed())
        return;
    // Raised only after the technician has agreed, so a refusal above leaves nothing to undo.
    m_numbering = true;
    // Enter then lands on the disabled default button, never on "Cofnij".
    if (bZapisz->hasFocus())
        addressField()->field(1)->setFocus(Qt::OtherFocusReason);
    // Disabled only after the focus has moved, since Qt passes the focus of a widget being
    // disabled on to the next in the tab order.
    bZapisz->setEnabled(false);
    // Which checker the numbering is at shows here too, under the address it started from.
    class NumberingProgress : public ForwardingJobProgress {
    public:
        NumberingProgress(TForm5& dialog, JobProgress& next) : ForwardingJobProgress(next), m_dialog(dialog)
        {
        }
        void checkerStarted(int number, int count, const QString& ip) override
        {
            m_dialog.showProgress(number, count, ip);
            ForwardingJobProgress::checkerStarted(number, count, ip);
        }

    private:
        TForm5& m_dialog;
    } progress(*this, m_engine.jobProgress());
    // Declared after the progress object it refers to, so it is destroyed before it when the
    // function returns.
    const Engine::JobProgressScope scope(m_engine, progress);
    const config::AssignmentOutcome outcome = config::NumberEveryChecker(m_engine, IPPoczatkowe->IPString());
    // The dialog is put back in order before the outcome is looked at, so that after a message the
    // technician can correct the address and press "Zapisz" again.
    showProgressRow(false);
    bZapisz->setEnabled(true);
    m_numbering = false;
    if (!outcome.message.isEmpty()) {
        showMessage(outcome.message);
        return;
    }
    refreshMainWindowThenClose(outcome);
}

bool TForm5::numberingConfirmed()
{
    const QString start = IPPoczatkowe->IPString();
    if (const std::optional<QString> refusal = config::NumberingStartRefusal(start)) {
        showMessage(*refusal);
        return false;
    }
    // Asked once, of the first address that leaves: the rest share its fate.
    const config::PlannedNumbering plan = config::PlanNumbering(m_engine, start);
    // Stops at the first address outside the networks; a "no" there ends the numbering before the
    // preview is shown.
    for (const config::AddressChange& change : plan.changes) {
        if (config::LeavesThisComputersNetworks(m_engine.settings(), change.newIp)) {
            if (!mayLeaveThisComputersNetworks(change.newIp))
                return false;
            break;
        }
    }
    // An empty list numbers nobody: there is nothing to show.
    if (plan.changes.isEmpty() || NumberingPreview::confirm(plan, this))
        return true;
    // Reached only when the preview was turned down.
    backToTheAddress();
    return false;
}

void TForm5::bCofnijClick()
{
    close();
    // The window is null unless whoever filled the access set it.
    if (QWidget* window = m_main.window)
        window->repaint();
}
