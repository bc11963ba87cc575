#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The journal of changes as it is read back: what the write jobs of a day
// did, for the shop's report. WriteJob writes it; the backup's folder keeps it.
namespace config {

// Its heading line, the first of the file: the time, the job, the MAC, the
// settings before, what the job was to make of them, and how it ended.
inline const QStringList kJournalHeading{QStringLiteral("czas"), QStringLiteral("zadanie"),
                                         QStringLiteral("mac"),  QStringLiteral("przed"),
                                         QStringLiteral("po"),   QStringLiteral("wynik")};

// A journal grows by one line a checker a job; a shop's years of jobs stay far
// below this, and a larger file is not read.
inline constexpr qint64 kMaxJournalBytes = 32 * 1024 * 1024;

struct JournalEntry {
    QDateTime time; // local
    QString job;    // as the window names it ("Zmień wszystkie IP")
    QString mac;
    QString before;
    QString after;
    QString outcome;

    bool operator==(const JournalEntry&) const = default;
};

struct JournalRead {
    QList<JournalEntry> entries; // of the day asked for, in the file's order
    // Lines of any day that are not a journal line: a field too many or too
    // few, or no time (cut short by a crash, say).
    int unreadableLines = 0;
    // Why the file was not read at all, in Polish; the caller names the file.
    std::optional<QString> refusal;
};

// The entries of `day` (local time) in a journal's bytes: the byte order
// mark, then the heading, then a line per checker, as a Polish spreadsheet's
// CSV. Bytes that are not such a journal are refused whole.
JournalRead ParseJournal(const QByteArray& bytes, const QDate& day);

// The same from the file at `path`. No file is no entry: no job has run yet.
// One that is not a regular file of at most `maxBytes` is refused.
JournalRead ReadJournal(const QString& path, const QDate& day, qint64 maxBytes = kMaxJournalBytes);

} // namespace config
