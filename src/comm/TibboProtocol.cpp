/*
 * Builds the module's text commands as Latin-1 bytes and turns answers into codes and codes into
 * Polish texts. A command is one letter followed directly by its arguments; nothing here sends
 * anything or keeps state. An answer goes through statusFromAnswer first, and the resulting code
 * can then be given to ErrorText.
 */
#include "TibboProtocol.h"

namespace tibbo {

QByteArray echoCommand()
{
    return QByteArrayLiteral("X");
}
QByteArray loginCommand(const QString& password)
{
    // The factory password, sent before every read of a refresh, needs no copy.
    if (password.isEmpty())
        return QByteArrayLiteral("L");
    return QByteArrayLiteral("L") + password.toLatin1();
}
QByteArray factorySettingsCommand()
{
    return QByteArrayLiteral("I");
}
QByteArray restartCommand()
{
    return QByteArrayLiteral("E");
}

QByteArray getCommand(const char* code)
{
    return QByteArrayLiteral("G") + code;
}

QByteArray setCommand(const char* code, const QString& value)
{
    return QByteArrayLiteral("S") + code + value.toLatin1();
}

QByteArray assignIpCommand(const QString& mac, const QString& newIp, const QString& password)
{
    // Both slashes are sent even when the password is empty, so the address then follows "//".
    return QByteArrayLiteral("A") + mac.toLatin1() + '/' + password.toLatin1() + '/' + newIp.toLatin1();
}

std::optional<Code> statusFromAnswer(const QByteArray& answer)
{
    if (answer.isEmpty())
        return std::nullopt;
    switch (answer.at(0)) {
    case 'A':
        return kSuccess;
    case 'C':
        return kBadCommand;
    case 'F':
        return kInternalError;
    case 'D':
        return kAccessDenied;
    default:
        return std::nullopt;
    }
}

QString ErrorText(int code)
{
    switch (code) {
    case kSuccess:
        return QString();
    case kBadCommand:
        return QStringLiteral("Niewłaściwa nazwa/parametr funkcji.");
    case kInternalError:
        return QStringLiteral("Błąd wewnętrzny.");
    case kAccessDenied:
        return QStringLiteral("Brak dostępu - prawdopodobnie złe hasło.");
    case kNoAnswer:
        return QStringLiteral("Brak odpowiedzi ze sprawdzarki.");
    case kFrameNotSent:
        return QStringLiteral("Rozkaz nie został wysłany.");
    default:
        return QStringLiteral("Błąd spoza zakresu");
    }
}

} // namespace tibbo
