#include "ModulePassword.h"

#include <QFile>

#include <algorithm>

namespace config {

std::optional<QString> ModulePasswordRefusal(const QString& password)
{
    if (password.size() > kMaxModulePasswordLength)
        return QStringLiteral("Hasło modułu może mieć najwyżej %1 znaków.").arg(kMaxModulePasswordLength);
    const bool usable = std::all_of(password.begin(), password.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'/';
    });
    if (!usable)
        return QStringLiteral(
            "Hasło modułu może zawierać tylko litery bez polskich znaków, cyfry i znaki drukowalne ASCII, "
            "bez \"/\".");
    return std::nullopt;
}

std::optional<QString> ReadPasswordFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Nie można odczytać pliku z hasłem: %1").arg(path);
        return std::nullopt;
    }
    // A password is short; the rest of a file is not read at all.
    const QByteArray line = file.readLine(1024);
    QString password = QString::fromUtf8(line);
    while (password.endsWith(u'\n') || password.endsWith(u'\r'))
        password.chop(1);
    return password;
}

std::optional<QStringList> ReadPasswordList(const QString& path, QString* error)
{
    // A shop chain's few passwords; a file much larger than that is not one.
    constexpr int kMostLines = 64;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Nie można odczytać pliku z hasłem: %1").arg(path);
        return std::nullopt;
    }
    QStringList passwords;
    for (int number = 1; number <= kMostLines && !file.atEnd(); ++number) {
        QString password = QString::fromUtf8(file.readLine(1024));
        while (password.endsWith(u'\n') || password.endsWith(u'\r'))
            password.chop(1);
        if (password.isEmpty())
            continue;
        if (const std::optional<QString> unusable = ModulePasswordRefusal(password)) {
            *error = QStringLiteral("Plik z hasłem %1, wiersz %2: %3").arg(path).arg(number).arg(*unusable);
            return std::nullopt;
        }
        if (!passwords.contains(password))
            passwords << password;
    }
    return passwords;
}

} // namespace config
