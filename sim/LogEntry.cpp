/*
 * Turns a logged datagram into one line of printable text. line() puts the two addresses in the
 * order the datagram travelled, masks the password in commands the module received, and only then
 * renders the payload, so the byte count shown for a long one is that of the masked command. Other
 * payloads go in unmasked.
 */
#include "LogEntry.h"

namespace sim {

namespace {

constexpr qsizetype kShownBytes = 96;

bool isShownAsText(char c)
{
    // '<' opens a hex run, so it is shown in hex itself to stay unambiguous.
    return c >= 0x20 && c <= 0x7e && c != '<';
}

} // namespace

QByteArray withoutPassword(const QByteArray& command)
{
    static const QByteArray kHidden = QByteArrayLiteral("***");
    if (command.startsWith('L') && command.size() > 1)
        return "L" + kHidden;
    if (command.startsWith("SPW") && command.size() > 3)
        return "SPW" + kHidden;
    // A<MAC>/<password>/<IP>
    const qsizetype first = command.indexOf('/');
    const qsizetype second = first < 0 ? -1 : command.indexOf('/', first + 1);
    if (command.startsWith('A') && second > first + 1)
        return command.left(first + 1) + kHidden + command.mid(second);
    return command;
}

QString readablePayload(const QByteArray& payload)
{
    if (payload.isEmpty())
        return QStringLiteral("(empty)");
    QString text;
    bool inHex = false;
    for (const char c : payload.left(kShownBytes)) {
        if (isShownAsText(c)) {
            if (inHex)
                text += QLatin1Char('>');
            inHex = false;
            text += QLatin1Char(c);
            continue;
        }
        // Neighbouring bytes that are not shown as text share one pair of brackets: 02 03 41
        // becomes <02 03>A.
        text += inHex ? QLatin1Char(' ') : QLatin1Char('<');
        inHex = true;
        text += QStringLiteral("%1").arg(static_cast<quint8>(c), 2, 16, QLatin1Char('0'));
    }
    if (inHex)
        text += QLatin1Char('>');
    if (payload.size() > kShownBytes)
        text += QStringLiteral("... (%1 bytes)").arg(payload.size());
    return text;
}

QString LogEntry::line() const
{
    const bool received = direction == Direction::Received;
    const QString remote = QStringLiteral("%1:%2").arg(peer).arg(peerPort);
    const QString route =
        received ? remote + QStringLiteral(" > ") + local : local + QStringLiteral(" > ") + remote;
    // One arg() call fills all seven places at once, so a %1 inside the payload stays text.
    return QStringLiteral("%1 %2 %3 %4%5 [%6] %7")
        .arg(time.toString(QStringLiteral("HH:mm:ss.zzz")),
             received ? QStringLiteral("recv") : QStringLiteral("sent"),
             channel == Channel::Module ? QStringLiteral("module ") : QStringLiteral("checker"), route,
             broadcast ? QStringLiteral(" (broadcast)") : QString(),
             checkerMac.isEmpty() ? QStringLiteral("nobody") : checkerMac,
             readablePayload(channel == Channel::Module && received ? withoutPassword(payload) : payload));
}

} // namespace sim
