#pragma once

#include "MainWindowAccess.h"

#include <QDialog>

class Engine;
struct EngineSettings;
namespace config {
struct AssignmentOutcome;
}
class QLabel;
class QPushButton;
class TRIPEdit;

// Before a checker is given `address` outside every network of this computer,
// where it drops out of this computer's reach: asks the technician over
// `owner`. True when the address stays within reach or the answer is "Tak".
bool MayLeaveThisComputersNetworks(QWidget* owner, const EngineSettings& settings, const QString& address);

// What the two dialogs that give checkers new addresses share: the engine and
// the main window they work for, the "Cofnij" and "Zapisz" pair (Esc and
// Enter), the address field that has the focus whenever the dialog opens, and
// the message boxes shown over the dialog.
class AddressDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* bCofnij;
    QPushButton* bZapisz;

    virtual void bZapiszClick() = 0;
    virtual void bCofnijClick() = 0;

protected:
    AddressDialog(Engine& engine, MainWindowAccess main, QWidget* parent);

    TRIPEdit* makeAddressField(const char* objectName, const QRect& geometry);
    // The buttons come after the address field in the tab order.
    void placeButtons(int y, int cofnijX, int zapiszX);
    void setButtonTexts();
    // The address field takes its name from the label beside it.
    void labelAddressField(QLabel* label);
    virtual TRIPEdit* addressField() const = 0;

    // A box over the dialog, as the rest of the program shows information; the
    // dialog takes the focus back when it closes so that the address can be corrected.
    void showMessage(const QString& text);
    // The question of MayLeaveThisComputersNetworks over the dialog; after a
    // "Nie" the address is there to be corrected.
    bool mayLeaveThisComputersNetworks(const QString& address);
    // After a change: the main window's refresh runs while the dialog is still
    // on the screen, and the dialog leaves it when the refresh has finished,
    // once it has told the technician of every checker that the refresh did
    // not find at its new address.
    void refreshMainWindowThenClose(const config::AssignmentOutcome& outcome);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Gives the dialog the focus back, in the address's first field.
    void backToTheAddress();

    Engine& m_engine;
    MainWindowAccess m_main;
};
