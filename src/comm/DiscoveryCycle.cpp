// The discovery cycle that every refresh of the checker list runs.
#include "Engine.h"

#include "platform/NetworkEndpoint.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace {
constexpr int kAddressQueryRepeats = 2;

} // namespace

void Engine::StartDiscovery()
{
    // Whatever refresh was running is superseded from here on: the table it
    // works on is about to be cleared.
    ++m_discoveryRun;
    m_listRows.clear();
    m_masksRead.clear();
    m_refusedThisRefresh.clear();
    m_reporter.clearRows();
    m_reporter.refreshProgress(RefreshPhase::Searching, 0, 0);
    for (int i = 1; i <= kSlotCount; ++i) {
        NumerIP& slot = Devices[i];
        slot.IP.clear();
        slot.MAC.clear();
        slot.EchoInfo.clear();
        slot.ServerIP.clear();
        // When the router phase does not run, a slot must not show or write
        // back the router of the checker that held it in the last refresh.
        slot.RouterIP.clear();
        slot.Reachable = 0;
        slot.PasswordDenied = 0;
        slot.ThreeLineMode = 0;
        slot.ModeCapable = 0;
    }
    beginExchange(reply::Kind::Echo, QString(), Endpoint::Command);
    // Only takes effect while the socket has never been used, i.e. on the first refresh.
    m_commandSocket->setLocalPort(m_settings.localCommandPort);
    send(Endpoint::Command, tibbo::echoCommand(), m_settings.broadcastAddress);
    m_timeout.start(m_settings.replyTimeoutMs);
}

bool Engine::QueryServerAddresses()
{
    const ActiveRun scope(*this, m_discoveryRun);
    return queryServerAddresses(m_discoveryRun);
}

bool Engine::QueryRouterAddresses()
{
    const ActiveRun scope(*this, m_discoveryRun);
    return queryRouterAddresses(m_discoveryRun);
}

void Engine::QueryCheckerTypes()
{
    const ActiveRun scope(*this, m_discoveryRun);
    queryCheckerTypes(m_discoveryRun);
}

bool Engine::queryServerAddresses(int run)
{
    // The echo answers arrive while this wait lets the event loop run.
    ProcessMessagesFor(m_settings.discoveryWaitMs);
    if (superseded(run) || !Devices[1].inUse())
        return false;
    bool allAnswered = true;
    const int count = ListedSlots(Devices);
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        m_reporter.refreshProgress(RefreshPhase::ServerAddresses, i, count);
        QString server = Devices[i].ServerIP;
        const int code = readSetting(server, Devices[i].IP, "DI", kAddressQueryRepeats, false, false);
        if (superseded(run))
            return false;
        Devices[i].ServerIP = server;
        Devices[i].Reachable = code == tibbo::kSuccess ? 1 : 0;
        Devices[i].PasswordDenied = code == tibbo::kAccessDenied ? 1 : 0;
        allAnswered = allAnswered && code == tibbo::kSuccess;
    }
    return allAnswered;
}

// Only the checkers that answered the server phase are asked: one that is
// switched off, or whose module denied every password, costs its own
// timeouts and hides nothing of the others.
bool Engine::queryRouterAddresses(int run)
{
    const QDeadlineTimer deadline(m_settings.routerPhaseWaitMs, Qt::PreciseTimer);
    while (!Devices[1].inUse()) {
        if (deadline.hasExpired() || superseded(run))
            return false;
        ProcessMessagesFor(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 10)));
    }
    const int count = ListedSlots(Devices);
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        if (!Devices[i].Reachable)
            continue;
        m_reporter.refreshProgress(RefreshPhase::RouterAddresses, i, count);
        QString router = Devices[i].RouterIP;
        const int code = readSetting(router, Devices[i].IP, "GI", kAddressQueryRepeats, true, false);
        if (superseded(run))
            return false;
        Devices[i].RouterIP = router;
        Devices[i].Reachable = code == tibbo::kSuccess ? 1 : 0;
        Devices[i].PasswordDenied = code == tibbo::kAccessDenied ? 1 : 0;
    }
    return true;
}

// The box that says a module denied the login comes once the list is read,
// once for all the modules that denied, and not again for the same modules
// until the passwords change.
void Engine::reportDenials()
{
    QSet<QString> denied;
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        if (Devices[i].PasswordDenied)
            denied.insert(Devices[i].MAC);
    }
    if (denied.isEmpty() || m_denialsReported.contains(denied))
        return;
    m_denialsReported.unite(denied);
    report(tibbo::ErrorText(tibbo::kAccessDenied));
}

void Engine::FillDeviceList()
{
    SortDevices(Devices);
    const QSet<QString> shared = SharedAddresses(Devices);
    const int listed = ListedSlots(Devices);
    for (int i = 1; i <= listed; ++i) {
        m_listRows << RowFor(Devices[i]);
        m_listRows.last().sharedAddress = shared.contains(Devices[i].IP);
        m_reporter.appendRow(m_listRows.last());
    }
}

// A refresh begun inside somebody's wait puts that exchange aside and gives
// it back when it is done.
template <typename Phases> bool Engine::runRefresh(Phases phases)
{
    const bool nested = m_waitDepth > 0;
    if (nested)
        suspendPendingExchange();
    StartDiscovery();
    const int run = m_discoveryRun;
    const ActiveRun scope(*this, run);
    const bool completed = phases(run);
    if (nested)
        resumeSuspendedExchange();
    return completed;
}

bool Engine::RunDiscoveryCycle()
{
    return runRefresh([this](int run) {
        queryServerAddresses(run);
        if (superseded(run))
            return false;
        // The router and type phases run for every checker that answered the
        // server phase, not only when all of them did: one protected or
        // switched-off module must not hide the routers and types of the
        // whole shop. Where every checker answers, the wire is the same.
        const bool routerPhase = Devices[1].inUse() && queryRouterAddresses(run);
        if (superseded(run))
            return false;
        m_reporter.addressPhasesEnded(routerPhase);
        FillDeviceList();
        queryCheckerTypes(run);
        if (superseded(run))
            return false;
        reportDenials();
        return !superseded(run);
    });
}

bool Engine::RunCompleteDiscovery()
{
    m_valueReads.clear();
    return runRefresh([this](int run) { return readEveryChecker(run); });
}

bool Engine::readEveryChecker(int run)
{
    ProcessMessagesFor(m_settings.discoveryWaitMs);
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        if (superseded(run))
            return false;
        ValueReads reads;
        QString server;
        QString router;
        // Each value only while the ones before it came: a module that failed
        // once would cost the same timeouts again for the same failure.
        reads.server = readSetting(server, Devices[i].IP, "DI", kAddressQueryRepeats, false, false);
        reads.router = reads.server == tibbo::kSuccess
                           ? readSetting(router, Devices[i].IP, "GI", kAddressQueryRepeats, false, false)
                           : reads.server;
        reads.mask = reads.router == tibbo::kSuccess
                         ? readSetting(reads.netmask, Devices[i].IP, "NM", kAddressQueryRepeats, false, false)
                         : reads.router;
        if (superseded(run))
            return false;
        Devices[i].ServerIP = server;
        Devices[i].RouterIP = router;
        Devices[i].Reachable = reads.server == tibbo::kSuccess && reads.router == tibbo::kSuccess ? 1 : 0;
        Devices[i].PasswordDenied =
            reads.server == tibbo::kAccessDenied || reads.router == tibbo::kAccessDenied ? 1 : 0;
        m_valueReads.insert(Devices[i].MAC, reads);
    }
    if (superseded(run))
        return false;
    FillDeviceList();
    // Every reachable checker, past any that is not.
    for (int i = 1; i <= kSlotCount && Devices[i].inUse(); ++i) {
        if (!Devices[i].Reachable)
            continue;
        const std::optional<int> code = queryCheckerType(i, run);
        if (!code)
            return false;
        m_valueReads[Devices[i].MAC].type = *code;
    }
    if (superseded(run))
        return false;
    reportDenials();
    return !superseded(run);
}
