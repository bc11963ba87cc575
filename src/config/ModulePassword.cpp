#include "ModulePassword.h"

#include "FileErrors.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>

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
    const auto cannotUse = [&](const QString& why) {
        *error = QStringLiteral("Nie można odczytać pliku z hasłem %1: %2.")
                     .arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    // The size is no limit: a password is short and the rest of a file is not read at all.
    if (const std::optional<QString> why = NotAReadableFile(path, std::numeric_limits<qint64>::max()))
        return cannotUse(*why);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotUse(FileErrorText(file));
    const QByteArray line = file.readLine(1024);
    QString password = QString::fromUtf8(line);
    while (password.endsWith(u'\n') || password.endsWith(u'\r'))
        password.chop(1);
    // An empty file, or a first line left empty by mistake, would stand for
    // the modules' factory password without a word.
    if (password.isEmpty())
        return cannotUse(QStringLiteral("pierwszy wiersz pliku jest pusty"));
    return password;
}

} // namespace config
