#include "WindowReporter.h"

#include "MainWindow.h"
#include "StatusLine.h"
#include "UndoCommands.h"

#include "controls/InformationBox.h"
#include "dialogs/ConfigurationDialog.h"
#include "dialogs/NumberAllDialog.h"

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
    showInformation(text, m_window.refreshRunning());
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
    return dialog ? dialog : &m_window;
}

void WindowReporter::showInformation(const QString& text, bool raisedByRefresh)
{
    QWidget* owner = boxOwner();
    controls::showInformationBox(owner, text, QMessageBox::NoIcon, [&](QMessageBox& box) {
        if (owner == &m_window && raisedByRefresh)
            TForm1::markTaskModal(&box);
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
    QMessageBox box(QMessageBox::Warning, QStringLiteral("UWAGA"), shown, QMessageBox::Ok, &m_window);
    TForm1::markTaskModal(&box);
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
    if (bothSucceeded)
        m_window.setCursor(Qt::ArrowCursor);
    m_window.bPobierzIP->setEnabled(true);
}

void WindowReporter::clearRows()
{
    m_window.lvIP->clearRows();
}

void WindowReporter::appendRow(const DeviceRow& row)
{
    // The rows come in the table's order, once the refresh has read the routers.
    const int slot = m_window.lvIP->rowsListed() + 1;
    m_window.lvIP->appendRow(row, slot <= kSlotCount ? m_window.engine().Devices[slot].RouterIP : QString());
}

void WindowReporter::setRowType(int row, const QString& text)
{
    m_window.lvIP->setRowType(row, text);
}

void WindowReporter::stepProgress()
{
    m_window.Form2->StepProgress();
}

void WindowReporter::checkerStarted(int number, int count, const QString& ip)
{
    m_window.statusLine()->showJobProgress(number, count, ip);
    if (m_window.Form5->isVisible())
        m_window.Form5->showProgress(number, count, ip);
}

void WindowReporter::backupWritten(const QString& path)
{
    if (UndoCommands* undo = m_window.undoCommands())
        undo->noteBackup(path);
}

void WindowReporter::jobEnded(const QString& summary)
{
    m_window.statusLine()->showJobEnded(summary);
}

void WindowReporter::refreshProgress(RefreshPhase phase, int number, int count)
{
    m_window.statusLine()->showRefreshProgress(phase, number, count);
}
