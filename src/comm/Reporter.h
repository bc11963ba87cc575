#pragma once

#include "DeviceTable.h"

#include <QString>

// The steps of a refresh, in their order.
enum class RefreshPhase { Searching, ServerAddresses, RouterAddresses, CheckerTypes };

// How the core tells its user what happens. The GUI shows boxes and fills the
// list, the command line prints, tests record; the texts and their order are
// part of the behaviour.
class Reporter {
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
    virtual void stepProgress() {}
    // A write or an address change that goes through the checkers one by one
    // begins on checker `number` of `count` (from 1), at address `ip`.
    virtual void checkerStarted(int number, int count, const QString& ip)
    {
        (void)number;
        (void)count;
        (void)ip;
    }
    // A job (an address change, a numbering, a write, a repair) has ended;
    // `summary` says in one line what came of it.
    virtual void jobEnded(const QString& summary) { (void)summary; }
    // A write job has saved its backup to `path`, whole, and is about to send.
    virtual void backupWritten(const QString& path) { (void)path; }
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
