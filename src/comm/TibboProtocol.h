#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The device-server module's text commands and the codes its answers map to.
namespace tibbo {

// Exchange outcome codes, as the routines return them.
inline constexpr int kSuccess = 0;
inline constexpr int kBadCommand = 1;    // "C"
inline constexpr int kInternalError = 2; // "F"
inline constexpr int kAccessDenied = 3;  // "D"
inline constexpr int kNoAnswer = 4;
inline constexpr int kFrameNotSent = 5;
inline constexpr int kPending = 100;

QByteArray echoCommand();
QByteArray loginCommand(); // with the empty password the modules ship with
QByteArray getCommand(const char* code);
QByteArray setCommand(const char* code, const QString& value);
QByteArray assignIpCommand(const QString& mac, const QString& newIp);
QByteArray factorySettingsCommand();
QByteArray restartCommand();

// The code an answer's first byte stands for; nothing for a letter the tool does not know.
std::optional<int> statusFromAnswer(const QByteArray& answer);

// The Polish text the technician is shown for a code.
QString ErrorText(int code);

} // namespace tibbo
