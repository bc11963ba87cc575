#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The device-server module's text commands and the codes its answers map to.
namespace tibbo {

// Exchange outcome codes, as the routines return them. Plain numbers on
// purpose: they are what the technicians quote and what a script's exit code carries.
enum Code : int {
    kSuccess = 0,
    kBadCommand = 1,    // "C"
    kInternalError = 2, // "F"
    kAccessDenied = 3,  // "D"
    kNoAnswer = 4,      // also an echo answer that does not start with "A"
    kFrameNotSent = 5,  // returned by the frame sender only, never the pending status
    kPending = 100,
};

QByteArray echoCommand();
// The empty password is the one the modules ship with.
QByteArray loginCommand(const QString& password = QString());
QByteArray getCommand(const char* code);
QByteArray setCommand(const char* code, const QString& value);
QByteArray assignIpCommand(const QString& mac, const QString& newIp, const QString& password = QString());
QByteArray factorySettingsCommand();
QByteArray restartCommand();

// The code an answer's first byte stands for; nothing for a letter the tool does not know.
std::optional<Code> statusFromAnswer(const QByteArray& answer);

// The Polish text the technician is shown for a code.
QString ErrorText(int code);

} // namespace tibbo
