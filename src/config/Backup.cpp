#include "Backup.h"

#include "comm/Engine.h"
#include "comm/TibboProtocol.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>

namespace config {

namespace {

constexpr int kMaskReadTries = 3;

struct JobNames {
    WriteJobKind kind;
    const char* slug;
    const char* name;
};

constexpr std::array kJobs{
    JobNames{WriteJobKind::SetIp, "zmiana-ip", "Zmień IP"},
    JobNames{WriteJobKind::Numbering, "numerowanie", "Zmień wszystkie IP"},
    JobNames{WriteJobKind::WriteOne, "ustaw", "Ustaw"},
    JobNames{WriteJobKind::WriteAll, "ustaw-wszystkie", "Ustaw wszystkie"},
    JobNames{WriteJobKind::Repair, "naprawa", "Naprawa modułu"},
    JobNames{WriteJobKind::Restore, "przywrocenie", "Przywrócenie z kopii"},
};

const JobNames& namesOf(WriteJobKind kind)
{
    for (const JobNames& names : kJobs) {
        if (names.kind == kind)
            return names;
    }
    return kJobs.front();
}

const char* kindKey(CheckerKind kind)
{
    switch (kind) {
    case CheckerKind::TwoLine:
        return "dwuliniowa";
    case CheckerKind::ModeCapable:
        return "z-trybami";
    case CheckerKind::Unread:
        break;
    }
    return nullptr;
}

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
    return object;
}

// An address field: a dotted address, or null where it was not read.
bool readAddress(const QJsonObject& object, const char* key, QString& into)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isNull()) {
        into.clear();
        return true;
    }
    if (!value.isString())
        return false;
    into = value.toString();
    return QHostAddress(into).protocol() == QAbstractSocket::IPv4Protocol;
}

std::optional<CheckerState> stateOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    CheckerState state;
    // Empty for a module repaired by its address alone, which no search had listed.
    if (!object.value(QStringLiteral("mac")).isString())
        return std::nullopt;
    state.mac = object.value(QStringLiteral("mac")).toString();
    if (!readAddress(object, "ip", state.ip) || !readAddress(object, "server", state.server) ||
        !readAddress(object, "router", state.router) || !readAddress(object, "mask", state.mask))
        return std::nullopt;
    const QString type = object.value(QStringLiteral("type")).toString();
    for (CheckerKind kind : {CheckerKind::TwoLine, CheckerKind::ModeCapable}) {
        if (type == QLatin1String(kindKey(kind)))
            state.kind = kind;
    }
    const QString mode = object.value(QStringLiteral("mode")).toString();
    if (mode == QLatin1String("3-liniowy"))
        state.threeLineMode = true;
    else if (mode == QLatin1String("2-liniowy"))
        state.threeLineMode = false;
    return state;
}

ReadBackup refused(const QString& text)
{
    return ReadBackup{std::nullopt, text};
}

QString csvField(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString fieldText(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

// A name that sorts by time and reads well: 2026-12-17_03-58-12-345_numerowanie.json.
QString freeBackupPath(const QString& folder, const QDateTime& time, WriteJobKind kind)
{
    const QString stem = time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz_")) +
                         QString::fromLatin1(namesOf(kind).slug);
    QDir dir(folder);
    QString path = dir.filePath(stem + QStringLiteral(".json"));
    for (int n = 2; QFile::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.json").arg(stem).arg(n));
    return path;
}

} // namespace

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
    header[QStringLiteral("time")] = backup.time.toUTC().toString(Qt::ISODateWithMs);
    header[QStringLiteral("job")] = JobSlug(backup.job);
    QJsonArray checkers;
    for (const CheckerState& state : backup.checkers)
        checkers.append(stateJson(state));
    // The marker leads, which QJsonObject's sorted keys would not keep: a file
    // cut short is then still known as one of ours.
    QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Indented);
    json.chop(2);
    json += ",\n    \"checkers\": " + QJsonDocument(checkers).toJson(QJsonDocument::Indented) + "}\n";
    return json;
}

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
    for (const QJsonValue& value : object.value(QStringLiteral("checkers")).toArray()) {
        const std::optional<CheckerState> state = stateOf(value);
        if (!state)
            return refused(QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki."));
        backup.checkers << *state;
    }
    if (backup.checkers.isEmpty())
        return refused(QStringLiteral("Plik kopii ustawień nie wymienia żadnej sprawdzarki."));
    return ReadBackup{backup, QString()};
}

ReadBackup ReadBackupFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("Nie można odczytać pliku kopii ustawień %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    return ParseBackup(file.readAll());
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
    QStringList files;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name | QDir::Reversed))
        files << dir.filePath(name);
    return files;
}

QString DescribeBackup(const Backup& backup)
{
    return QStringLiteral("%1, %2, sprawdzarek: %3")
        .arg(QLocale(QLocale::Polish)
                 .toString(backup.time.toLocalTime(), QStringLiteral("d.MM.yyyy HH:mm:ss")),
             JobName(backup.job))
        .arg(backup.checkers.size());
}

CheckerState ReadCheckerState(Engine& engine, const NumerIP& checker)
{
    CheckerState state;
    state.mac = checker.MAC;
    state.ip = checker.IP;
    if (!checker.Reachable)
        return state;
    QString typeText;
    for (const CheckerRecord& record : engine.ScanResult()) {
        if (record.mac == checker.MAC)
            typeText = record.type;
    }
    bool typeRead = !typeText.isEmpty() && !typeText.contains(QLatin1Char('?'));
    const auto reads = engine.ValueReadsByMac().constFind(checker.MAC);
    if (reads != engine.ValueReadsByMac().constEnd()) {
        state.server = reads->server == tibbo::kSuccess ? checker.ServerIP : QString();
        state.router = reads->router == tibbo::kSuccess ? checker.RouterIP : QString();
        state.mask = reads->mask == tibbo::kSuccess ? reads->netmask : QString();
        typeRead = reads->type == tibbo::kSuccess;
    } else {
        state.server = checker.ServerIP;
        state.router = checker.RouterIP;
    }
    if (state.mask.isEmpty())
        state.mask = engine.MaskReadAt(checker.IP).value_or(QString());
    if (typeRead) {
        state.kind = checker.ModeCapable ? CheckerKind::ModeCapable : CheckerKind::TwoLine;
        if (checker.ModeCapable)
            state.threeLineMode = checker.ThreeLineMode != 0;
    }
    return state;
}

namespace {
template <typename Keep> QList<NumerIP> listedWhere(const DeviceTable& devices, Keep keep)
{
    QList<NumerIP> found;
    for (int slot = 1; slot < kSlotCount && devices[slot].inUse(); ++slot) {
        if (keep(devices[slot]))
            found << devices[slot];
    }
    return found;
}
} // namespace

QList<NumerIP> ListedWithMac(const DeviceTable& devices, const QString& mac)
{
    QList<NumerIP> found = listedWhere(devices, [&](const NumerIP& checker) { return checker.MAC == mac; });
    if (found.isEmpty()) {
        found << NumerIP{};
        found.back().MAC = mac;
    }
    return found;
}

QList<NumerIP> ListedAt(const DeviceTable& devices, const QString& ip)
{
    QList<NumerIP> found =
        listedWhere(devices, [&](const NumerIP& checker) { return checker.IP == ip && checker.Reachable; });
    if (found.isEmpty()) {
        found << NumerIP{};
        found.back().IP = ip;
    }
    return found;
}

QList<NumerIP> Listed(const DeviceTable& devices)
{
    return listedWhere(devices, [](const NumerIP&) { return true; });
}

void ReadUnknownMasks(Engine& engine, const QList<NumerIP>& checkers)
{
    for (const NumerIP& checker : checkers) {
        if (checker.Reachable && !engine.MaskReadAt(checker.IP) &&
            !engine.ValueReadsByMac().contains(checker.MAC)) {
            QString mask;
            engine.ReadNetmask(mask, checker.IP, kMaskReadTries);
        }
    }
}

QString StateText(const CheckerState& state)
{
    QString text = QStringLiteral("IP %1; serwer %2; router %3; maska %4")
                       .arg(fieldText(state.ip), fieldText(state.server), fieldText(state.router),
                            fieldText(state.mask));
    if (state.threeLineMode)
        text +=
            *state.threeLineMode ? QStringLiteral("; tryb 3-liniowy") : QStringLiteral("; tryb 2-liniowy");
    return text;
}

WriteJob::WriteJob(Engine& engine, WriteJobKind kind)
    : m_engine(engine), m_kind(kind), m_time(QDateTime::currentDateTimeUtc())
{
}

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

bool WriteJob::backUp(const QList<CheckerState>& states)
{
    m_states = states;
    const QString folder = BackupFolder(m_engine.settings());
    const QString shownFolder = QDir::toNativeSeparators(folder);
    QString reason;
    if (!QDir().mkpath(folder)) {
        reason = QStringLiteral("nie można utworzyć folderu");
    } else {
        m_path = freeBackupPath(folder, m_time, m_kind);
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(BackupJson(Backup{m_time, m_kind, states})) < 0 ||
            !file.commit())
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        m_path.clear();
        m_failure = QStringLiteral("Nie można zapisać kopii ustawień w folderze %1 (%2). "
                                   "Nic nie zostało wysłane do sprawdzarek.")
                        .arg(shownFolder, reason);
        return false;
    }
    m_engine.reporter().backupWritten(m_path);
    return true;
}

void WriteJob::record(const QString& mac, const QString& after, const QString& outcome)
{
    QString before;
    for (const CheckerState& state : m_states) {
        if (state.mac == mac)
            before = StateText(state);
    }
    QStringList fields;
    for (const QString& field :
         {m_time.toLocalTime().toString(Qt::ISODate), JobName(m_kind), mac, before, after, outcome})
        fields << csvField(field);
    m_journal << fields.join(QLatin1Char(','));
}

void WriteJob::record(const QString& mac, const QString& after, int code)
{
    record(mac, after, code == tibbo::kSuccess ? QStringLiteral("wykonano") : tibbo::ErrorText(code));
}

void WriteJob::appendJournal()
{
    if (m_journal.isEmpty() || m_path.isEmpty())
        return;
    QFile file(JournalPath(m_engine.settings()));
    const bool fresh = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    if (fresh)
        file.write("czas,zadanie,mac,przed,po,wynik\n");
    for (const QString& line : std::as_const(m_journal))
        file.write(line.toUtf8() + '\n');
}

} // namespace config
