#pragma once

#include "DeviceTable.h"
#include "EngineSettings.h"
#include "ProtocolTimer.h"
#include "ReplyJudge.h"
#include "Reporter.h"
#include "ScanResult.h"
#include "TibboProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class NetworkEndpoint;
}

// The one place every conversation with a checker goes through: the device
// table, the pending exchange, the two UDP endpoints and the reply timer.
//
// A sender marks an exchange pending, sends one datagram and waits while the
// event loop runs until HandleReply settles it. Because the event loop runs,
// the user can start another exchange, even a whole refresh, inside that wait.
// The rules that keep this safe live here and nowhere else:
//  - an exchange begun inside another one's wait suspends it; when the inner
//    one ends, the outer one goes on with its own kind, peer, socket and the
//    time it had left, and never takes the inner one's answer as its own;
//  - a refresh that starts while another one runs supersedes it: the
//    interrupted one ends as soon as control comes back to it and touches
//    neither the table nor the list;
//  - once the program is ending, every wait returns at once and no socket is
//    opened again.
class Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(Reporter& reporter, const EngineSettings& settings = {}, QObject* parent = nullptr);
    ~Engine() override;

    const EngineSettings& settings() const { return m_settings; }
    Reporter& reporter() { return m_reporter; }
    // Where the running job reports how far it is: the sink its caller gave
    // (JobProgressScope), or the reporter.
    JobProgress& jobProgress() { return m_jobProgress ? *m_jobProgress : m_reporter; }

    // Gives the jobs run while it lives `progress` as their sink.
    class JobProgressScope {
    public:
        JobProgressScope(Engine& engine, JobProgress& progress)
            : m_engine(engine), m_previous(engine.m_jobProgress)
        {
            engine.m_jobProgress = &progress;
        }
        ~JobProgressScope() { m_engine.m_jobProgress = m_previous; }
        JobProgressScope(const JobProgressScope&) = delete;
        JobProgressScope& operator=(const JobProgressScope&) = delete;

    private:
        Engine& m_engine;
        JobProgress* m_previous;
    };

    // The state of the innermost pending exchange, under the names the people
    // who know this tool use.
    DeviceTable Devices;
    int ReplyStatus = tibbo::kSuccess;
    reply::Kind ReplyKind = reply::Kind::Echo;
    QByteArray LastReply;

    platform::NetworkEndpoint& GniazdoTransmisjiRozkazowDoTibbo() { return *m_commandSocket; }
    platform::NetworkEndpoint& GniazdoTransmisjiRozkazowDoSprawdzarki() { return *m_checkerSocket; }
    ProtocolTimer& Timeout() { return m_timeout; }

    // --- the reply engine
    void HandleReply(const QByteArray& reply, const QString& source, reply::Kind kind);
    // Waits until the innermost exchange is settled, or the program is ending.
    void WaitForReply();
    bool IsKnownMac(const QByteArray& reply) const;
    // Lets the event loop run for the given time; the user, the sockets and
    // the timer go on meanwhile. Returns early once the program is ending or
    // the refresh that waits has been superseded.
    void ProcessMessagesFor(int milliseconds);

    // --- the module's command protocol
    int SendTibboCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress);
    // The module passwords of this run, kept in memory only; none (the
    // default) logs in with the modules' factory password alone. A module
    // is logged in with the one it accepts, remembered for the run.
    // Replaces the passwords with this one (none where it is empty).
    void SetModulePassword(const QString& password);
    // Adds one to those held; modules that denied the others are tried again.
    void AddModulePassword(const QString& password);
    void ForgetModulePasswords();
    int ModulePasswordCount() const { return static_cast<int>(m_passwords.size()); }
    bool HasModulePassword() const { return !m_passwords.isEmpty(); }
    // A module at `ip` with `mac` was given `password` by a write: it logs in
    // with that from now on, and the others keep theirs.
    void RememberModulePassword(const QString& ip, const QString& mac, const QString& password);
    // Logs the module at `ip` in: with the empty password, and where the module
    // denies it, with each password held that it has not refused in this
    // refresh; a module whose password is known gets it at once. Returns 0 or
    // the last login's code.
    int LogIn(const QString& ip, int tries, bool stepProgress = false);
    // The password the module at `ip` was last logged in with: the one it
    // accepted, else the empty one.
    QString PasswordInUse(const QString& ip) const;
    // Modules that denied the login, by address, since the passwords last
    // changed: the empty login and every password held, or, with none held,
    // the empty one.
    const QSet<QString>& ModulesDenyingPassword() const { return m_denyingPassword; }
    int AssignIpByMac(const QString& newIp, const QString& mac, int repeats);
    int ReadDestinationIp(QString& value, const QString& ip, int repeats);
    int ReadGatewayIp(QString& value, const QString& ip, int repeats);
    int ReadNetmask(QString& value, const QString& ip, int repeats);
    // Reads one setting (a two-letter code) with a login before each try, and
    // shows nothing: the caller says what came of it.
    int ReadModuleSetting(QString& value, const QString& ip, const char* code, int repeats);
    // The mask last read from the module at `ip` since the last search began:
    // a backup taken before a write keeps it without asking again.
    std::optional<QString> MaskReadAt(const QString& ip) const;
    // Sends one module command and does not wait for its answer (a restart has none).
    void SendCommandWithoutAnswer(const QString& ip, const QByteArray& command);

    // --- the checker's frames
    int SendCheckerFrame(const QString& ip, const QByteArray& frame, reply::Kind kind);
    // The display-mode frame and the code of its exchange; SetCheckerMode is its success flag.
    int SendModeFrame(int modeIndex, const QString& ip);
    bool SetCheckerMode(int modeIndex, const QString& ip);

    // --- the discovery cycle, in the order a refresh runs it
    void StartDiscovery();
    bool QueryServerAddresses();
    bool QueryRouterAddresses();
    void FillDeviceList();
    void QueryCheckerTypes();
    // The whole cycle, in that order. False when it did not run to its end:
    // another refresh superseded it or the program is ending; the table and
    // the list then belong to whoever came after.
    bool RunDiscoveryCycle();
    // The rows the last refresh reported, as the list shows them.
    const QList<DeviceRow>& ListRows() const { return m_listRows; }
    // The checkers of the last refresh in the list's order, for a front end to show its own way.
    QList<CheckerRecord> ScanResult() const { return CheckerRecords(Devices, m_listRows); }

    // --- the search a script needs
    // Every checker that answers the echo is asked for its server, its router
    // and its type, whatever the others do: a silent checker costs its own
    // timeouts only. The table and the list end as a refresh leaves them, in
    // the list's order. The window keeps RunDiscoveryCycle, whose phases stop
    // at the first failure. False as there.
    bool RunCompleteDiscovery();
    // What the last complete discovery read of each checker, by MAC.
    const QHash<QString, ValueReads>& ValueReadsByMac() const { return m_valueReads; }

    // Restarts every listed module without waiting for answers, then closes
    // both sockets; the program is ending from then on.
    void RestartAllAndClose();

    bool terminationRequested() const { return m_ending; }
    // True when the code running now should give up: the program is ending,
    // or it belongs to a refresh that another one has superseded.
    bool cancelled() const;

private:
    enum class Endpoint { Command, Checker };

    // An exchange that was pending when another one began inside its wait.
    struct SuspendedExchange {
        int status;
        reply::Kind kind;
        QByteArray lastReply;
        QString peer;
        Endpoint endpoint;
        int remainingMs; // of its reply timeout; -1 when the timer was not running
    };

    // What one exchange came to; `reply` is the answer it accepted, if any.
    struct Outcome {
        int status;
        QByteArray reply;
    };

    // Performs one exchange: begin, send, wait, settle, and put back the
    // exchange it interrupted. `peer` empty: sent as a broadcast, and any
    // source may answer. A send that fails ends the exchange at once with
    // `sendFailure`: the peer is out of reach, or the socket's warning has been shown.
    Outcome exchange(reply::Kind kind, const QString& peer, Endpoint endpoint, const QByteArray& payload,
                     int sendFailure);
    void suspendPendingExchange();
    void resumeSuspendedExchange();
    void beginExchange(reply::Kind kind, const QString& peer, Endpoint endpoint);
    bool send(Endpoint endpoint, const QByteArray& payload, const QString& address);
    // Runs the event loop until `done` holds, the program is ending, or the
    // refresh the waiting code belongs to has been superseded.
    template <typename Done> void waitUntil(Done done);
    // The innermost wait's end condition, for the event loop's last look
    // before it blocks.
    struct WaitEnd {
        bool (*reached)(const void* condition);
        const void* condition;
    };
    void wakeIfWaitEnded();

    // Marks the code running in its scope as belonging to refresh `run` (0: to none).
    class ActiveRun {
    public:
        ActiveRun(Engine& engine, int run) : m_engine(engine), m_saved(engine.m_activeRun)
        {
            engine.m_activeRun = run;
        }
        ~ActiveRun() { m_engine.m_activeRun = m_saved; }
        ActiveRun(const ActiveRun&) = delete;
        ActiveRun& operator=(const ActiveRun&) = delete;

    private:
        Engine& m_engine;
        int m_saved;
    };

    void onDatagram(Endpoint endpoint, const QByteArray& payload, const QString& source);
    void onCommandSocketError(int wsaError, const QString& description);
    void onCheckerSocketError(int wsaError, const QString& description);
    // True for a failure to reach the one checker a datagram is being sent to.
    bool failsOneCheckerOnly(int wsaError) const;
    void requestTermination();
    void settle(int status);
    // SendTibboCommand; with `denialEnds`, a "D" ends the tries as success does.
    int sendCommand(const QString& ip, const QByteArray& command, int tries, bool stepProgress,
                    bool denialEnds);
    // Shows a message unless the program is ending.
    void report(const QString& text);

    // A failed login is reported at once, but for a denial where `reportDenial`
    // is false: a refresh reports those once, at its end.
    int readSetting(QString& value, const QString& ip, const char* code, int repeats, bool reportNoAnswer,
                    bool reportDenial = true);
    void reportDenials();
    bool queryServerAddresses(int run);
    bool queryRouterAddresses(int run);
    void queryCheckerTypes(int run);
    // Asks one slot's checker for its type and shows it in the row; the
    // exchange's code, or nothing when the refresh has been superseded.
    std::optional<int> queryCheckerType(int slot, int run);
    bool readEveryChecker(int run);
    template <typename Phases> bool runRefresh(Phases phases);
    bool superseded(int run) const { return m_ending || run != m_discoveryRun; }
    static QString settingValue(const Outcome& outcome);

    Reporter& m_reporter;
    JobProgress* m_jobProgress = nullptr;
    QList<DeviceRow> m_listRows;
    QHash<QString, ValueReads> m_valueReads;
    QHash<QString, QString> m_masksRead; // by address, since the last search began
    EngineSettings m_settings;
    platform::NetworkEndpoint* m_commandSocket;
    platform::NetworkEndpoint* m_checkerSocket;
    ProtocolTimer m_timeout;

    QStringList m_passwords;                            // held for the run, in the order given
    QHash<QString, QString> m_accepted;                 // by address and by MAC: the password a module took
    QSet<QString> m_denyingPassword;                    // addresses of modules that denied every one
    QHash<QString, QSet<QString>> m_refusedThisRefresh; // by address: passwords not to try again
    QSet<QString> m_denialsReported; // MACs whose denial a box has told since the passwords changed
    QString m_pendingPeer;           // empty: a broadcast exchange, any source settles it
    Endpoint m_pendingEndpoint = Endpoint::Command;
    Endpoint m_currentEndpoint = Endpoint::Command; // the socket the datagram being handled came in on
    QList<SuspendedExchange> m_suspended;
    int m_waitDepth = 0; // waits running on the stack right now; an exchange begun inside one is nested
    const WaitEnd* m_innermostWait = nullptr;

    // Every refresh gets a new number; code of a refresh whose number is no
    // longer the latest has been superseded. m_activeRun is the refresh the
    // code running right now belongs to (0: none), handed down to its waits.
    int m_discoveryRun = 0;
    int m_activeRun = 0;
    bool m_ending = false;
    bool m_sendingToOneChecker = false; // set while a datagram goes to one address, not the broadcast
};
