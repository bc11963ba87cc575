#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The byte frames the price checker itself answers on its own port.
namespace frames {

QByteArray typeQuery();
// Index 0 the three-line/free mode, 1 the two-line mode; any other index gives
// the empty frame (no mode chosen), which is sent as an empty datagram.
QByteArray modeFrame(int modeIndex);

bool isTypeAnswer(const QByteArray& reply);
bool isModeAcknowledgement(const QByteArray& reply);
// 02, the answer's sequence byte, 06, 03.
QByteArray acknowledgementFor(const QByteArray& typeAnswer);

struct CheckerType {
    QString text; // what the type column shows
    bool modeCapable = false;
    std::optional<bool> threeLineMode; // nothing: the flag keeps its value
};

inline const QString kUnknownType = QStringLiteral("????");

// Reads an accepted type answer.
CheckerType interpretTypeAnswer(const QByteArray& typeAnswer);

} // namespace frames
