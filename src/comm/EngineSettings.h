#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace platform {
class MemoryNetwork;
}

// Timing and addressing of the exchanges. The defaults are what the checkers in
// the field expect; tests and the simulated LAN shrink the waits and move the
// addresses and ports.
struct EngineSettings {
    int replyTimeoutMs = 2000;    // one exchange with a module or a checker
    int discoveryWaitMs = 2000;   // how long echo answers are collected
    int routerPhaseWaitMs = 2000; // the router phase's wait for a first checker
    int closeWaitMs = 1;          // after the restarts sent at exit
    // After a new address has been given, before the list is refreshed: blocks,
    // so the module has settled on its new address before the echo goes out.
    int assignSettleWaitMs = 100;
    int saveSettleWaitMs = 2000; // after a save, while the restarted modules come back

    QString broadcastAddress = QStringLiteral("255.255.255.255");
    // A broadcast to 255.255.255.255 leaves out of every interface that can carry
    // it: a laptop on Wi-Fi and the shop's cable, or on a shop LAN without a
    // gateway, still reaches the checkers. Off, or any other broadcast address:
    // sent to that address alone, where the routing table sends it.
    bool broadcastOnEveryInterface = true;
    quint16 modulePort = 65535;
    quint16 checkerPort = 1001;
    // The command socket is defined with 1154 and moved to 1153 by the first
    // discovery before it is ever bound; the modules' answers come back to it.
    quint16 initialCommandPort = 1154;
    quint16 localCommandPort = 1153;
    quint16 localCheckerPort = 1001;
    // This computer's own addresses, which no checker may be given. Nothing:
    // those of its interfaces; a test or a simulated shop names its own.
    std::optional<QStringList> thisComputersAddresses;
    // This computer's default gateways, which no checker may be given either.
    // Nothing: the routing table's, or the in-memory network's.
    std::optional<QStringList> thisComputersGateways;
    // This computer's networks, each "address/mask": a checker addressed outside
    // them all leaves its reach. Nothing: the in-memory network's interfaces,
    // or the machine's.
    std::optional<QStringList> thisComputersNetworks;

    // Where the backups taken before each write and the journal of changes go.
    // Empty: "checkerconf/kopie" in the user's data folder.
    QString backupFolder;
    // After each backup, the older ones past the newest `backupsKept`, and
    // those older than `backupDaysKept` days, are removed; the newest backup
    // of all always stays. The environment's CHECKERCONF_BACKUPS_KEPT and
    // CHECKERCONF_BACKUP_DAYS change them.
    int backupsKept = 100;
    int backupDaysKept = 180;
    // Puts the bytes of a backup or of the journal's lines into the open file;
    // true when every one of them went. Empty: the file's own write. Tests fail
    // it as a full disk fails a write.
    std::function<bool(QIODevice& file, const QByteArray& bytes)> backupWriter;
    // The file of the technician's notes on the checkers. Empty:
    // "checkerconf/opisy.json" in the user's data folder.
    QString notesFile;

    // Null: the machine's own sockets. Else the in-memory network the engine
    // talks through, at the addresses and ports above, as if it were the wire.
    platform::MemoryNetwork* network = nullptr;
};
