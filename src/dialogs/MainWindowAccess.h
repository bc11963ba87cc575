#pragma once

#include <functional>

class QDialog;
class QWidget;

// What the dialogs need of the main window: its refresh of the checker list,
// the slot of its selected row, the window itself, and a hold on the refresh
// its activation starts. The main window fills
// this in; tests give their own.
struct MainWindowAccess {
    std::function<void()> refresh;     // the main window's FormCreate
    std::function<int()> selectedSlot; // slot of the selected row (row n is slot n+1); 0 when none
    QWidget* window = nullptr;         // enabled, shown or repainted by the dialogs' cancel buttons
    // While held, the main window's activation starts no refresh (the wait after a save).
    std::function<void(bool hold)> holdRefreshes;
    // Hides a dialog that was shown to be filled; the activation of the main
    // window that the hiding causes starts no refresh.
    std::function<void(QDialog* dialog)> hideAfterSetup;
};
