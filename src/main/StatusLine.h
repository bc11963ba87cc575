#pragma once

#include "comm/Reporter.h"
#include "comm/ScanResult.h"

#include <QList>
#include <QWidget>

class QStatusBar;
class StatusText;
namespace controls {
class FramePainter;
}

// Two lines at the main window's foot: the list's (what a refresh is doing,
// then what it found) and the last job's outcome, kept until the next job,
// and at the right the name of the last backup. A screen reader finds them as
// the window's status bar and hears them change. No text is cut where it
// cannot be seen whole: where the window is too narrow, a line breaks into
// rows between its parts and the bar grows; only the backup's name gives way,
// with an ellipsis, the whole of it in its tooltip and description.
class StatusLine : public QWidget {
public:
    // Takes its place in `bar`, the window's status bar, and names the bar.
    explicit StatusLine(QStatusBar* bar);

    void showRefreshProgress(RefreshPhase phase, int number, int count);
    // `passwordGiven`: the run holds module passwords, and the protected
    // modules listed refused every one of them.
    void showListSummary(const QList<CheckerRecord>& checkers, bool passwordGiven = false);
    // A job that goes through the checkers one by one is at checker `number` of `count`.
    void showJobProgress(int number, int count, const QString& ip);
    void showJobEnded(const QString& summary);
    // The last backup, as it reads at the foot, and where the file is (its tooltip).
    void showBackup(const QString& text, const QString& where);
    // What a command that acts on the selected checker needs, when none is
    // selected: the list emptied by a refresh that is still running only
    // needs waiting for. Such a hint goes with the next summary of the list.
    void askForSelection(const QString& command, bool listEmpty, bool refreshRunning);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Line {
        StatusText* label = nullptr;
        // Each line is painted at most once a frame, however often a job changes it.
        controls::FramePainter* painter = nullptr;
    };
    Line addLine(const char* name, bool elided);
    void setText(const Line& line, const QString& text);
    void layOutLines();

    static constexpr int kSide = 2;
    static constexpr int kBottom = 2;
    static constexpr int kGap = 8;
    int m_lineHeight = 0;
    // The rows the lines take. It grows as a text needs more, and shrinks only
    // when the width changes, so that the list above does not jump with every refresh.
    int m_rows = 2;
    int m_rowsAtWidth = -1;
    Line m_list;                 // what the refresh does, then what the list holds
    Line m_job;                  // how the last job ended, or what a command needs
    Line m_backup;               // the last backup's name
    bool m_jobLineHints = false; // it says what a command needs, not how a job ended
};
