#pragma once

#include "comm/Reporter.h"

#include <QStringList>

class QWidget;
class TForm1;

// What the engine reports, shown in the main window: boxes over it, or over
// the dialog that is open; the rows of its list; its status line; and the
// progress of the dialog that runs a job.
class WindowReporter : public Reporter {
public:
    explicit WindowReporter(TForm1& window) : m_window(window) {}

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    void showSocketWarning(const QString& text) override;
    void terminate() override;
    void addressPhasesEnded(bool bothSucceeded) override;
    void clearRows() override;
    void appendRow(const DeviceRow& row) override;
    void setRowType(int row, const QString& text) override;
    void stepProgress() override;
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

    TForm1& m_window;
};
