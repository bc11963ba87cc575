#include "ActivationTracker.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {
// A window whose closing does not count as the user coming back to the main
// window from another window of the program: the task-modal boxes, and the
// boxes a running refresh raises itself.
const char* const kNoRefreshOnReturn = "checkerconfNoRefreshOnReturn";
} // namespace

ActivationTracker::ActivationTracker(QWidget& window, std::function<void()> activated)
    : QObject(&window), m_window(window), m_activated(std::move(activated))
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ActivationTracker::onFocusWindowChanged);
    qApp->installEventFilter(this);
}

ActivationTracker::~ActivationTracker()
{
    // Closing the window as it is destroyed moves the focus; what follows the
    // focus is gone by then.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

void ActivationTracker::markTaskModal(QWidget* box)
{
    box->setProperty(kNoRefreshOnReturn, true);
}

void ActivationTracker::onFocusWindowChanged(QWindow* window)
{
    if (!window)
        return;
    if (window != m_window.windowHandle()) {
        // Closing a window of the program brings the user back here; a system-wide
        // warning does not count as one of ours.
        bool noRefresh = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                noRefresh = top->property(kNoRefreshOnReturn).toBool();
        }
        m_cameFromOwnWindow = !noRefresh;
        return;
    }
    // Coming back from another application leaves the list as it is.
    const bool refresh = m_awaitingFirstActivation || m_cameFromOwnWindow;
    m_awaitingFirstActivation = false;
    m_cameFromOwnWindow = false;
    if (refresh)
        m_activated();
}

bool ActivationTracker::eventFilter(QObject* watched, QEvent* event)
{
    // When a window of the program that has the focus closes, its owner becomes
    // active again. Window managers do that, but neither a bare X server nor
    // the offscreen platform does, and the list's refresh depends on it. A box
    // over a dialog gives the focus back to the dialog, not to this window.
    if (event->type() == QEvent::Hide && watched != &m_window && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowHandle() &&
            QGuiApplication::focusWindow() == widget->windowHandle() && m_window.isVisible()) {
            QWidget* owner = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
            if (owner && owner != &m_window && owner->isVisible())
                owner->activateWindow();
            else
                m_window.activateWindow();
        }
    }
    return QObject::eventFilter(watched, event);
}
