#pragma once

#include "TibboProtocol.h"

#include <QByteArray>
#include <QString>

// What one incoming datagram means for the pending exchange, decided from its
// bytes and the kind of answer expected alone: no sockets, no table, no clock.
namespace reply {

enum class Kind {
    Echo = 1,
    CommandAcknowledgement = 2,
    SettingValue = 3,
    CheckerType = 4,
    CheckerModeAcknowledgement = 5,
};

// The source the reply timer hands the dispatcher, in place of a device's address.
inline const QString kTimeoutSource = QStringLiteral("TIMEOUT");

struct EchoAnswer {
    QString mac;
    QString echoInfo;
    bool settingsError = false;
};

// The module's echo answer: "A" MAC "/" info "/" status... Missing fields read as empty.
EchoAnswer parseEcho(const QByteArray& reply);
// The MAC of an echo answer: from the second character up to the first "/" or the end.
QString macOfEcho(const QByteArray& reply);

struct Judgement {
    enum class Action {
        Ignore,               // settles nothing; the timer keeps running
        Settle,               // status becomes `status`
        SettleKeepingReply,   // status 0 and the reply is kept for the caller
        FillSlot,             // an echo answer to add to the table (if its MAC is new)
        AcknowledgeThenSettle // send `acknowledgement` to the source first; settle only if it went out
    };
    Action action = Action::Ignore;
    tibbo::Code status = tibbo::kSuccess;
    EchoAnswer echo;
    QByteArray acknowledgement;
};

Judgement judge(const QByteArray& reply, Kind kind);

} // namespace reply
