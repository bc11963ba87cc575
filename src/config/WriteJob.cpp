/*
 * Guards a job that changes checkers: their present state goes to a backup file first, and what
 * became of them goes to a journal afterwards. backUp comes before the sending, since it fills the
 * states, the backup path and the open journal file that the later steps share. record then
 * gathers finished lines in memory, taking the old values from those states, and the destructor
 * writes them out in one go. A backUp that returns false leaves no backup path and no open journal
 * behind, so nothing is appended later.
 */
#include "WriteJob.h"

#include "CheckerNotes.h"
#include "FileErrors.h"
#include "Journal.h"
#include "SpreadsheetCsv.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace config {

namespace {

// A writer given in the settings takes the place of the plain write and its answer is final;
// otherwise a short write counts as a failure.
bool putBytes(QIODevice& file, const QByteArray& bytes, const EngineSettings& settings)
{
    if (settings.backupWriter)
        return settings.backupWriter(file, bytes);
    return file.write(bytes) == bytes.size();
}

// What a backup file holds must be what the job will restore from: read back
// and parsed as a restore would.
QString readBackAs(const QString& path, const QList<CheckerState>& states)
{
    const ReadBackup read = ReadBackupFile(path);
    if (!read.backup)
        return read.refusal;
    // The lists are compared whole, order and notes included, so one differing value is enough to
    // refuse the backup.
    if (read.backup->checkers != states)
        return QStringLiteral("kopia odczytana z dysku różni się od zapisanej");
    return QString();
}

// A journal of the program's earlier versions, comma-separated without a byte
// order mark, keeps its lines under another name; the journal starts afresh
// in the form a spreadsheet opens.
void moveAsideEarlierJournal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || file.peek(3) == kUtf8ByteOrderMark)
        return;
    // Closed before the renaming, which Windows refuses for a file still held open here.
    file.close();
    // Takes for granted that the path ends in a four-character extension, which is cut off and put
    // back after the suffix.
    const QString stem = path.chopped(4) + QStringLiteral("-przecinki");
    QString aside = stem + QStringLiteral(".csv");
    // The first free name is taken, so earlier files set aside are kept: the plain stem, then -2,
    // then -3.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1-%2.csv").arg(stem).arg(n);
    QFile::rename(path, aside);
}

} // namespace

// The time is taken once, in UTC, so the backup's name, its content and the journal lines all
// carry the same moment.
WriteJob::WriteJob(Engine& engine, WriteJobKind kind)
    : m_engine(engine), m_kind(kind), m_time(QDateTime::currentDateTimeUtc())
{
}

// The engine must outlive the job, as its settings and reporter are still used here.
WriteJob::~WriteJob()
{
    appendJournal();
}

bool WriteJob::backUp(const QList<NumerIP>& checkers)
{
    QList<CheckerState> states;
    for (const NumerIP& checker : checkers)
        states << ReadCheckerState(m_engine, checker);
    return backUp(states);
}

bool WriteJob::backUp(const QList<CheckerState>& checkers)
{
    const EngineSettings& settings = m_engine.settings();
    // The notes go with the settings: a backup taken to another computer, or
    // applied to a shop, brings them along.
    const CheckerNotes notes = LoadNotes(m_engine);
    QList<CheckerState> states = checkers;
    for (CheckerState& state : states)
        state.note = notes.note(state.mac);
    // Kept with the notes filled in, because record takes the "before" text of a journal line from
    // here.
    m_states = states;
    const QString folder = BackupFolder(settings);
    QString reason;
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("nie można utworzyć folderu");
    } else {
        m_path = FreeBackupPath(folder, m_time, m_kind);
        reason = WriteWholeFile(m_path, BackupJson(Backup{m_time, m_kind, states}), settings.backupWriter);
        if (reason.isEmpty())
            reason = readBackAs(m_path, states);
    }
    if (!reason.isEmpty()) {
        // The path is still empty when the folder could not be made; otherwise a partly written or
        // differing file is removed, so it cannot be mistaken for a good backup.
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path.clear();
        m_failure = QStringLiteral("Nie można zapisać kopii ustawień w folderze %1 (%2). "
                                   "Nic nie zostało wysłane do sprawdzarek.")
                        .arg(QDir::toNativeSeparators(folder), reason);
        return false;
    }
    // A job that could not say what it did does not start either.
    if (!openJournal(&reason)) {
        // Nothing will be sent, so the backup just written has no change to undo and goes too.
        QFile::remove(m_path);
        m_path.clear();
        m_failure = QStringLiteral("Nie można zapisać dziennika zmian %1 (%2). "
                                   "Nic nie zostało wysłane do sprawdzarek.")
                        .arg(QDir::toNativeSeparators(JournalPath(settings)), reason);
        return false;
    }
    // Older backups are thinned out only once the new one is proven and the journal is open, so a
    // job that fails to start costs none of them.
    RemoveOldBackups(folder, settings.backupsKept, settings.backupDaysKept, QDateTime::currentDateTime());
    m_engine.jobProgress().backupWritten(m_path);
    return true;
}

bool WriteJob::openJournal(QString* reason)
{
    const QString path = JournalPath(m_engine.settings());
    const QFileInfo info(path);
    // Written through, a link would append the journal to whatever file it names.
    if (info.isSymLink()) {
        *reason = QStringLiteral("to dowiązanie symboliczne, nie plik");
        return false;
    }
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("to nie jest zwykły plik");
        return false;
    }
    // Has to come before the opening below, which would otherwise append to the file in the
    // earlier form.
    moveAsideEarlierJournal(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        *reason = FileErrorText(*file);
        return false;
    }
    // A new journal, or one just started afresh, gets its mark and heading now; the flush brings
    // out a write error while the job can still be stopped.
    if (file->size() == 0 &&
        (!putBytes(*file, kUtf8ByteOrderMark + SpreadsheetCsvLine(kJournalHeading).toUtf8(),
                   m_engine.settings()) ||
         !file->flush())) {
        *reason = FileErrorText(*file);
        return false;
    }
    // Handed over only when all went well; appendJournal takes a null file to mean there is
    // nothing to write to.
    m_journalFile = std::move(file);
    return true;
}

// A MAC that is not among the backed-up states gets an empty "before" text, and the line is still
// recorded.
void WriteJob::record(const QString& mac, const QString& after, const QString& outcome)
{
    QString before;
    for (const CheckerState& state : m_states) {
        if (state.mac == mac)
            before = StateText(state);
    }
    m_journal << SpreadsheetCsvLine(
        {m_time.toLocalTime().toString(Qt::ISODate), JobName(m_kind), mac, before, after, outcome});
}

void WriteJob::record(const QString& mac, const QString& after, int code)
{
    record(mac, after, code == tibbo::kSuccess ? QStringLiteral("wykonano") : tibbo::ErrorText(code));
}

void WriteJob::appendJournal()
{
    // No line was recorded, or the journal was not opened: there is nothing to add and nothing to
    // report.
    if (m_journal.isEmpty() || !m_journalFile)
        return;
    if (putBytes(*m_journalFile, m_journal.join(QString()).toUtf8(), m_engine.settings()) &&
        m_journalFile->flush())
        return;
    // A destructor has no result to return, so the failure is shown to the user, together with the
    // path of the backup that still holds the earlier settings.
    m_engine.reporter().showMessage(
        QStringLiteral("Nie można dopisać wyników zadania „%1” do dziennika zmian %2 (%3). Kopia ustawień "
                       "sprzed zadania: %4.")
            .arg(JobName(m_kind), QDir::toNativeSeparators(m_journalFile->fileName()),
                 FileErrorText(*m_journalFile), QDir::toNativeSeparators(m_path)));
}

} // namespace config
