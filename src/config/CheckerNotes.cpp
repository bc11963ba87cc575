/*
 * Keeps one line of text per checker, keyed by its MAC, in a single JSON file. Loading ends in one
 * of three ways: with the notes read, with an empty set because there was no file or a foreign one
 * was set aside, or with an object that refuses changes so that the file stays as it is. A change
 * is checked, written out with all other notes, and only then taken into memory. NoteRefusal and
 * KeptNote decide what a valid note is, both when one is typed and when a file is read.
 */
#include "CheckerNotes.h"

#include "FileErrors.h"
#include "MacForms.h"
#include "comm/Engine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace config {

namespace {

// A shop's notes are a few kilobytes; a larger file is not ours.
constexpr qint64 kMaxNotesBytes = 1024 * 1024;

// The control category holds the tab, line feed and carriage return; the two separators are
// Unicode's own line and paragraph breaks, which lie outside it.
bool isLineBreaking(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

// The modules' form of a MAC, and no other: the file's keys are written so.
bool isModulesMac(const QString& mac)
{
    // Comparing with the parsed form refuses a text that parseMac would rewrite, so one checker
    // cannot have two keys.
    const std::optional<QString> parsed = parseMac(mac);
    return parsed && *parsed == mac;
}

// The notes a file of ours holds, or nothing when it is not one (or not whole).
// `later` is set for a notes file of a version this program does not know.
std::optional<QMap<QString, QString>> parseNotes(const QByteArray& json, bool* later)
{
    // `later` is only ever set to true here, so the caller must start it as false.
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError || object.value(QStringLiteral("format")) != kNotesFormat)
        return std::nullopt;
    // Comes before the look at "notes", because a later version may lay them out differently: its
    // file must be reported as newer, not set aside as foreign.
    if (object.value(QStringLiteral("version")).toInt(0) > kNotesVersion) {
        *later = true;
        return std::nullopt;
    }
    if (object.value(QStringLiteral("version")).toInt(0) != kNotesVersion ||
        !object.value(QStringLiteral("notes")).isObject())
        return std::nullopt;
    QMap<QString, QString> notes;
    const QJsonObject byMac = object.value(QStringLiteral("notes")).toObject();
    for (auto it = byMac.begin(); it != byMac.end(); ++it) {
        const QString note = it.value().toString();
        // One bad entry rejects the file as a whole; taking the rest would lose that entry at the
        // next write.
        if (!it.value().isString() || !isModulesMac(it.key()) || NoteRefusal(note) || note.isEmpty() ||
            note != KeptNote(note))
            return std::nullopt;
        notes.insert(it.key(), note);
    }
    return notes;
}

// A free name beside `path` for a file that is set aside.
QString asidePath(const QString& path)
{
    // For opisy.json this gives opisy-nieznany-2026-12-17_03-58-12.json in the same folder, then
    // the same with "-2" if that is taken.
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(
        QStringLiteral("%1-nieznany-%2")
            .arg(info.completeBaseName(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))));
    QString aside = stem + QStringLiteral(".json");
    // exists() follows a link and is false for one whose target is gone, so links are tested
    // separately.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1-%2.json").arg(stem).arg(n);
    return aside;
}

} // namespace

std::optional<QString> NoteRefusal(const QString& note)
{
    // Tests the text as typed, before trimming: a line feed at the end is refused too, though
    // KeptNote would drop it.
    if (std::any_of(note.cbegin(), note.cend(), isLineBreaking))
        return QStringLiteral("Opis musi być jednym wierszem tekstu: bez znaków sterujących, nowego wiersza "
                              "ani tabulatora.");
    // The limit applies to what would be stored, so blanks at the ends do not count.
    const QString kept = KeptNote(note);
    // Characters as people count them: a letter outside the basic plane is one.
    if (const qsizetype length = kept.toUcs4().size(); length > kMaxNoteLength)
        return QStringLiteral("Opis może mieć najwyżej %1 znaków (ten ma %2).")
            .arg(kMaxNoteLength)
            .arg(length);
    return std::nullopt;
}

QString KeptNote(const QString& note)
{
    return note.trimmed();
}

QString NotesPath(const EngineSettings& settings)
{
    if (!settings.notesFile.isEmpty())
        return settings.notesFile;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("checkerconf/opisy.json"));
}

// `message` is empty unless the user has something to learn. Both a missing file and one set aside
// leave the object writable.
CheckerNotes CheckerNotes::load(const QString& path, QString* message)
{
    message->clear();
    CheckerNotes notes;
    notes.m_path = path;
    const QFileInfo info(path);
    // A link whose target is gone does not count as a missing file; it goes on to be set aside.
    if (!info.exists() && !info.isSymLink())
        return notes;
    const QString shown = QDir::toNativeSeparators(path);
    // Blocks writing and keeps the reason, which set() later gives as its error.
    const auto unusable = [&](const QString& why) {
        notes.m_writable = false;
        notes.m_unwritable = why;
        *message = why;
        return notes;
    };
    // Only a regular file of a sane size is read, and taken only when it is a
    // notes file of ours; anything else is the user's and is kept. A link is
    // set aside too: written through, it would replace whatever file it names.
    QString why;
    std::optional<QByteArray> json;
    if (!info.isSymLink())
        json = ReadWholeFile(path, kMaxNotesBytes, &why);
    // A regular file of fitting size that cannot be read may well hold the notes, so it stays in
    // place and changes are blocked. A link, a folder or an oversized file goes on to be set
    // aside.
    if (!json && !info.isSymLink() && info.isFile() && info.size() <= kMaxNotesBytes)
        return unusable(QStringLiteral("Nie można odczytać pliku opisów %1: %2. Opisów nie pokazano ani nie "
                                       "zmieniono.")
                            .arg(shown, why));
    bool later = false;
    if (json) {
        if (std::optional<QMap<QString, QString>> read = parseNotes(*json, &later)) {
            notes.m_notes = std::move(*read);
            return notes;
        }
    }
    if (later)
        return unusable(QStringLiteral("Plik opisów %1 zapisał nowszy program: opisy można zmieniać tylko w "
                                       "nim.")
                            .arg(shown));
    const QString aside = asidePath(path);
    // If the file cannot be moved, writing has to be blocked, or the next set() would replace it.
    if (!QFile::rename(path, aside))
        return unusable(QStringLiteral("Plik %1 nie jest plikiem opisów sprawdzarek i nie można go odłożyć: "
                                       "opisów nie pokazano ani nie zmieniono.")
                            .arg(shown));
    *message =
        QStringLiteral("Plik %1 nie był plikiem opisów sprawdzarek: odłożono go jako %2, opisy zaczynają "
                       "się od nowa.")
            .arg(shown, QDir::toNativeSeparators(aside));
    return notes;
}

// Gives false with `error` filled in, or true once the file holds the note; on failure the notes
// in memory stay as they were.
bool CheckerNotes::set(const QString& mac, const QString& note, QString* error)
{
    if (!isModulesMac(mac)) {
        *error = QStringLiteral("Błędny MAC sprawdzarki: %1.").arg(mac);
        return false;
    }
    if (const std::optional<QString> refusal = NoteRefusal(note)) {
        *error = *refusal;
        return false;
    }
    if (!m_writable) {
        *error = m_unwritable;
        return false;
    }
    // Works on a copy, so that a failed write leaves m_notes matching the file.
    QMap<QString, QString> notes = m_notes;
    const QString kept = KeptNote(note);
    // An empty note removes the entry. Stored as empty text it would make parseNotes reject the
    // whole file at the next load.
    if (kept.isEmpty())
        notes.remove(mac);
    else
        notes.insert(mac, kept);
    // Nothing changed, so the file is not touched, and none is created for removing a note that
    // was never there.
    if (notes == m_notes)
        return true;

    QJsonObject byMac;
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        byMac.insert(it.key(), it.value());
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("format"), kNotesFormat},
                                                      {QStringLiteral("version"), kNotesVersion},
                                                      {QStringLiteral("notes"), byMac}})
                                .toJson(QJsonDocument::Indented);
    const auto failed = [&](const QString& why) {
        *error = QStringLiteral("Nie można zapisać opisu do pliku %1: %2.")
                     .arg(QDir::toNativeSeparators(m_path), why);
        return false;
    };
    // The folder may not exist before the first note; mkpath also succeeds when it is already
    // there.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return failed(QStringLiteral("nie można utworzyć folderu"));
    if (const QString why = WriteWholeFile(m_path, json); !why.isEmpty())
        return failed(why);
    m_notes = std::move(notes);
    return true;
}

CheckerNotes LoadNotes(Engine& engine)
{
    QString notice;
    CheckerNotes notes = CheckerNotes::load(NotesPath(engine.settings()), &notice);
    if (!notice.isEmpty())
        engine.reporter().showMessage(notice);
    return notes;
}

// Loads the file anew, so the change is made to the notes as they now stand on disk. `notice` may
// be null and is filled only when notes can be written; otherwise set() gives the same text as the
// error, once MAC and note have passed.
bool SetNote(const QString& path, const QString& mac, const QString& note, QString* error, QString* notice)
{
    QString message;
    CheckerNotes notes = CheckerNotes::load(path, &message);
    if (notice && notes.writable())
        *notice = message;
    return notes.set(mac, note, error);
}

} // namespace config
