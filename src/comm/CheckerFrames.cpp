/*
 * Builds the frames sent to a checker and recognises and reads its answers. A reply that
 * isTypeAnswer accepts can be passed to acknowledgementFor, which repeats its sequence byte, and
 * to interpretTypeAnswer, which reads the type. The functions keep no state between calls.
 */
#include "CheckerFrames.h"

namespace frames {

namespace {
constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr unsigned char kThreeLineModeBit = 0x40;

// Takes unsigned values because one such as 0xAA does not fit a signed char, and a braced list
// would reject the narrowing.
QByteArray bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (unsigned char v : values)
        out.append(static_cast<char>(v));
    return out;
}
} // namespace

QByteArray typeQuery()
{
    return bytes({0x02, 0x80, 0x33, 0x03});
}

QByteArray modeFrame(int modeIndex)
{
    switch (modeIndex) {
    case 0:
        return bytes({0x02, 0x80, 0x39, 0x1B, 0x05, 0xAA, 0xAA, 0xAA, 0x03});
    case 1:
        return bytes({0x02, 0x80, 0x39, 0x1B, 0x05, 0x95, 0x95, 0x95, 0x03});
    default:
        return QByteArray();
    }
}

bool isTypeAnswer(const QByteArray& reply)
{
    // The length is tested first, so that an empty or short reply is never indexed: 10 bytes are
    // refused, 11 can pass.
    return reply.size() > 10 && reply.at(0) == STX && reply.at(2) == '3' && reply.back() == ETX;
}

bool isModeAcknowledgement(const QByteArray& reply)
{
    return reply.size() > 3 && reply.at(0) == STX && reply.at(2) == ACK && reply.back() == ETX;
}

// Reads index 1 without a check, so pass only an answer that isTypeAnswer has accepted.
QByteArray acknowledgementFor(const QByteArray& typeAnswer)
{
    QByteArray ack;
    ack.append(STX).append(typeAnswer.at(1)).append(ACK).append(ETX);
    return ack;
}

CheckerType interpretTypeAnswer(const QByteArray& typeAnswer)
{
    // Read only as far as the answer goes: a byte that is not there is not a type.
    constexpr qsizetype kTypeDigit = 3;
    constexpr qsizetype kModeByte = 5;
    const CheckerType unknown{kUnknownType, false, std::nullopt};
    if (typeAnswer.size() <= kTypeDigit)
        return unknown;
    switch (typeAnswer.at(kTypeDigit)) {
    case '1':
        return {QStringLiteral("KR/KS/KT"), false, false};
    case '2':
        // Only this type needs the mode byte: a '1' answer can be read from 4 bytes, a '2' answer
        // needs 6.
        if (typeAnswer.size() <= kModeByte)
            return unknown;
        // Only this one bit counts: 0x40 and 0x41 both give the three-line mode, 0x01 the two-line
        // one.
        if (static_cast<unsigned char>(typeAnswer.at(kModeByte)) & kThreeLineModeBit)
            return {QStringLiteral("KTM (tryb 3-liniowy/swobodny)"), true, true};
        return {QStringLiteral("KTM (tryb 2-liniowy)"), true, false};
    default:
        return unknown;
    }
}

} // namespace frames
