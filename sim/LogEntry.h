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

} // namespace sim
