#pragma once

#include "dialogs/MainWindowAccess.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace config {
struct SingleSave;
}
namespace platform {
class SystemSettings;
}

class Engine;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TRIPEdit;
namespace controls {
class FramePainter;
}

// The dialog that writes the network profile to the checker of the
// main window's selected row, or the server, mask and router to every checker
// of the table at once. It fills itself for the one or the other as it opens,
// and its caption says which.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(Engine& engine, MainWindowAccess mainWindow, QWidget* parent = nullptr);
    ~TForm2() override;

    // Opens modally for one checker, with the values the last refresh left
    // for it and the mask read from its module meanwhile.
    void openForChecker(const config::SingleSave& checker);
    // Opens modally for every checker of the table, each address to be ticked.
    void openForEveryChecker();
    // What opening writes into the dialog (and, for one checker, sends to read
    // its mask), without opening it.
    void fillForChecker(const config::SingleSave& checker);
    void fillForEveryChecker();

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void FormClose();
    void BitBtn1Click();

    // The program's two positional parameters (this computer's address and
    // mask), which the detection button takes before the system's settings.
    QStringList CommandLineParameters;
    // Where the detection button reads this computer's settings; the real
    // system unless a test says otherwise.
    std::function<std::unique_ptr<platform::SystemSettings>()> systemSettings;

    // Advances the progress bar by its step, once per command try of a save.
    void StepProgress();

    // The selected item of rgTryb: 0 three-line/free, 1 two-line, -1 none.
    int rgTrybItemIndex() const;
    void setRgTrybItemIndex(int index);

    QFrame* Bevel1;
    QLabel* Label11;
    QLineEdit* eMac;
    QLabel* Label2;
    QLineEdit* mIPSpr;
    QLabel* Label1;
    TRIPEdit* mRIP;
    QCheckBox* cbZmien3;
    QLabel* Label4;
    TRIPEdit* mIPSerw;
    QCheckBox* cbZmien1;
    QLabel* Label3;
    TRIPEdit* mSubnet;
    QCheckBox* cbZmien2;
    QPushButton* BitBtn1;
    QLabel* Label9;
    QGroupBox* rgTryb;
    QProgressBar* pbZapis;
    // A new password for the modules written; empty keeps each one's own.
    QLabel* lNoweHaslo;
    QLineEdit* eNoweHaslo;
    // The same again: both must agree before anything is sent.
    QLabel* lPowtorzHaslo;
    QLineEdit* ePowtorzHaslo;
    QPushButton* Button2;
    QPushButton* Button1;

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void fitToTexts();
    void nameControls();
    void beginWrite();
    void finishSave(bool settle);
    void showMessage(const QString& text);
    // The new module password typed, or nothing to keep each module's own;
    // false (with the refusal shown) when no module could take it.
    bool takeNewPassword(std::optional<QString>* password);
    void adoptNewPassword();
    void clearPasswords();
    void showModeFor(bool modeCapable);

    Engine& m_engine;
    MainWindowAccess m_mainWindow;
    // What the dialog was last filled for: one checker, or every checker
    // (ConfigurationFlows.cpp). As created, it shows the "Zmień" boxes of every checker.
    class Flow {
    public:
        explicit Flow(TForm2& form) : m_form(form) {}
        virtual ~Flow() = default;
        // What "Zapisz" sends, after the checks of what the form holds.
        virtual void save() = 0;

    protected:
        TForm2& m_form;
    };
    class OneCheckerFlow;
    class EveryCheckerFlow;
    std::shared_ptr<Flow> m_flow;
    // Shared with the save that runs it: a filling during the save's waits
    // replaces the dialog's, not the running one.
    std::shared_ptr<Flow> currentFlow();
    QButtonGroup* m_rgTrybItems;
    // A save steps the bar for every command try; it is painted at most once a frame.
    controls::FramePainter* m_progressPainter;
    bool m_saving = false;
};
