#pragma once

#include <QMap>
#include <QString>

#include <optional>

class Engine;
struct EngineSettings;

// The technician's note on each checker ("Kasa 3", "Nabiał, regał 7"), kept
// by the module's MAC in one small file of this computer, so that it follows
// the checker through every new address. A note never goes into a module: it
// is the technician's, not the checker's.
namespace config {

// A note is one line of a list: longer ones would not show in a column.
inline constexpr int kMaxNoteLength = 60;

// Why a note cannot be kept: longer than kMaxNoteLength characters, or with a
// control character (a new line, a tab), which would break the list's lines.
// Nothing when it can; an empty note clears the checker's.
std::optional<QString> NoteRefusal(const QString& note);
// The note as it is kept: without the spaces around it.
QString KeptNote(const QString& note);

// The file of the notes: the engine's setting, else "checkerconf/opisy.json" in
// the user's data folder, beside the backups' folder.
QString NotesPath(const EngineSettings& settings);

inline const QString kNotesFormat = QStringLiteral("checkerconf-opisy");
inline constexpr int kNotesVersion = 1;

// Notes by MAC (the modules' form). Loading never loses a file: one that is
// not a notes file of ours is set aside under another name and the notes
// start empty; one of a later version is left alone and cannot be written.
class CheckerNotes {
public:
    // The notes of `path`; none where it does not exist yet. `message` says,
    // in Polish, what was done with a file that could not be taken, and is
    // empty otherwise.
    static CheckerNotes load(const QString& path, QString* message);

    QString note(const QString& mac) const { return m_notes.value(mac); }
    const QMap<QString, QString>& all() const { return m_notes; }
    bool writable() const { return m_writable; }

    // Sets (or with an empty text clears) the note of the checker with that
    // MAC, in the modules' form, and writes the file whole. False, with the
    // file as it was and `error` in Polish, when the note is refused or the
    // file cannot be written.
    bool set(const QString& mac, const QString& note, QString* error);

private:
    QString m_path;
    QMap<QString, QString> m_notes;
    bool m_writable = true;
    QString m_unwritable; // why, when it is not
};

// The notes of the engine's notes file; what was done with a file that was
// not ours is told through the engine's reporter.
CheckerNotes LoadNotes(Engine& engine);

// Sets one note in the file at `path` as it is on the disk now: the window and
// the command line may both have changed it since either read it. `notice`
// gets what was done with a file that was not ours, which was set aside.
bool SetNote(const QString& path, const QString& mac, const QString& note, QString* error,
             QString* notice = nullptr);

} // namespace config
