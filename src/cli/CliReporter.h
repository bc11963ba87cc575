#pragma once

#include "comm/Reporter.h"

#include <QTextStream>

// Reports to a terminal: the core's messages go to standard error as they
// come; progress goes there too, and only when it is wanted (a terminal, no
// --quiet), so that standard output carries nothing but the results.
class CliReporter : public Reporter {
public:
    CliReporter(QTextStream& err, bool progress) : m_err(err), m_progress(progress) {}

    void showMessage(const QString& text) override;
    void showSocketWarning(const QString& text) override;
    void terminate() override { m_terminated = true; }
    void clearRows() override;
    void stepProgress() override;
    void checkerStarted(int number, int count, const QString& ip) override;
    void backupWritten(const QString& path) override { m_backup = path; }

    // A line of progress of the command line's own.
    void progress(const QString& text);
    // Ends the line that the steps of the last checker were drawn on.
    void endProgressLine();

    bool terminated() const { return m_terminated; }
    // The backup the job of this run saved; empty when it saved none.
    const QString& backup() const { return m_backup; }
    // Names the job's backup after the job, where progress is shown.
    void tellBackup();

private:
    QTextStream& m_err;
    bool m_progress;
    bool m_lineOpen = false;
    bool m_terminated = false;
    QString m_backup;
};
