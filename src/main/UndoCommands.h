#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class TForm1;

// "Cofnij ostatnie zmiany" and "Przywróć z kopii…" in the window's tools
// menu, and the name of the last backup at the foot of the window. Every job
// of this run that changed a setting left a backup first; these put one back
// through the core's restore, after a question that says what it will do.
class UndoCommands : public QObject {
    Q_OBJECT
public:
    UndoCommands(TForm1& window, QMenu* tools);

    // A job saved its backup to `path`: the one the undo puts back next. The
    // backup of an undo's own restore is named, but not undone in turn: the
    // next undo goes back to the job before.
    void noteBackup(const QString& path);

    void undoLastChanges();
    void restoreFromBackup();
    // Asks, then restores `path` on a fresh list and refreshes it again; false
    // when the technician said "Nie" or the file could not be read.
    bool restoreFrom(const QString& path);

    QAction* undoAction() const { return m_undo; }
    QAction* restoreAction() const { return m_restore; }

private:
    // A question of the restore's, "Nie" by default.
    bool askYesNo(const QString& text);

    TForm1& m_window;
    QAction* m_undo;
    QAction* m_restore;
    void offerUndo();

    QStringList m_jobBackups; // of this run's jobs, the last one last
    bool m_undoing = false;
};
