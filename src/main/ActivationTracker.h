#pragma once

#include <QObject>

#include <functional>

class QWidget;
class QWindow;

// The main window refreshes its list whenever the technician comes back to it
// from another window of the program, so that whatever a dialog changed shows
// at once; coming back from another application, or from a box that must not
// count, leaves the list as it is. This follows the application's focus
// window to tell those apart, and gives the activation back to a window's
// owner when the window closes, where the platform does not.
class ActivationTracker : public QObject {
    Q_OBJECT
public:
    // `activated` runs on every activation of `window` that should refresh:
    // its first, and each one after a window of the program had the focus.
    ActivationTracker(QWidget& window, std::function<void()> activated);
    ~ActivationTracker() override;

    // Marks a box whose closing must not count as coming back from a window of the program.
    static void markTaskModal(QWidget* box);

    void onFocusWindowChanged(QWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    std::function<void()> m_activated;
    bool m_awaitingFirstActivation = true;
    bool m_cameFromOwnWindow = false;
};
