/*
 * Reads the journal of changes back and keeps the entries of one day. ReadJournal fetches the
 * bytes under a size limit and hands them to ParseJournal, which checks the byte order mark, the
 * encoding and the heading in that order before it looks at any line. A fault in those refuses the
 * whole file; a fault in a later line only adds to a count.
 */
#include "Journal.h"

#include "FileErrors.h"
#include "SpreadsheetCsv.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace config {

JournalRead ParseJournal(const QByteArray& bytes, const QDate& day)
{
    JournalRead read;
    // A journal whose first write failed: no job is in it.
    if (bytes.isEmpty())
        return read;
    const QString notOurs = QStringLiteral("to nie jest dziennik zmian tego programu");
    if (!bytes.startsWith(kUtf8ByteOrderMark)) {
        read.refusal = notOurs;
        return read;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The mark is cut off first; left in, it could end up in the first heading field and spoil the
    // comparison below.
    const QString text = decoder.decode(bytes.mid(kUtf8ByteOrderMark.size()));
    if (decoder.hasError()) {
        read.refusal = QStringLiteral("plik nie jest zapisany w UTF-8");
        return read;
    }
    const QList<QStringList> lines = SpreadsheetCsvLines(text);
    if (lines.isEmpty() || lines.first() != kJournalHeading) {
        read.refusal = notOurs;
        return read;
    }
    for (const QStringList& fields : lines.mid(1)) {
        // The field count is tested first, so the indexes 0 to 5 below are within range. A wrong
        // count and an unreadable time both end as an invalid time. The change to local time
        // matters near midnight: 23:30 UTC belongs to the next day in Poland.
        const QDateTime time = fields.size() == kJournalHeading.size()
                                   ? QDateTime::fromString(fields[0], Qt::ISODate).toLocalTime()
                                   : QDateTime();
        if (!time.isValid()) {
            ++read.unreadableLines;
            continue;
        }
        if (time.date() == day)
            read.entries << JournalEntry{time, fields[1], fields[2], fields[3], fields[4], fields[5]};
    }
    return read;
}

JournalRead ReadJournal(const QString& path, const QDate& day, qint64 maxBytes)
{
    // A link whose target is gone does not count as existing, yet it is not "no journal": it goes
    // on to ReadWholeFile and is refused there.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return {};
    QString why;
    const std::optional<QByteArray> bytes = ReadWholeFile(path, maxBytes, &why);
    if (!bytes) {
        JournalRead read;
        read.refusal = why;
        return read;
    }
    return ParseJournal(*bytes, day);
}

} // namespace config
