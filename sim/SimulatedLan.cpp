/*
 * Carries UDP datagrams between sockets, real or in-memory, and simulated checkers, and logs the
 * traffic. Starting binds one broadcast socket per channel and then a pair of sockets for each
 * checker address. An arriving datagram passes through take, which picks the checkers, and
 * deliver, which lets a checker judge it, logs it if taken and sends the answer on through answer
 * and send. The table m_addresses links the two directions: a checker that changes its address
 * while handling a command has its sockets moved before it answers.
 */
#include "SimulatedLan.h"

#include "LanSocket.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace sim {

namespace {

QString channelName(LogEntry::Channel channel)
{
    return channel == LogEntry::Channel::Module ? QStringLiteral("module") : QStringLiteral("checker");
}

// Binds nothing shared, so the port it returns was free of every socket,
// shared or not, at that moment.
quint16 pickFreePort(QString* error)
{
    QUdpSocket probe;
    // Port 0 makes the system choose. The probe's destructor releases the port on return, so that
    // openSocket can bind it. A return of 0 means failure.
    if (!probe.bind(QHostAddress::AnyIPv4, 0)) {
        if (error)
            *error = QStringLiteral("cannot find a free port: %1").arg(probe.errorString());
        return 0;
    }
    return probe.localPort();
}

QHostAddress ipv4Of(const QHostAddress& address)
{
    return QHostAddress(address.toIPv4Address());
}

} // namespace

SimulatedLan::SimulatedLan(QObject* parent) : QObject(parent) {}

SimulatedLan::~SimulatedLan()
{
    stop();
}

SimulatedChecker* SimulatedLan::addChecker(const CheckerConfig& config)
{
    auto* checker = new SimulatedChecker(config, this);
    m_checkers.append(checker);
    // Before start there is nothing to bind, as start attaches every checker in the list. On a
    // running LAN a failed bind is only noted, and the checker is returned all the same.
    if (m_running)
        attachAddress(checker->ip());
    return checker;
}

bool SimulatedLan::start(const QString& broadcastAddress, quint16 modulePort, quint16 checkerPort,
                         QString* error)
{
    // Closing comes before the checks, so a start refused for bad arguments also leaves a running
    // LAN stopped.
    stop();
    const QHostAddress broadcast(broadcastAddress);
    if (broadcast.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("%1 is not an IPv4 address").arg(broadcastAddress);
        return false;
    }
    // Two zeros are allowed because each stands for a port picked separately.
    if (modulePort != 0 && modulePort == checkerPort) {
        if (error)
            *error = QStringLiteral("the module port and the checker port must differ");
        return false;
    }
    m_broadcastAddress = broadcastAddress;
    m_onLoopback = broadcast.isLoopback();
    // 255.255.255.255 reaches only wildcard sockets, and a wildcard socket
    // shares its port with the per-address sockets only when all of them
    // allow it. A subnet broadcast address can be bound itself, which keeps
    // everything exclusive.
    m_shareAddress = broadcast == QHostAddress(QHostAddress::Broadcast);
    const QHostAddress listenAddress = m_shareAddress ? QHostAddress(QHostAddress::AnyIPv4) : broadcast;
    m_modulePort = modulePort;
    m_checkerPort = checkerPort;
    // Must be set before the checkers are attached: attachAddress binds nothing while the LAN is
    // not running.
    m_running = true;
    // Delayed answers from an earlier run carry the old number, and answer drops them by it.
    ++m_generation;
    // The port members go in by reference and come back holding the numbers really bound, which
    // attachAddress then uses for every checker. This is why the broadcast sockets are opened
    // first.
    if (!listenForBroadcasts(listenAddress, m_modulePort, Channel::Module, error) ||
        !listenForBroadcasts(listenAddress, m_checkerPort, Channel::Checker, error)) {
        stop();
        return false;
    }
    for (SimulatedChecker* checker : std::as_const(m_checkers))
        attachAddress(checker->ip());
    return true;
}

void SimulatedLan::stop()
{
    // Works on a LAN that is already stopped too, since closeSocket skips null pointers. The
    // checkers and the log stay, so a later start serves the same checkers.
    closeSocket(m_broadcastModuleSocket);
    closeSocket(m_broadcastCheckerSocket);
    m_broadcastModuleSocket = m_broadcastCheckerSocket = nullptr;
    for (const AddressSockets& sockets : std::as_const(m_addresses)) {
        closeSocket(sockets.module);
        closeSocket(sockets.checker);
    }
    m_addresses.clear();
    m_running = false;
}

SimulatedChecker* SimulatedLan::checkerByMac(const QString& mac) const
{
    return findChecker([&](const SimulatedChecker* checker) { return checker->mac() == mac; });
}

template <typename Predicate> SimulatedChecker* SimulatedLan::findChecker(Predicate predicate) const
{
    const auto found = std::find_if(m_checkers.cbegin(), m_checkers.cend(), predicate);
    return found == m_checkers.cend() ? nullptr : *found;
}

bool SimulatedLan::isReachable(const SimulatedChecker* checker) const
{
    return m_running && m_addresses.contains(checker->ip());
}

QList<QByteArray> SimulatedLan::received(const QString& mac, LogEntry::Channel channel) const
{
    // Built from the kept log, so it is empty after clearLog or while entries are not kept. A
    // broadcast taken by three checkers has three entries, one under each MAC.
    QList<QByteArray> payloads;
    for (const LogEntry& entry : m_log) {
        if (entry.direction == LogEntry::Direction::Received && entry.channel == channel &&
            entry.checkerMac == mac)
            payloads.append(entry.payload);
    }
    return payloads;
}

LanSocket* SimulatedLan::openSocket(const QHostAddress& address, quint16 port, Channel channel,
                                    const QString& checkerIp, QString* error)
{
    LanSocket* socket = LanSocket::open(m_network, this);
    QString why;
    if (!socket->bind(address, port, m_shareAddress, &why)) {
        if (error) {
            *error = QStringLiteral("cannot bind %1 port %2 (%3): %4")
                         .arg(address.toString())
                         .arg(port)
                         .arg(channelName(channel), why);
        }
        // Deleted at once, unlike in closeSocket, because arrived is not connected yet and no
        // handler of ours can be running on this socket.
        delete socket;
        return nullptr;
    }
    // The captured checkerIp tells take where the datagram came in: an address for a checker's own
    // socket, an empty string for a broadcast socket.
    connect(socket, &LanSocket::arrived, this, [this, channel, checkerIp](const QNetworkDatagram& datagram) {
        take(datagram, channel, checkerIp);
    });
    return socket;
}

bool SimulatedLan::listenForBroadcasts(const QHostAddress& address, quint16& port, Channel channel,
                                       QString* error)
{
    // A port picked here was free a moment ago; another program (a parallel
    // test, say) may have taken it in between, so a picked port is tried again.
    const bool picked = port == 0;
    constexpr int kPickAttempts = 8;
    LanSocket* socket = nullptr;
    // A picked port gets up to 8 tries, each with a new number on real sockets; a port the caller
    // named gets one. A failed try may leave text in error even if a later one succeeds, so
    // callers must go by the result.
    for (int attempt = 0; attempt < (picked ? kPickAttempts : 1) && !socket; ++attempt) {
        // An in-memory network picks a free port itself, with no one to race.
        if (picked && !m_network)
            port = pickFreePort(error);
        // When picking failed, port is 0 and the try is used up without a bind. The in-memory
        // network is the one case where 0 itself is passed on.
        if (port != 0 || m_network)
            socket = openSocket(address, port, channel, QString(), error);
    }
    if (socket)
        port = socket->localPort();
    (channel == Channel::Module ? m_broadcastModuleSocket : m_broadcastCheckerSocket) = socket;
    return socket != nullptr;
}

bool SimulatedLan::attachAddress(const QString& ip)
{
    if (!m_running || m_addresses.contains(ip))
        return true;
    const QHostAddress address(ip);
    // This text stands if the protocol check fails; a failed bind replaces it with its own reason.
    QString error = QStringLiteral("%1 is not an IPv4 address").arg(ip);
    LanSocket* module = nullptr;
    LanSocket* checker = nullptr;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        module = openSocket(address, m_modulePort, Channel::Module, ip, &error);
        checker = module ? openSocket(address, m_checkerPort, Channel::Checker, ip, &error) : nullptr;
    }
    // A null checker socket covers a failure of either bind. The module socket is then closed
    // again, so m_addresses holds complete pairs only.
    if (!checker) {
        closeSocket(module);
        note(QStringLiteral("address %1 cannot be bound on this machine (%2): checkers there are unreachable")
                 .arg(ip, error));
        return false;
    }
    m_addresses.insert(ip, {module, checker});
    return true;
}

void SimulatedLan::releaseAddressIfUnused(const QString& ip)
{
    if (firstCheckerAt(ip))
        return;
    // For an address that was not bound, take returns a pair of null pointers, which closeSocket
    // ignores.
    const AddressSockets sockets = m_addresses.take(ip);
    closeSocket(sockets.module);
    closeSocket(sockets.checker);
}

// The socket may be the one whose datagram is being handled right now, so it
// is closed at once (which frees its port and ends its read loop) but
// deleted only once control is back in the event loop.
void SimulatedLan::closeSocket(LanSocket* socket)
{
    if (!socket)
        return;
    socket->close();
    socket->deleteLater();
}

// Like ARP on a LAN where two devices share an address, a unicast reaches one
// of them: here always the first one added.
SimulatedChecker* SimulatedLan::firstCheckerAt(const QString& ip) const
{
    return findChecker([&](const SimulatedChecker* checker) { return checker->ip() == ip; });
}

void SimulatedLan::take(const QNetworkDatagram& datagram, Channel channel, const QString& checkerIp)
{
    const Arrival arrival{channel, datagram.data(), ipv4Of(datagram.senderAddress()),
                          static_cast<quint16>(datagram.senderPort()),
                          checkerIp.isEmpty() && isBroadcast(datagram)};
    // The note is the only trace of such a datagram: it is not logged and reaches no checker.
    if (m_onLoopback && !m_network && !arrival.peer.isLoopback()) {
        note(QStringLiteral("ignored a datagram from %1: this LAN lives on loopback")
                 .arg(arrival.peer.toString()));
        return;
    }
    if (!checkerIp.isEmpty()) {
        // Looked up on each arrival rather than tied to the socket, because checkers can move
        // while the address stays bound for another one.
        SimulatedChecker* checker = firstCheckerAt(checkerIp);
        if (!checker || !deliver(checker, arrival))
            recordUntaken(arrival, checkerIp);
        return;
    }
    bool taken = false;
    if (arrival.broadcast) {
        // The call stands before the || so that every checker gets the broadcast; the other way
        // round, the first one to take it would keep it from the rest.
        for (SimulatedChecker* checker : std::as_const(m_checkers))
            taken = deliver(checker, arrival) || taken;
    }
    if (!taken)
        recordUntaken(arrival, ipv4Of(datagram.destinationAddress()).toString());
}

// The wildcard socket also hears unicasts to local addresses that no checker
// holds, which are not broadcasts.
bool SimulatedLan::isBroadcast(const QNetworkDatagram& datagram) const
{
    const QHostAddress destination = ipv4Of(datagram.destinationAddress());
    return datagram.destinationAddress().isNull() || destination == QHostAddress(m_broadcastAddress) ||
           destination == QHostAddress(QHostAddress::Broadcast);
}

bool SimulatedLan::deliver(SimulatedChecker* checker, const Arrival& arrival)
{
    // Saved before the checker sees the payload, because a command can change its address, and
    // both the log entry and the move need the old one.
    const QString ip = checker->ip();
    const CheckerVerdict verdict = arrival.channel == Channel::Module
                                       ? checker->takeCommand(arrival.payload, arrival.peer.toString())
                                       : checker->takeFrame(arrival.payload);
    if (!verdict.taken)
        return false;
    record({LogEntry::Direction::Received,
            arrival.channel,
            checker->mac(),
            arrival.peer.toString(),
            arrival.peerPort,
            ip,
            arrival.payload,
            arrival.broadcast,
            {}});
    if (checker->ip() != ip)
        moveChecker(checker, ip);
    if (verdict.answer)
        answer(checker, arrival.channel, *verdict.answer, arrival.peer, arrival.peerPort);
    return true;
}

void SimulatedLan::moveChecker(SimulatedChecker* checker, const QString& oldIp)
{
    note(QStringLiteral("%1 moved from %2 to %3").arg(checker->mac(), oldIp, checker->ip()));
    // If the new address cannot be bound, the old one is still given up, and the checker is left
    // without sockets.
    if (!attachAddress(checker->ip()))
        note(QStringLiteral("%1 is unreachable at %2 until it is given another address")
                 .arg(checker->mac(), checker->ip()));
    releaseAddressIfUnused(oldIp);
}

void SimulatedLan::answer(SimulatedChecker* checker, Channel channel, const QByteArray& payload,
                          const QHostAddress& peer, quint16 peerPort)
{
    const int delayMs = checker->faults().answerDelayMs;
    if (delayMs <= 0) {
        send(checker, channel, payload, peer, peerPort);
        return;
    }
    // Using the checker as context cancels the call if it is deleted first. The generation test
    // covers a stop followed by a new start, where m_running alone would let the old answer out.
    QTimer::singleShot(delayMs, Qt::PreciseTimer, checker,
                       [this, checker, channel, payload, peer, peerPort, generation = m_generation] {
                           if (m_running && generation == m_generation)
                               send(checker, channel, payload, peer, peerPort);
                       });
}

// The answer leaves from wherever the checker is when it is sent, which for an
// address assignment is already the new address.
void SimulatedLan::send(SimulatedChecker* checker, Channel channel, const QByteArray& payload,
                        const QHostAddress& peer, quint16 peerPort)
{
    const auto sockets = m_addresses.constFind(checker->ip());
    // A checker without sockets still hears broadcasts through the shared socket, so it can take a
    // command and end up here with no way to answer.
    if (sockets == m_addresses.cend()) {
        note(QStringLiteral("%1 cannot answer: its address %2 is not bound on this machine")
                 .arg(checker->mac(), checker->ip()));
        return;
    }
    LanSocket* socket = channel == Channel::Module ? sockets->module : sockets->checker;
    if (const QString failure = socket->send(payload, peer, peerPort); !failure.isEmpty()) {
        note(QStringLiteral("%1 could not answer %2:%3: %4")
                 .arg(checker->mac(), peer.toString())
                 .arg(peerPort)
                 .arg(failure));
        return;
    }
    record({LogEntry::Direction::Sent,
            channel,
            checker->mac(),
            peer.toString(),
            peerPort,
            checker->ip(),
            payload,
            false,
            {}});
}

void SimulatedLan::recordUntaken(const Arrival& arrival, const QString& local)
{
    record({LogEntry::Direction::Received,
            arrival.channel,
            QString(),
            arrival.peer.toString(),
            arrival.peerPort,
            local,
            arrival.payload,
            arrival.broadcast,
            {}});
}

void SimulatedLan::record(LogEntry entry)
{
    entry.time = QTime::currentTime();
    // The signal goes out whether or not the entry is kept, so listeners see the traffic even with
    // an empty log.
    if (m_logKept)
        m_log.append(entry);
    emit logged(entry);
}

void SimulatedLan::note(const QString& text)
{
    emit noted(text);
}

} // namespace sim
