#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace controls {

// Paints a widget whose state a job changes hundreds of times a second (a
// status line, a progress bar) at most once a frame. The state itself changes
// at once, text and value as a screen reader reads them; only the painting
// waits for the next frame, when it shows the latest state. Painted for every
// change, the window would spend most of a job's time drawing pictures nobody
// can see.
class FramePainter : public QObject {
public:
    explicit FramePainter(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        m_frame.setSingleShot(true);
        m_frame.setInterval(kFrameMs);
        connect(&m_frame, &QTimer::timeout, this, [this] {
            if (m_widget)
                m_widget->update();
        });
    }

    // Makes `change` to the widget without painting it now.
    template <typename Change> void change(Change&& change)
    {
        const bool wasDisabled = m_widget->testAttribute(Qt::WA_UpdatesDisabled);
        // The attribute, not setUpdatesEnabled(): that one paints the widget again at once when re-enabled.
        m_widget->setAttribute(Qt::WA_UpdatesDisabled, true);
        change();
        m_widget->setAttribute(Qt::WA_UpdatesDisabled, wasDisabled);
        if (!m_frame.isActive())
            m_frame.start();
    }

private:
    static constexpr int kFrameMs = 16;

    QPointer<QWidget> m_widget;
    QTimer m_frame;
};

} // namespace controls
