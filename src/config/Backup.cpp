/*
 * Turns a list of checker states into a marked JSON text and back, and names, lists, prunes and
 * describes the files that hold it. Going out, BackupJson writes a header and then one object per
 * checker; coming in, ReadBackupFile hands the bytes to ParseBackup, which yields either the whole
 * backup or a reason and no backup. Both directions draw on the same job table and kind words, so
 * a changed word makes older files unreadable. File names count as much as contents: the local
 * time that leads them gives BackupFiles its order and RemoveOldBackups the age.
 */
#include "Backup.h"

#include "CheckerNotes.h"

#include "AddressRules.h"
#include "FileErrors.h"
#include "MacForms.h"
#include "SpreadsheetCsv.h"
#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>

namespace config {

namespace {

// The slug goes into both the file name and the JSON field "job". If one changes, ParseBackup
// refuses the backups that carry the old one and RemoveOldBackups leaves them lying.
struct JobNames {
    WriteJobKind kind;
    const char* slug;
    const char* name;
};

// Slugs keep to small ASCII letters and hyphens, because timeOfBackupName matches no others; the
// names hold Polish letters and are read as UTF-8.
constexpr std::array kJobs{
    JobNames{WriteJobKind::SetIp, "zmiana-ip", "Zmień IP"},
    JobNames{WriteJobKind::Numbering, "numerowanie", "Zmień wszystkie IP"},
    JobNames{WriteJobKind::WriteOne, "ustaw", "Ustaw"},
    JobNames{WriteJobKind::WriteAll, "ustaw-wszystkie", "Ustaw wszystkie"},
    JobNames{WriteJobKind::Repair, "naprawa", "Naprawa modułu"},
    JobNames{WriteJobKind::Restore, "przywrocenie", "Przywrócenie z kopii"},
    JobNames{WriteJobKind::Apply, "stan-sklepu", "Stan sklepu z pliku"},
};

const JobNames& namesOf(WriteJobKind kind)
{
    for (const JobNames& names : kJobs) {
        if (names.kind == kind)
            return names;
    }
    // A kind without a row is named as the first one, so a new WriteJobKind needs its row in
    // kJobs.
    return kJobs.front();
}

const char* kindKey(CheckerKind kind)
{
    switch (kind) {
    case CheckerKind::TwoLine:
        return "dwuliniowa";
    case CheckerKind::ModeCapable:
        return "z-trybami";
    // An unread type has no word: stateJson turns the null pointer into a JSON null, and stateOf
    // leaves the kind Unread when it finds one.
    case CheckerKind::Unread:
        break;
    }
    return nullptr;
}

// Null tells "not read" apart from a value; readAddress turns it back into the empty text and
// refuses an empty string in the file.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonObject stateJson(const CheckerState& state)
{
    QJsonObject object;
    object[QStringLiteral("mac")] = state.mac;
    object[QStringLiteral("ip")] = textOrNull(state.ip);
    object[QStringLiteral("server")] = textOrNull(state.server);
    object[QStringLiteral("router")] = textOrNull(state.router);
    object[QStringLiteral("mask")] = textOrNull(state.mask);
    const char* kind = kindKey(state.kind);
    object[QStringLiteral("type")] = kind ? QJsonValue(QString::fromLatin1(kind)) : QJsonValue();
    object[QStringLiteral("mode")] =
        state.threeLineMode
            ? QJsonValue(*state.threeLineMode ? QStringLiteral("3-liniowy") : QStringLiteral("2-liniowy"))
            : QJsonValue();
    // Left out rather than written as null, since stateOf takes a missing note but refuses a null
    // or empty one.
    if (!state.note.isEmpty())
        object[QStringLiteral("note")] = state.note;
    return object;
}

// An address field: four decimal numbers, or null where it was not read. The
// platform's parser would take "192.168.1.024" as octal, .20, where a module
// reads .24: no other form is taken, so that what is restored is what was saved.
bool readAddress(const QJsonObject& object, const char* key, QString& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only an explicit null counts as not read. A missing key is undefined, not null, and fails
    // the string test below, so every address field has to be present.
    if (value.isNull()) {
        into.clear();
        return true;
    }
    if (!value.isString())
        return false;
    into = value.toString();
    return IsDottedQuad(into);
}

// A MAC as the modules give it, six decimal numbers; empty for a module
// repaired by its address alone, which no search had listed.
bool isModuleMac(const QString& mac)
{
    // The colon and hyphen forms are refused even where parseMac takes them, so that one checker
    // has a single spelling and ParseBackup's search for duplicates can compare plain text.
    return mac.isEmpty() ||
           (parseMac(mac) && !mac.contains(QLatin1Char(':')) && !mac.contains(QLatin1Char('-')));
}

// A text field that is one of `known`, or null (absent) where it was not read.
bool readChoice(const QJsonObject& object, const char* key, std::initializer_list<const char*> known,
                QString& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    into.clear();
    if (value.isNull() || value.isUndefined())
        return true;
    // A value that is not a string becomes the empty text here, which equals none of the choices
    // and so is refused.
    into = value.toString();
    return std::any_of(known.begin(), known.end(),
                       [&](const char* choice) { return into == QLatin1String(choice); });
}

// One bad field rejects the whole record, and ParseBackup then the whole file: a restore never
// works from a half-understood checker.
std::optional<CheckerState> stateOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    CheckerState state;
    if (!object.value(QStringLiteral("mac")).isString())
        return std::nullopt;
    state.mac = object.value(QStringLiteral("mac")).toString();
    QString type;
    QString mode;
    if (!isModuleMac(state.mac) || !readAddress(object, "ip", state.ip) ||
        !readAddress(object, "server", state.server) || !readAddress(object, "router", state.router) ||
        !readAddress(object, "mask", state.mask) ||
        !readChoice(object, "type", {kindKey(CheckerKind::TwoLine), kindKey(CheckerKind::ModeCapable)},
                    type) ||
        !readChoice(object, "mode", {"3-liniowy", "2-liniowy"}, mode))
        return std::nullopt;
    // A null type left the text empty, which matches neither word, so the kind stays Unread; the
    // mode below stays unset in the same way.
    for (CheckerKind kind : {CheckerKind::TwoLine, CheckerKind::ModeCapable}) {
        if (type == QLatin1String(kindKey(kind)))
            state.kind = kind;
    }
    if (mode == QLatin1String("3-liniowy"))
        state.threeLineMode = true;
    else if (mode == QLatin1String("2-liniowy"))
        state.threeLineMode = false;
    // Backups taken before notes existed have none.
    const QJsonValue note = object.value(QStringLiteral("note"));
    if (!note.isUndefined()) {
        // The note must already be in the form KeptNote gives: "brama " with its trailing space is
        // refused, because the program would have saved "brama".
        state.note = note.toString();
        if (!note.isString() || state.note.isEmpty() || NoteRefusal(state.note) ||
            KeptNote(state.note) != state.note)
            return std::nullopt;
    }
    return state;
}

ReadBackup refused(const QString& text)
{
    return ReadBackup{std::nullopt, text};
}

} // namespace

QString FreeBackupPath(const QString& folder, const QDateTime& time, WriteJobKind kind)
{
    // Year first and fixed widths down to the millisecond make the order of names the order of
    // local times. The same pattern stands in timeOfBackupName and must change with this one.
    const QString stem = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz_")) +
                         QString::fromLatin1(namesOf(kind).slug);
    QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".json"));
    // The first name taken gives "-2", the next "-3". Only a name is returned; nothing is created
    // to reserve it.
    for (int n = 2; QFile::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.json").arg(stem).arg(n));
    return path;
}

QString JobName(WriteJobKind kind)
{
    return QString::fromUtf8(namesOf(kind).name);
}

QString JobSlug(WriteJobKind kind)
{
    return QString::fromLatin1(namesOf(kind).slug);
}

std::optional<WriteJobKind> JobOfSlug(const QString& slug)
{
    for (const JobNames& names : kJobs) {
        if (slug == QLatin1String(names.slug))
            return names.kind;
    }
    return std::nullopt;
}

QByteArray BackupJson(const Backup& backup)
{
    QJsonObject header;
    header[QStringLiteral("format")] = kBackupFormat;
    header[QStringLiteral("version")] = kBackupVersion;
    // UTC with milliseconds, which ParseBackup reads back with the same format constant; only
    // names and descriptions use local time.
    header[QStringLiteral("time")] = backup.time.toUTC().toString(Qt::ISODateWithMs);
    header[QStringLiteral("job")] = JobSlug(backup.job);
    QJsonArray checkers;
    for (const CheckerState& state : backup.checkers)
        checkers.append(stateJson(state));
    // The marker leads, which QJsonObject's sorted keys would not keep: a file
    // cut short is then still known as one of ours.
    QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Indented);
    // The indented header ends in a closing brace and a line feed. Cutting these two bytes reopens
    // the object, so that the list can follow and the brace added after it closes the whole. Left
    // to the sorted keys, "checkers" would come before "format".
    json.chop(2);
    json += ",\n    \"checkers\": " + QJsonDocument(checkers).toJson(QJsonDocument::Indented) + "}\n";
    return json;
}

// The checks run from the general to the particular (JSON, marker, version, header, records), so
// that the reason given is the first that applies. JSON whose top level is not an object gives an
// empty one here and fails at the marker.
ReadBackup ParseBackup(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    const QJsonObject object = document.object();
    if (error.error != QJsonParseError::NoError) {
        // A file of ours that was cut short still begins with our marker.
        if (json.contains(kBackupFormat.toUtf8()))
            return refused(QStringLiteral("Plik kopii ustawień jest niekompletny (uszkodzony albo urwany)."));
        return refused(QStringLiteral("To nie jest plik kopii ustawień sprawdzarek."));
    }
    if (object.value(QStringLiteral("format")).toString() != kBackupFormat)
        return refused(QStringLiteral("To nie jest plik kopii ustawień sprawdzarek."));
    // A missing version, or one that is not a whole number, counts as 0 and is refused like an
    // unknown one.
    const int version = object.value(QStringLiteral("version")).toInt(0);
    if (version != kBackupVersion)
        return refused(QStringLiteral("Nieznana wersja pliku kopii ustawień: %1 (program zna wersję %2).")
                           .arg(object.value(QStringLiteral("version")).toVariant().toString())
                           .arg(kBackupVersion));
    Backup backup;
    backup.time = QDateTime::fromString(object.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    const std::optional<WriteJobKind> job = JobOfSlug(object.value(QStringLiteral("job")).toString());
    if (!backup.time.isValid() || !job || !object.value(QStringLiteral("checkers")).isArray())
        return refused(QStringLiteral("Plik kopii ustawień jest niekompletny (uszkodzony albo urwany)."));
    backup.job = *job;
    const QJsonArray checkers = object.value(QStringLiteral("checkers")).toArray();
    // Tested before any record is parsed, so an overlong list costs no further work.
    if (checkers.size() > kMaxBackupCheckers)
        return refused(QStringLiteral("Plik kopii ustawień wymienia %1 sprawdzarek, a kopia może ich mieć "
                                      "najwyżej %2 (sieć sklepu ma ich najwyżej 254).")
                           .arg(checkers.size())
                           .arg(kMaxBackupCheckers));
    std::set<QString> macs;
    for (const QJsonValue& value : checkers) {
        const std::optional<CheckerState> state = stateOf(value);
        // The records accepted so far plus one is the position counted from 1: after two good
        // records the third is reported as number 3.
        if (!state)
            return refused(QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki (nr %1).")
                               .arg(backup.checkers.size() + 1));
        // Two records of one checker would put it back twice, the second undoing the first.
        if (!state->mac.isEmpty() && !macs.insert(state->mac).second)
            return refused(QStringLiteral("Plik kopii ustawień wymienia sprawdzarkę o MAC %1 więcej niż raz.")
                               .arg(state->mac));
        backup.checkers << *state;
    }
    if (backup.checkers.isEmpty())
        return refused(QStringLiteral("Plik kopii ustawień nie wymienia żadnej sprawdzarki."));
    return ReadBackup{backup, QString()};
}

ReadBackup ReadBackupFile(const QString& path)
{
    const auto cannotRead = [&](const QString& why) {
        // Both texts go in with one call, which fills the places in a single pass: a "%2" within
        // the path stays as it is.
        return refused(QStringLiteral("Nie można odczytać pliku kopii ustawień %1: %2.")
                           .arg(QDir::toNativeSeparators(path), why));
    };
    QString why;
    const std::optional<QByteArray> json = ReadWholeFile(path, kMaxBackupBytes, &why);
    if (!json)
        return cannotRead(why);
    return ParseBackup(*json);
}

QString BackupFolder(const EngineSettings& settings)
{
    if (!settings.backupFolder.isEmpty())
        return settings.backupFolder;
    // One folder for the window and the command line, whose programs' names
    // differ: either restores what the other saved.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("checkerconf/kopie"));
}

QString JournalPath(const EngineSettings& settings)
{
    return QDir(BackupFolder(settings)).filePath(QStringLiteral("dziennik.csv"));
}

QStringList BackupFiles(const QString& folder)
{
    // Any .json file in the folder is listed, whether or not it is a backup; a folder that does
    // not exist gives an empty list.
    QStringList files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::Reversed))
        files << dir.filePath(name);
    return files;
}

namespace {
// The time a backup's name gives (local time), or nothing for another name.
std::optional<QDateTime> timeOfBackupName(const QString& name)
{
    // The slug is matched as short as possible, so that the counter falls into the third group:
    // 2026-12-17_03-58-12-345_numerowanie-2.json gives the time, "numerowanie" and "-2". JobOfSlug
    // then rejects names of the right shape with an unknown job.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}-\\d{3})_([a-z-]+?)(-\\d+)?\\.json$"));
    const QRegularExpressionMatch match = shape.match(name);
    if (!match.hasMatch() || !JobOfSlug(match.captured(2)))
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz"));
    return time.isValid() ? std::optional(time) : std::nullopt;
}
} // namespace

// Relies on BackupFiles giving the newest first: `newer` is the number of backups already passed,
// removed ones included. With `kept` 3 and `days` 30, the fourth goes whatever its age, and the
// second goes if it is 31 days old. The first stays however old it is, even with `kept` 0. Files
// with other names are neither counted nor removed.
void RemoveOldBackups(const QString& folder, int kept, int days, const QDateTime& now)
{
    qsizetype newer = 0;
    for (const QString& file : BackupFiles(folder)) {
        const std::optional<QDateTime> time = timeOfBackupName(QFileInfo(file).fileName());
        if (!time)
            continue;
        // daysTo counts the midnights between the two times, not spans of 24 hours: from 23:55 to
        // 0:05 is one day.
        if (newer > 0 && (newer >= kept || time->daysTo(now) > days))
            QFile::remove(file);
        ++newer;
    }
}

QString DescribeBackup(const Backup& backup)
{
    // The Polish locale is fixed, so the line reads the same whatever the language of the system.
    return QStringLiteral("%1, %2, sprawdzarek: %3")
        .arg(QLocale(QLocale::Polish)
                 .toString(backup.time.toLocalTime(), QStringLiteral("d.MM.yyyy HH:mm:ss")),
             JobName(backup.job))
        .arg(backup.checkers.size());
}

QStringList DescribeCheckers(const Backup& backup)
{
    QStringList lines;
    for (const CheckerState& state : backup.checkers) {
        // The note is appended afterwards rather than passed through arg, so a percent sign in it
        // is never taken for a place to fill.
        QString line =
            QStringLiteral("%1 – %2").arg(state.mac.isEmpty() ? QStringLiteral("MAC ?") : state.mac,
                                          state.ip.isEmpty() ? QStringLiteral("IP ?") : state.ip);
        // Where it hangs tells the technician which checker it was.
        if (!state.note.isEmpty())
            line += QStringLiteral(" – ") + state.note;
        lines << line;
    }
    return lines;
}

} // namespace config
