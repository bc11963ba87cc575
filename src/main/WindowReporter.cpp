#include "WindowReporter.h"

#include "ActivationTracker.h"
#include "CheckerList.h"
#include "StatusLine.h"
#include "UndoCommands.h"

#include "controls/InformationBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

void WindowReporter::showMessage(const QString& text)
{
    // What the engine reports comes either from a refresh or from a command.
    // Closing a box that the running refresh raised itself lets that refresh
    // go on to its end instead of starting another one inside it.
    showInformation(text, m_views.refreshRunning && m_views.refreshRunning());
}

void WindowReporter::showCommandMessage(const QString& text)
{
    showInformation(text, false);
}

void WindowReporter::showCommandMessage(const QString& text, const QStringList& details)
{
    controls::showInformationBox(boxOwner(), text, QMessageBox::NoIcon, [&](QMessageBox& box) {
        box.setDetailedText(details.join(QLatin1Char('\n')));
    });
}

QWidget* WindowReporter::boxOwner() const
{
    // A box raised while a dialog is open belongs to that dialog.
    QWidget* dialog = QApplication::activeModalWidget();
    return dialog ? dialog : m_views.window;
}

void WindowReporter::showInformation(const QString& text, bool raisedByRefresh)
{
    QWidget* owner = boxOwner();
    controls::showInformationBox(owner, text, QMessageBox::NoIcon, [&](QMessageBox& box) {
        if (owner == m_views.window && raisedByRefresh)
            ActivationTracker::markTaskModal(&box);
    });
}

void WindowReporter::showError(const QString& text)
{
    controls::showInformationBox(boxOwner(), text, QMessageBox::Critical);
}

void WindowReporter::showSocketWarning(const QString& text)
{
    // The parts of the warning are separated by carriage returns; a Qt label breaks lines on line feeds.
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("UWAGA"), shown, QMessageBox::Ok, m_views.window);
    ActivationTracker::markTaskModal(&box);
    box.exec();
}

void WindowReporter::terminate()
{
    // The program ends when control is back in the main loop; what runs now
    // finishes first (the engine makes every wait return at once). Without a
    // main loop running (a test driving the window) there is nothing to end.
    QTimer::singleShot(0, qApp, [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    });
}

void WindowReporter::addressPhasesEnded(bool bothSucceeded)
{
    // The hourglass stays until a refresh gets through both address phases.
    if (bothSucceeded && m_views.window)
        m_views.window->setCursor(Qt::ArrowCursor);
    if (m_views.refreshButton)
        m_views.refreshButton->setEnabled(true);
}

void WindowReporter::clearRows()
{
    if (m_views.list)
        m_views.list->clearRows();
}

void WindowReporter::appendRow(const DeviceRow& row)
{
    if (m_views.list)
        m_views.list->appendRow(row);
}

void WindowReporter::setRowType(int row, const QString& text)
{
    if (m_views.list)
        m_views.list->setRowType(row, text);
}

void WindowReporter::checkerStarted(int number, int count, const QString& ip)
{
    if (m_views.statusLine)
        m_views.statusLine->showJobProgress(number, count, ip);
}

void WindowReporter::backupWritten(const QString& path)
{
    if (m_views.undo)
        m_views.undo->noteBackup(path);
}

void WindowReporter::jobEnded(const QString& summary)
{
    if (m_views.statusLine)
        m_views.statusLine->showJobEnded(summary);
}

void WindowReporter::refreshProgress(RefreshPhase phase, int number, int count)
{
    if (m_views.statusLine)
        m_views.statusLine->showRefreshProgress(phase, number, count);
}
