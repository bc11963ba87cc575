#pragma once

#include "DeviceTable.h"
#include "TibboProtocol.h"

#include <QList>
#include <QString>

// One checker as the last refresh left it: what the list shows of it and what
// the table knows besides. Every front end shows these its own way.
struct CheckerRecord {
    // PasswordProtected: not reached because its module denied every password.
    enum class State { Reachable, NotReachable, SettingsError, PasswordProtected };

    QString ip;
    QString server;
    QString router;
    QString mac;
    QString type; // the type column's text; empty when the column shows none
    State state = State::NotReachable;
    bool modeCapable = false;
    bool threeLineMode = false;
    bool sharedAddress = false; // another listed checker answered from the same address

    // Whether its module answered the refresh's reads.
    bool reached() const { return state != State::NotReachable && state != State::PasswordProtected; }
};

// How a search that reads every checker got one checker's values: 0 where a
// value was read, else the code of the failure that left it unread. The
// netmask has no place in the table, so it is kept here.
struct ValueReads {
    int server = tibbo::kNoAnswer;
    int router = tibbo::kNoAnswer;
    int mask = tibbo::kNoAnswer;
    int type = tibbo::kNoAnswer;
    QString netmask;
};

// The state a list row's icon stands for.
CheckerRecord::State StateOf(DeviceRow::Icon icon);

// The checkers of a refresh in the list's order: row n is slot n+1 of `devices`.
QList<CheckerRecord> CheckerRecords(const DeviceTable& devices, const QList<DeviceRow>& rows);
