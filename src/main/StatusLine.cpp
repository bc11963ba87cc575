#include "StatusLine.h"

#include "StatusText.h"
#include "config/NoCheckerHint.h"
#include "controls/FramePainter.h"

#include <QSet>
#include <QStatusBar>

#include <algorithm>

StatusLine::StatusLine(QStatusBar* bar) : QWidget(bar)
{
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setAccessibleName(QStringLiteral("Pasek stanu"));
    bar->setSizeGripEnabled(true);
    // A long outcome must not widen the window: the lines keep the bar's width,
    // and the whole text is in the tooltip.
    m_list = addLine("listStatus", false);
    m_job = addLine("jobStatus", false);
    m_backup = addLine("backupStatus", true);
    m_backup.label->setAccessibleName(QStringLiteral("Kopia ustawień"));
    bar->addWidget(this, 1);
}

// The lines stand one under the other, each a line of text high (or more
// rows where it breaks) and as wide as the bar less the backup's name. Laid
// out by hand: in a layout, every new text of a label makes the layout measure
// all of them again, and a refresh gives a line a new text for every checker.
StatusLine::Line StatusLine::addLine(const char* name, bool elided)
{
    auto* label = new StatusText(elided ? StatusText::WhenShort::Elide : StatusText::WhenShort::Wrap, this);
    label->setText(QStringLiteral("Ąg"));
    m_lineHeight = std::max({m_lineHeight, label->fontMetrics().height(), label->sizeHint().height()});
    label->clear();
    updateGeometry();
    label->setObjectName(QString::fromLatin1(name));
    return {label, new controls::FramePainter(label)};
}

QSize StatusLine::sizeHint() const
{
    return {kSide * 2, m_rows * m_lineHeight + kBottom};
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutLines();
}

// The two lines keep the room they need where they can; the backup's name
// takes the rest, and at least a third of the bar, shortened to fit it.
void StatusLine::layOutLines()
{
    const int width = std::max(0, this->width() - kSide * 2);
    const int linesNeed = std::max(m_list.label->naturalWidth(), m_job.label->naturalWidth());
    const int backupNeed = m_backup.label->naturalWidth();
    const int backupWidth =
        backupNeed == 0 ? 0 : std::min(backupNeed, std::max(width - linesNeed - kGap, width / 3));
    const int linesWidth = std::max(0, width - (backupWidth > 0 ? backupWidth + kGap : 0));

    const int listRows = std::max<int>(1, m_list.label->rowsAt(linesWidth).size());
    const int jobRows = std::max<int>(1, m_job.label->rowsAt(linesWidth).size());
    if (m_rowsAtWidth != width) {
        m_rowsAtWidth = width;
        m_rows = 0;
    }
    const int rows = std::max(m_rows, listRows + jobRows);
    m_list.label->setGeometry(kSide, 0, linesWidth, listRows * m_lineHeight);
    m_job.label->setGeometry(kSide, listRows * m_lineHeight, linesWidth, jobRows * m_lineHeight);
    m_backup.label->setGeometry(kSide + width - backupWidth, (rows - 1) * m_lineHeight, backupWidth,
                                m_lineHeight);
    for (const Line& line : {m_list, m_job, m_backup})
        line.label->fitTo(line.label->width());
    if (rows != m_rows) {
        m_rows = rows;
        updateGeometry();
    }
}

void StatusLine::setText(const Line& line, const QString& text)
{
    if (line.label->text() == text)
        return;
    // A refresh changes the line for every checker; it is painted with the next frame.
    line.painter->change([&] {
        // The label tells assistive technology that its name changed.
        line.label->setText(text);
        if (line.label != m_backup.label)
            line.label->setToolTip(text);
        layOutLines();
    });
}

void StatusLine::showBackup(const QString& text, const QString& where)
{
    m_backup.label->setToolTip(text + QLatin1Char('\n') + where);
    setText(m_backup, text);
}

void StatusLine::showRefreshProgress(RefreshPhase phase, int number, int count)
{
    const auto step = [&](const char* what) {
        return QStringLiteral("%1: %2 z %3").arg(QString::fromUtf8(what)).arg(number).arg(count);
    };
    switch (phase) {
    case RefreshPhase::Searching:
        setText(m_list, QStringLiteral("Wyszukiwanie sprawdzarek…"));
        break;
    case RefreshPhase::ServerAddresses:
        setText(m_list, step("Odczyt adresów serwera"));
        break;
    case RefreshPhase::RouterAddresses:
        setText(m_list, step("Odczyt adresów routera"));
        break;
    case RefreshPhase::CheckerTypes:
        setText(m_list, step("Odczyt typów sprawdzarek"));
        break;
    }
}

void StatusLine::showListSummary(const QList<CheckerRecord>& checkers, bool passwordGiven)
{
    if (m_jobLineHints) {
        m_jobLineHints = false;
        setText(m_job, QString());
    }
    if (checkers.isEmpty()) {
        setText(m_list, QStringLiteral("Nie znaleziono żadnej sprawdzarki: sprawdź połączenie z siecią "
                                       "i naciśnij „Odśwież listę”. ") +
                            config::NoCheckerHint());
        return;
    }
    int notReachable = 0;
    int settingsErrors = 0;
    int passwordProtected = 0;
    QSet<QString> shared;
    for (const CheckerRecord& checker : checkers) {
        notReachable += checker.state == CheckerRecord::State::NotReachable ? 1 : 0;
        settingsErrors += checker.state == CheckerRecord::State::SettingsError ? 1 : 0;
        passwordProtected += checker.state == CheckerRecord::State::PasswordProtected ? 1 : 0;
        if (checker.sharedAddress)
            shared.insert(checker.ip);
    }
    QString summary = QStringLiteral("Sprawdzarek: %1").arg(checkers.size());
    if (notReachable > 0)
        summary += QStringLiteral("; nieosiągalnych: %1").arg(notReachable);
    if (settingsErrors > 0)
        summary += QStringLiteral("; z błędnymi ustawieniami: %1").arg(settingsErrors);
    if (!shared.isEmpty())
        summary += QStringLiteral("; wspólnych adresów IP: %1").arg(shared.size());
    if (passwordProtected > 0)
        summary +=
            (passwordGiven ? QStringLiteral("; chronionych innym hasłem: %1 (Narzędzia → Hasło modułów…)")
                           : QStringLiteral("; chronionych hasłem: %1 (Narzędzia → Hasło modułów…)"))
                .arg(passwordProtected);
    setText(m_list, summary);
}

void StatusLine::showJobProgress(int number, int count, const QString& ip)
{
    m_jobLineHints = false;
    setText(m_job, QStringLiteral("W toku: sprawdzarka %1 z %2 (%3)…").arg(number).arg(count).arg(ip));
}

void StatusLine::showJobEnded(const QString& summary)
{
    m_jobLineHints = false;
    setText(m_job, summary);
}

void StatusLine::askForSelection(const QString& command, bool listEmpty, bool refreshRunning)
{
    m_jobLineHints = true;
    if (refreshRunning)
        setText(m_job,
                QStringLiteral("Trwa odświeżanie listy sprawdzarek: gdy się skończy, zaznacz sprawdzarkę "
                               "i naciśnij „%1”.")
                    .arg(command));
    else if (listEmpty)
        setText(m_job, QStringLiteral("Lista sprawdzarek jest pusta: sprawdź połączenie z siecią "
                                      "i naciśnij „Odśwież listę”."));
    else
        setText(m_job, QStringLiteral("Zaznacz sprawdzarkę na liście, a potem naciśnij „%1”.").arg(command));
}
