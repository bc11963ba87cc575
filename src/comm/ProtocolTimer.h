#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

// A single-shot timer for protocol timeouts: it never fires before its
// interval has passed, and it fires even where precise timers do not.
//
// A precise timer keeps the figure exact, but under Wine a precise timer
// never fires in a console program once a UDP socket is open, and nobody has
// shown that every Windows delivers it either. A coarse timer fires there, at
// or a little around the interval; whichever of the two fires first checks
// the deadline itself and waits on for what is left.
class ProtocolTimer : public QObject {
    Q_OBJECT
public:
    explicit ProtocolTimer(QObject* parent = nullptr);

    void start(int milliseconds);
    void stop();
    bool isActive() const { return m_active; }
    // Milliseconds left, or -1 when the timer is not running.
    int remainingTime() const;

signals:
    void timeout();

private:
    void arm();
    void onTimer();

    QTimer m_precise;
    QTimer m_coarse;
    QDeadlineTimer m_deadline;
    QDeadlineTimer m_armedUntil; // when the precise timer that runs now fires
    bool m_active = false;
};
