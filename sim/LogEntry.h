#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

namespace sim {

// One datagram that crossed the simulated LAN, seen from the checkers' side.
struct LogEntry {
    enum class Direction { Received, Sent };
    enum class Channel { Module, Checker };

    Direction direction = Direction::Received;
    Channel channel = Channel::Module;
    QString checkerMac; // empty for a datagram no checker took
    QString peer;       // the other end
    quint16 peerPort = 0;
    QString local; // the simulated checker's address that received or sent it
    QByteArray payload;
    bool broadcast = false; // received as a broadcast
    QTime time;

    // Time, direction, channel, addresses and payload on one line; printable
    // ASCII stays text, every other byte is shown in hex between angle brackets.
    QString line() const;
};

// Printable ASCII as text, runs of other bytes as "<02 80>", long payloads cut.
QString readablePayload(const QByteArray& payload);
// A module command as a printed log shows it: a password it carries (a
// login's, a written "PW", an assignment's) is replaced by "***", so that a
// log kept or pasted into a report does not give a shop's password away.
QByteArray withoutPassword(const QByteArray& command);

} // namespace sim
