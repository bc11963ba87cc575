#pragma once

#include "Backup.h"
#include "CheckerStates.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Engine;
class QFile;

namespace config {

// A job's backup and journal. The job backs up the checkers it may change
// before its first changing datagram and goes on only when that succeeded:
// the backup written whole, read back as written, and the journal open for
// its lines. The journal gets one line per checker recorded when the job
// object ends; a failure then is shown through the engine's reporter.
class WriteJob {
public:
    WriteJob(Engine& engine, WriteJobKind kind);
    ~WriteJob();
    WriteJob(const WriteJob&) = delete;
    WriteJob& operator=(const WriteJob&) = delete;

    // Reads what is not known yet of these checkers and writes the backup
    // whole. False when it or the journal could not be written: failure()
    // says why, naming the folder or the journal, and the job must send nothing.
    bool backUp(const QList<NumerIP>& checkers);
    bool backUp(const QList<CheckerState>& states);
    // Why backUp failed, in the technician's words.
    const QString& failure() const { return m_failure; }
    const QList<CheckerState>& states() const { return m_states; }
    const QString& backupPath() const { return m_path; }

    // A checker's line of the journal: what it was to become and how that ended.
    void record(const QString& mac, const QString& after, const QString& outcome);
    void record(const QString& mac, const QString& after, int code);

private:
    bool openJournal(QString* reason);
    void appendJournal();

    Engine& m_engine;
    WriteJobKind m_kind;
    QDateTime m_time;
    QList<CheckerState> m_states;
    QString m_path;
    QString m_failure;
    QStringList m_journal; // its lines, each ended
    std::unique_ptr<QFile> m_journalFile;
};

} // namespace config
