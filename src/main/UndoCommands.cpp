/*
 * Keeps a stack of the backups that this run's jobs reported and puts settings back from the
 * newest one, or from a file picked in a dialog. noteBackup() pushes paths and offerUndo() matches
 * the menu action to what is left. Both commands end in restoreFrom(), which reads, asks,
 * refreshes, restores and reports, in that order. While an undo runs, m_undoing keeps the backups
 * reported meanwhile off the stack, so repeated undos walk back through the jobs instead of
 * swapping between two states.
 */
#include "UndoCommands.h"

#include "ActivationTracker.h"
#include "StatusLine.h"
#include "comm/Engine.h"
#include "config/Backup.h"
#include "config/Restore.h"
#include "controls/InformationBox.h"
#include "dialogs/BackupListDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>

namespace {

const QString kNothingToUndo =
    QStringLiteral("Nie ma czego cofnąć: w tym uruchomieniu programu nie zmieniono ustawień żadnej "
                   "sprawdzarki albo cofnięto już każdą zmianę. Starsze zmiany: „Przywróć z kopii…”.");

// The two-string arg() fills %1 and %2 together, which leaves %3 for the count. The time is turned
// into local time, so that it matches the clock the technician sees.
QString restoreQuestion(const config::Backup& backup)
{
    return QStringLiteral("Przywrócić ustawienia sprzed zadania „%1” z %2?\n\n"
                          "Sprawdzarek w kopii: %3. Każda, odnaleziona po MAC, odzyska adres IP, IP serwera, "
                          "IP routera, maskę i tryb wyświetlania z kopii, a jej moduł zostanie uruchomiony "
                          "ponownie. Przedtem program zapisze kopię obecnych ustawień.")
        .arg(config::JobName(backup.job),
             QLocale(QLocale::Polish)
                 .toString(backup.time.toLocalTime(), QStringLiteral("d.MM.yyyy HH:mm:ss")))
        .arg(backup.checkers.size());
}

} // namespace

// The window is the QObject parent, so this object is deleted with it. The engine, the status line
// and the window are held by reference and have to outlive every command.
UndoCommands::UndoCommands(Engine& engine, StatusLine& statusLine, QWidget& window,
                           std::function<void()> refreshList, QMenu* tools)
    : QObject(&window), m_engine(engine), m_statusLine(statusLine), m_window(window),
      m_refreshList(std::move(refreshList))
{
    tools->addSeparator();
    m_undo =
        tools->addAction(QStringLiteral("&Cofnij ostatnie zmiany"), this, &UndoCommands::undoLastChanges);
    m_undo->setObjectName(QStringLiteral("actionUndoLastChanges"));
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // No job has left a backup yet. Restoring from a file does not depend on this run, so that
    // action stays enabled.
    m_undo->setEnabled(false);
    m_undo->setToolTip(kNothingToUndo);
    m_restore =
        tools->addAction(QStringLiteral("&Przywróć z kopii…"), this, &UndoCommands::restoreFromBackup);
    m_restore->setObjectName(QStringLiteral("actionRestoreFromBackup"));
    // A QMenu hides the tooltips of its actions by default, and the undo action explains there why
    // it is disabled or which backup it would use.
    tools->setToolTipsVisible(true);
}

void UndoCommands::noteBackup(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    m_statusLine.showBackup(QStringLiteral("Kopia ustawień: %1").arg(name), QDir::toNativeSeparators(path));
    // The status line names every backup, but one reported during an undo is not stacked.
    if (!m_undoing)
        m_jobBackups << path;
    offerUndo();
}

// Only the end of the stack is checked. With A, B and C stacked and the files of A and C gone, C
// is dropped now, and A only once B has been taken off.
void UndoCommands::offerUndo()
{
    // A backup removed meanwhile (the folder keeps only so many) can no longer be put back.
    while (!m_jobBackups.isEmpty() && !QFileInfo::exists(m_jobBackups.last()))
        m_jobBackups.removeLast();
    m_undo->setEnabled(!m_jobBackups.isEmpty());
    m_undo->setToolTip(m_jobBackups.isEmpty() ? kNothingToUndo
                                              : QStringLiteral("Przywraca ustawienia z kopii %1.")
                                                    .arg(QFileInfo(m_jobBackups.last()).fileName()));
}

void UndoCommands::undoLastChanges()
{
    // The file may have disappeared since the action was last enabled, so the stack is checked
    // again before its last entry is used.
    offerUndo();
    if (m_jobBackups.isEmpty()) {
        showMessage(kNothingToUndo);
        return;
    }
    // Set around the whole restore, because noteBackup() is called from within it.
    m_undoing = true;
    const bool restored = restoreFrom(m_jobBackups.last());
    m_undoing = false;
    // After a "Nie" or an unreadable file the backup stays on the stack, so the same undo can be
    // tried again.
    if (restored)
        m_jobBackups.removeLast();
    offerUndo();
}

void UndoCommands::restoreFromBackup()
{
    BackupListDialog dialog(config::BackupFolder(m_engine.settings()), &m_window);
    ActivationTracker::markTaskModal(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // m_undoing stays false here, so a backup reported during this restore is stacked and can
    // itself be undone.
    restoreFrom(dialog.chosenFile());
}

bool UndoCommands::askYesNo(const QString& text)
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Przywracanie ustawień"), text,
                         QMessageBox::Yes | QMessageBox::No, &m_window);
    question.setDefaultButton(QMessageBox::No);
    question.setWindowModality(Qt::ApplicationModal);
    ActivationTracker::markTaskModal(&question);
    // Only "Tak" counts as consent; closing the box with Escape gives the answer No.
    return question.exec() == QMessageBox::Yes;
}

void UndoCommands::showMessage(const QString& text)
{
    controls::showInformationBox(&m_window, text);
}

bool UndoCommands::restoreFrom(const QString& path)
{
    const config::ReadBackup read = config::ReadBackupFile(path);
    if (!read.backup) {
        showMessage(read.refusal);
        return false;
    }
    // Up to this point nothing has been refreshed or changed, so a refusal leaves no trace.
    if (!askYesNo(restoreQuestion(*read.backup)))
        return false;
    // Found where each checker is now, not where the list last saw it.
    m_refreshList();
    const config::RestoreOutcome outcome = config::RestoreFromBackup(
        m_engine, *read.backup, config::RestoreMode::Restore, [this](const QString& warning) {
            // The restore waits for this answer, which is passed back to it as the callback's
            // result.
            return askYesNo(warning + QStringLiteral("\n\nNadać mimo to ten adres?"));
        });
    QStringList problems;
    for (const config::CheckerRestore& checker : outcome.checkers) {
        // The restore's own box named the folder it could not back up into.
        if (!checker.message.isEmpty() && checker.result != config::RestoreResult::NotBackedUp)
            problems << QStringLiteral("%1: %2").arg(checker.mac, checker.message);
    }
    // The list is refreshed once either way: directly here, or by closing the box that lists the
    // problems.
    if (problems.isEmpty())
        m_refreshList();
    else
        showMessage(problems.join(QLatin1Char('\n')));
    // True means that the restore was carried out, even if some checkers reported problems; the
    // undo then moves on to the job before.
    return true;
}
