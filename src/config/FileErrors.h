#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFileDevice;
class QIODevice;

// What went wrong with a file, in the technician's words: Qt's own texts, and
// the system's behind them, are English.
namespace config {

QString FileErrorText(const QFileDevice& file);

// Why the file at `path` is not a regular file that can be read whole: missing,
// a folder, a named pipe or a device (reading those blocks or never ends), or
// larger than `maxBytes`. Nothing when it is one. The path is the caller's to name.
std::optional<QString> NotAReadableFile(const QString& path, qint64 maxBytes);

// The whole of such a file, read once and never past `maxBytes`; nothing, with
// `why` set, when it is not one or could not be read.
std::optional<QByteArray> ReadWholeFile(const QString& path, qint64 maxBytes, QString* why);

// Writes `bytes` to `path` whole, through a temporary file that replaces it
// only when every step went (the write, the flush, the commit: on a full disk
// the write may succeed into Qt's buffer and only its flush fail); the old
// file stays otherwise. Empty on success, else the reason in the technician's
// words. `put`, where given, puts the bytes into the open file instead of its
// own write: a test fails it as a full disk does.
QString WriteWholeFile(const QString& path, const QByteArray& bytes,
                       const std::function<bool(QIODevice& file, const QByteArray& bytes)>& put = {});

} // namespace config
