#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Engine;
class QAction;
class QMenu;
class QWidget;
class StatusLine;

// "Cofnij ostatnie zmiany" and "Przywróć z kopii…" in the window's tools
// menu, and the name of the last backup at the foot of the window. Every job
// of this run that changed a setting left a backup first; these put one back
// through the core's restore, after a question that says what it will do.
class UndoCommands : public QObject {
    Q_OBJECT
public:
    // Its boxes stand over `window`; `refreshList` is the window's refresh,
    // run before a restore looks for the checkers and after it.
    UndoCommands(Engine& engine, StatusLine& statusLine, QWidget& window, std::function<void()> refreshList,
                 QMenu* tools);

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
    // A box whose closing refreshes the list, as every command's does.
    void showMessage(const QString& text);

    Engine& m_engine;
    StatusLine& m_statusLine;
    QWidget& m_window;
    std::function<void()> m_refreshList;
    QAction* m_undo;
    QAction* m_restore;
    void offerUndo();

    QStringList m_jobBackups; // of this run's jobs, the last one last
    bool m_undoing = false;
};
