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

namespace {
// The lines of a password file, without their ends: at most `most`, and the
// first one never empty. Nothing, with `error` set, where the file cannot be used.
std::optional<QStringList> passwordLines(const QString& path, int most, QString* error)
{
    const auto cannotUse = [&](const QString& why) {
        *error = QStringLiteral("Nie można odczytać pliku z hasłem %1: %2.")
                     .arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };
    // The size is no limit: passwords are short and the rest of a file is not read at all.
    if (const std::optional<QString> why = NotAReadableFile(path, std::numeric_limits<qint64>::max()))
        return cannotUse(*why);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannotUse(FileErrorText(file));
    QStringList lines;
    while (lines.size() < most && !file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine(1024));
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        lines << line;
    }
    // An empty file, or a first line left empty by mistake, would stand for
    // the modules' factory password without a word.
    if (lines.isEmpty() || lines.constFirst().isEmpty())
        return cannotUse(QStringLiteral("pierwszy wiersz pliku jest pusty"));
    return lines;
}
} // namespace

std::optional<QString> ReadPasswordFile(const QString& path, QString* error)
{
    const std::optional<QStringList> lines = passwordLines(path, 1, error);
    return lines ? std::optional<QString>(lines->constFirst()) : std::nullopt;
}

std::optional<QStringList> ReadPasswordList(const QString& path, QString* error)
{
    // A shop chain's few passwords; a file much longer than that is not one.
    constexpr int kMostLines = 64;
    const std::optional<QStringList> lines = passwordLines(path, kMostLines, error);
    if (!lines)
        return std::nullopt;
    QStringList passwords;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const QString& password = lines->at(i);
        if (password.isEmpty())
            continue;
        if (const std::optional<QString> unusable = ModulePasswordRefusal(password)) {
            *error = QStringLiteral("Plik z hasłem %1, wiersz %2: %3")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(i + 1)
                         .arg(*unusable);
            return std::nullopt;
        }
        if (!passwords.contains(password))
            passwords << password;
    }
    return passwords;
}

} // namespace config
