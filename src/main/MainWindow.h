#pragma once

#include "CheckerList.h"
#include "WindowReporter.h"
#include "comm/Engine.h"

#include <QMainWindow>

#include <QStringList>

#include <functional>
#include <memory>

class ActivationTracker;
class StatusLine;
class UndoCommands;
class TForm2;
class TForm3;
class TForm5;
class QFrame;
class QLabel;
class QPushButton;
class QSettings;
class QWindow;
namespace platform {
class SystemSettings;
}

// The main window, with the list of checkers and the buttons that act
// on them. It refreshes the list whenever it becomes active again from another
// window of the program, so whatever a dialog changed shows at once. A main window to
// assistive technology as well: the controls stand in its central widget.
// A refresh keeps the selected checker selected, wherever it lists it.
// A status line at its foot says what a refresh is doing and what it found,
// and how the last job ended. The size it was made for is its smallest; it
// opens wide enough for every column of the list and tall enough for more
// rows, the list grows with it, and it can keep its size and place between runs.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const EngineSettings& settings = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    Engine& engine() { return m_engine; }
    WindowReporter& reporter() { return m_reporter; }
    StatusLine* statusLine() const { return m_statusLine; }
    // "Cofnij ostatnie zmiany" and "Przywróć z kopii…", and the last backup's name.
    UndoCommands* undoCommands() const { return m_undo; }
    // Whether what the engine reports now comes from a refresh.
    bool refreshRunning() const { return m_refreshesRunning > 0; }

    // Bound to the window's creation and to every activation; the button calls it directly.
    void FormCreate();
    void bPobierzIPClick();
    // The commands of the buttons and the list, under the names the tool's
    // technicians and its checks know them by.
    void lbIPClick();      // "Zmień IP": the selected checker's new address
    void Button2Click();   // "Zmień wszystkie IP": the numbering dialog
    void bUstawClick();    // "Ustaw": the selected checker's settings
    void bUstawWszClick(); // "Ustaw wszystkie": every checker's settings
    void lvIPDblClick();   // a double click or Enter on a row: as "Ustaw", or the repair

    // Set while the window prepares a dialog, and while the configuration dialog
    // waits hidden after a save; an activation then starts no refresh.
    bool DialogSetup = false;
    bool FirstActivation = true;

    static QString caption();

    // Where the configuration dialog's detection button reads this computer's
    // settings: the program's two positional parameters (its address and
    // mask), then `system` (the real system when empty).
    void setDetectionSources(const QStringList& parameters,
                             std::function<std::unique_ptr<platform::SystemSettings>()> system);

    // The application's focus window moved (ActivationTracker): the main window's own
    // activation refreshes the list when the user came from another window of the program.
    void onFocusWindowChanged(QWindow* window);

    // Keeps the window's size and place in `settings` when it closes, and
    // takes them from there now; false when none were kept yet.
    bool rememberPlacementIn(std::unique_ptr<QSettings> settings);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The dialogs, made once with the window and reused.
    TForm2* Form2;
    TForm3* Form3;
    TForm5* Form5;

    QFrame* Bevel1;
    CheckerList* lvIP;
    QPushButton* bPobierzIP;
    QPushButton* bZmienIP;
    QPushButton* Button2;
    QPushButton* bUstaw;
    QPushButton* bUstawWsz;
    // Hidden: the two state pictures the list's icons are made from.
    QLabel* Image1;
    QLabel* Image2;
    // Empty: they only extend the area the window was laid out in.
    QLabel* Label5;
    QLabel* Label1;

    void createDialogs();
    void buildMenu();
    // "Hasło modułów…": the password kept for this run; OK refreshes the list with it.
    void askModulePassword();
    // "Zapisz listę…": the list as the window shows it, for a spreadsheet, or as
    // the command line's `scan` records, for a script.
    void saveList();
    // The notes the list shows, read afresh: the command line may have changed them.
    void loadNotes();
    // A note the technician typed in the list: kept in the notes file, or refused with the reason.
    void keepNote(const QString& mac, const QString& note);
    // "Raport sklepu…": the shop's report for printing, with the masks the refresh does not read.
    void writeShopReport();
    // Hides a dialog that was shown to be filled, with DialogSetup set until
    // the activation of this window that the hide causes has arrived.
    void hideAfterSetup(QDialog* dialog);
    void repairModule(int slot);
    void buildControls();
    void applyRunTimeTexts();
    void fitButtonsToTexts();
    // The list and the frame grow with the window; the buttons keep to its right edge.
    void layOutClient();
    // Every column of the list whole, and more rows than the smallest size shows.
    QSize openingSize() const;
    // A command that does nothing without a selected checker says what it needs.
    bool explainWithoutSelection(const QPushButton* command);
    void showWhereTheFocusIs(QWidget* focused);
    void runRefresh();

    // Made before the engine, which reports to it from its construction on.
    WindowReporter m_reporter;
    Engine m_engine;
    StatusLine* m_statusLine = nullptr;
    UndoCommands* m_undo = nullptr;
    int m_extraWidth = 0; // the button column's widening for this platform's fonts
    ActivationTracker* m_activation = nullptr;
    int m_refreshesRunning = 0;
    QString m_macToSelect; // by the refresh when it ends
    QString m_notesNotice; // said once, not at every refresh
    std::unique_ptr<QSettings> m_placement;
};
