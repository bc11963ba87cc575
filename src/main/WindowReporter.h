#pragma once

#include "comm/Reporter.h"

#include <QStringList>

#include <functional>

class CheckerList;
class QPushButton;
class QWidget;
class StatusLine;
class UndoCommands;

// What the engine reports, shown in the main window: boxes over it, or over
// the dialog that is open; the rows of its list; its status line; and, for
// the jobs whose dialog shows no progress of its own, the status line and
// the backup the undo puts back.
class WindowReporter : public Reporter {
public:
    // What the reports are shown in. The window makes them after the engine,
    // which reports from its construction on, so they come later (show()).
    struct Views {
        QWidget* window = nullptr; // the boxes stand over it, or over the dialog open over it
        CheckerList* list = nullptr;
        StatusLine* statusLine = nullptr;
        UndoCommands* undo = nullptr;
        QPushButton* refreshButton = nullptr;
        // Whether what the engine reports now comes from a refresh.
        std::function<bool()> refreshRunning;
    };

    void show(Views views) { m_views = std::move(views); }

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    void showSocketWarning(const QString& text) override;
    void terminate() override;
    void addressPhasesEnded(bool bothSucceeded) override;
    void clearRows() override;
    void appendRow(const DeviceRow& row) override;
    void setRowType(int row, const QString& text) override;
    void checkerStarted(int number, int count, const QString& ip) override;
    void jobEnded(const QString& summary) override;
    void backupWritten(const QString& path) override;
    void refreshProgress(RefreshPhase phase, int number, int count) override;

    // A plain information box of a command: closing it refreshes the list.
    void showCommandMessage(const QString& text);
    // The same, with the lines that say which checkers it is about in its details.
    void showCommandMessage(const QString& text, const QStringList& details);

private:
    void showInformation(const QString& text, bool raisedByRefresh);
    QWidget* boxOwner() const;

    Views m_views;
};
