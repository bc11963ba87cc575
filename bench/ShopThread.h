#pragma once

// What the benchmarks that race the tool against a plain-sockets script share:
// the simulated shop in a thread of its own, and the clocks and medians they
// report with. Linux only, as those benchmarks are.

#include "comm/EngineSettings.h"
#include "sim/CheckerConfig.h"
#include "sim/SimulatedLan.h"

#include <QElapsedTimer>
#include <QList>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <pthread.h>

inline double cpuSecondsOf(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
}

inline double threadCpuSeconds()
{
    return cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
}

inline double processCpuSeconds()
{
    return cpuSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

inline double elapsedMs(const QElapsedTimer& wall)
{
    return static_cast<double>(wall.nsecsElapsed()) / 1e6;
}

// A simulated shop alive in a thread of its own for the whole run, so that a
// blocking script in the main thread is answered as promptly as the tool. It
// counts the datagrams it receives, by channel, so that a benchmark can show
// that both sides sent the same ones, and it knows its own thread's CPU.
class ShopThread : public QThread {
public:
    struct Shop {
        QString broadcast;
        quint16 modulePort = 0;
        quint16 checkerPort = 0;
    };
    struct Counts {
        int moduleCommands = 0;
        int checkerFrames = 0;
        int answers = 0;
        bool operator==(const Counts&) const = default;
        Counts operator-(const Counts& before) const
        {
            return {moduleCommands - before.moduleCommands, checkerFrames - before.checkerFrames,
                    answers - before.answers};
        }
    };

    ShopThread(QList<sim::CheckerConfig> checkers, QString broadcast)
        : m_checkers(std::move(checkers)), m_broadcast(std::move(broadcast))
    {
    }
    ~ShopThread() override
    {
        quit();
        wait();
    }

    // Empty broadcast address: the shop could not start (the reason in `error`).
    Shop waitStarted(QString* error = nullptr)
    {
        start();
        m_ready.acquire();
        if (error)
            *error = m_error;
        return m_shop;
    }

    Counts received() const { return {m_moduleCommands.load(), m_checkerFrames.load(), m_answers.load()}; }
    // What the shop received once the last datagrams sent to it have arrived.
    Counts receivedWhenQuiet() const
    {
        Counts last = received();
        for (int stable = 0; stable < 3;) {
            QThread::msleep(10);
            const Counts now = received();
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
        return last;
    }
    double cpuSeconds() const
    {
        clockid_t clock{};
        return pthread_getcpuclockid(m_handle, &clock) == 0 ? cpuSecondsOf(clock) : 0;
    }

protected:
    void run() override
    {
        m_handle = pthread_self();
        sim::SimulatedLan lan;
        for (const sim::CheckerConfig& c : m_checkers)
            lan.addChecker(c);
        lan.setLogKept(false);
        QObject::connect(&lan, &sim::SimulatedLan::logged, &lan, [this](const sim::LogEntry& entry) {
            if (entry.direction == sim::LogEntry::Direction::Sent)
                ++m_answers;
            else if (entry.channel == sim::LogEntry::Channel::Module)
                ++m_moduleCommands;
            else
                ++m_checkerFrames;
        });
        if (lan.start(m_broadcast, 0, 0, &m_error))
            m_shop = {lan.broadcastAddress(), lan.modulePort(), lan.checkerPort()};
        m_ready.release();
        if (lan.isRunning())
            exec();
    }

private:
    QList<sim::CheckerConfig> m_checkers;
    QString m_broadcast;
    QString m_error;
    Shop m_shop;
    QSemaphore m_ready;
    pthread_t m_handle{};
    std::atomic<int> m_moduleCommands{0};
    std::atomic<int> m_checkerFrames{0};
    std::atomic<int> m_answers{0};
};

inline EngineSettings settingsFor(const ShopThread::Shop& shop)
{
    EngineSettings settings;
    settings.broadcastAddress = shop.broadcast;
    settings.modulePort = shop.modulePort;
    settings.checkerPort = shop.checkerPort;
    settings.initialCommandPort = settings.localCommandPort = settings.localCheckerPort = 0;
    return settings;
}
