#pragma once

#include "DeviceTable.h"

#include <QString>

// The steps of a refresh, in their order.
enum class RefreshPhase { Searching, ServerAddresses, RouterAddresses, CheckerTypes };

// How a job (an address change, a numbering, a write, a restore, a repair)
// tells whoever started it how far it is. A dialog that runs a job passes its
// own, which shows the job where the technician is looking; the engine's
// reporter takes whatever no caller took.
class JobProgress {
public:
    virtual ~JobProgress() = default;

    // One command try of the job's was sent.
    virtual void stepProgress() {}
    // A job that goes through the checkers one by one begins on checker
    // `number` of `count` (from 1), at address `ip`.
    virtual void checkerStarted(int number, int count, const QString& ip)
    {
        (void)number;
        (void)count;
        (void)ip;
    }
    // The job has ended; `summary` says in one line what came of it.
    virtual void jobEnded(const QString& summary) { (void)summary; }
    // The job has saved its backup to `path`, whole, and is about to send.
    virtual void backupWritten(const QString& path) { (void)path; }
};

// A job's progress shown by a caller, and handed on to the sink it stands in
// front of: override what the caller shows itself and call the base.
class ForwardingJobProgress : public JobProgress {
public:
    explicit ForwardingJobProgress(JobProgress& next) : m_next(next) {}

    void stepProgress() override { m_next.stepProgress(); }
    void checkerStarted(int number, int count, const QString& ip) override
    {
        m_next.checkerStarted(number, count, ip);
    }
    void jobEnded(const QString& summary) override { m_next.jobEnded(summary); }
    void backupWritten(const QString& path) override { m_next.backupWritten(path); }

private:
    JobProgress& m_next;
};

// How the core tells its user what happens. The GUI shows boxes and fills the
// list, the command line prints, tests record; the texts and their order are
// part of the behaviour. It is also the progress sink of the jobs whose
// callers gave none.
class Reporter : public JobProgress {
public:
    virtual ~Reporter() = default;

    // An information box the user closes ("OK"); the core waits until it is closed.
    virtual void showMessage(const QString& text) = 0;
    // The general error report: a failure no handler expected (a registry read
    // that failed, say). The program goes on afterwards.
    virtual void showError(const QString& text) { showMessage(text); }
    // The socket failure warning, captioned "UWAGA"; the program ends afterwards.
    virtual void showSocketWarning(const QString& text) = 0;
    // The program is to end once control is back in its main loop.
    virtual void terminate() = 0;

    // Both address phases of a refresh are over; `bothSucceeded` when every checker answered both.
    virtual void addressPhasesEnded(bool bothSucceeded) { (void)bothSucceeded; }
    // A refresh is at `phase`, on checker `number` of `count` (both 0 while it searches).
    virtual void refreshProgress(RefreshPhase phase, int number, int count)
    {
        (void)phase;
        (void)number;
        (void)count;
    }
    virtual void clearRows() {}
    virtual void appendRow(const DeviceRow& row) { (void)row; }
    virtual void setRowType(int row, const QString& text)
    {
        (void)row;
        (void)text;
    }
};
