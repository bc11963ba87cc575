/*
 * Turns a datagram's bytes and the expected kind of answer into a Judgement, which
 * Engine::HandleReply carries out. judge starts from the default Ignore and changes it only for an
 * answer that fits the kind, so a stray datagram leaves the wait running. Echo differs: there a
 * datagram not starting with 'A' ends the wait as no answer.
 */
#include "ReplyJudge.h"

#include "CheckerFrames.h"
#include "TibboProtocol.h"

namespace reply {

namespace {
// The part of `text` from `from` up to the next "/" or the end; `from` moves past that "/".
QByteArray nextField(const QByteArray& text, qsizetype& from)
{
    // A negative `from` means the text is used up, so further calls keep yielding empty fields:
    // "A1.2/x" gives "1.2", "x", then an empty status.
    if (from < 0 || from > text.size()) {
        from = -1;
        return QByteArray();
    }
    const qsizetype slash = text.indexOf('/', from);
    const QByteArray field = text.mid(from, slash < 0 ? -1 : slash - from);
    from = slash < 0 ? -1 : slash + 1;
    return field;
}
} // namespace

EchoAnswer parseEcho(const QByteArray& reply)
{
    EchoAnswer echo;
    qsizetype from = 1;
    echo.mac = QString::fromLatin1(nextField(reply, from));
    echo.echoInfo = QString::fromLatin1(nextField(reply, from));
    const QByteArray status = nextField(reply, from);
    // The size check keeps at(2) inside a short or missing status, which then counts as no
    // settings error.
    echo.settingsError = status.size() >= 3 && status.at(2) == 'E';
    return echo;
}

QString macOfEcho(const QByteArray& reply)
{
    qsizetype from = 1;
    return QString::fromLatin1(nextField(reply, from));
}

Judgement judge(const QByteArray& reply, Kind kind)
{
    Judgement j;
    if (reply.isEmpty())
        return j;
    switch (kind) {
    case Kind::Echo:
        if (reply.at(0) != 'A') {
            j.action = Judgement::Action::Settle;
            j.status = tibbo::kNoAnswer;
        } else {
            j.action = Judgement::Action::FillSlot;
            j.echo = parseEcho(reply);
        }
        break;
    case Kind::CommandAcknowledgement:
    case Kind::SettingValue:
        // Without a recognised status the action stays Ignore. Only a successful setting read
        // keeps its bytes, since the value follows the status letter.
        if (const auto status = tibbo::statusFromAnswer(reply)) {
            const bool keep = kind == Kind::SettingValue && *status == tibbo::kSuccess;
            j.action = keep ? Judgement::Action::SettleKeepingReply : Judgement::Action::Settle;
            j.status = *status;
        }
        break;
    case Kind::CheckerType:
        if (frames::isTypeAnswer(reply)) {
            j.action = Judgement::Action::AcknowledgeThenSettle;
            j.acknowledgement = frames::acknowledgementFor(reply);
        }
        break;
    case Kind::CheckerModeAcknowledgement:
        if (frames::isModeAcknowledgement(reply))
            j.action = Judgement::Action::SettleKeepingReply;
        break;
    }
    return j;
}

} // namespace reply
