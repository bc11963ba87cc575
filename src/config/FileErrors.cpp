/*
 * Reads and writes whole files and puts each failure into a short Polish reason. ReadWholeFile
 * first lets NotAReadableFile turn away what must not be opened, then reads under the same limit.
 * WriteWholeFile goes through a temporary file, so that the target is replaced in one step or not
 * at all. FileErrorText words the device's error for both, and has to be asked before anything
 * else changes that error.
 */
#include "FileErrors.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

namespace config {

QString FileErrorText(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        return QStringLiteral("bez błędu");
    case QFileDevice::ReadError:
        return QStringLiteral("błąd odczytu");
    case QFileDevice::WriteError:
        return QStringLiteral("błąd zapisu, np. brak miejsca na dysku");
    case QFileDevice::ResourceError:
        return QStringLiteral("brak miejsca na dysku albo innych zasobów systemu");
    case QFileDevice::PermissionsError:
        return QStringLiteral("brak uprawnień");
    case QFileDevice::OpenError:
        // One error code covers three cases, told apart here: no name was given, the file is there
        // but will not open, or nothing exists at that path.
        if (file.fileName().isEmpty())
            return QStringLiteral("nie podano nazwy pliku");
        return QFileInfo::exists(file.fileName()) ? QStringLiteral("nie można otworzyć pliku")
                                                  : QStringLiteral("nie ma takiego pliku ani folderu");
    case QFileDevice::RenameError:
    case QFileDevice::CopyError:
        return QStringLiteral("nie można zastąpić pliku gotowym zapisem");
    case QFileDevice::RemoveError:
        return QStringLiteral("nie można usunąć pliku");
    case QFileDevice::AbortError:
        return QStringLiteral("zapis przerwany");
    case QFileDevice::TimeOutError:
        return QStringLiteral("przekroczony czas");
    // These are named one by one instead of under a default label, so that a compiler can warn
    // when the enumeration has a value not handled here.
    case QFileDevice::PositionError:
    case QFileDevice::ResizeError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::FatalError:
        break;
    }
    return QStringLiteral("nieznany błąd pliku");
}

std::optional<QString> NotAReadableFile(const QString& path, qint64 maxBytes)
{
    if (path.isEmpty())
        return QStringLiteral("nie podano nazwy pliku");
    const QFileInfo info(path);
    // A link is followed here, so one whose target is gone is told as a missing file.
    if (!info.exists())
        return QStringLiteral("nie ma takiego pliku");
    if (info.isDir())
        return QStringLiteral("to folder, nie plik");
    // Opening a named pipe waits for a writer; a device may never end.
    if (!info.isFile())
        return QStringLiteral("to nie jest zwykły plik");
    // A file of exactly maxBytes passes. The limit is shown in whole KiB, rounded down: 33554432
    // bytes give 32768.
    if (info.size() > maxBytes)
        return QStringLiteral("plik jest za duży (ponad %1 KiB)").arg(maxBytes / 1024);
    return std::nullopt;
}

std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxBytes, QString* why)
{
    // Has to come before the open, which could already block on a named pipe.
    if (const std::optional<QString> reason = NotAReadableFile(path, maxBytes)) {
        *why = *reason;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = FileErrorText(file);
        return std::nullopt;
    }
    // The size it had a moment ago is no promise: no more than the limit is read.
    const QByteArray bytes = file.read(maxBytes + 1);
    // The read asked for one byte more than the limit. With a limit of 100, getting 101 bytes
    // proves that the file is too long, while exactly 100 is still accepted.
    if (bytes.size() > maxBytes) {
        *why = QStringLiteral("plik jest za duży");
        return std::nullopt;
    }
    return bytes;
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes,
                       const std::function<bool(QIODevice& file, const QByteArray& bytes)>& put)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileErrorText(file);
    // A short write is a failure too: the count written must equal the size of the bytes.
    const bool written = put ? put(file, bytes) : file.write(bytes) == bytes.size();
    if (!written || !file.flush() || file.error() != QFileDevice::NoError) {
        // The reason is taken before the cancelling, which sets an error of its own. The commit
        // after cancelWriting replaces nothing; it only discards the temporary file.
        const QString reason = FileErrorText(file);
        file.cancelWriting();
        file.commit();
        return reason;
    }
    // Only here does the new file take the old one's place, so a failure still leaves the old one
    // as it was.
    if (!file.commit())
        return FileErrorText(file);
    return QString();
}

} // namespace config
