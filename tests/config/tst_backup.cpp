// Backups, the journal and the restore against the simulated demo shop: each
// job's backup is whole before its first change reaches the LAN, a restore
// brings every checker back as it was, a second one changes nothing, and what
// cannot be backed up or put back is refused.
#include "../common/TestSupport.h"
#include "app/SimulatedShop.h"
#include "comm/CheckerFrames.h"
#include "config/AddressAssignment.h"
#include "config/Backup.h"
#include "config/ModuleRepair.h"
#include "config/ProfileWriter.h"
#include "config/Restore.h"
#include "config/SingleSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using config::CheckerState;
using config::RestoreResult;
using config::WriteJobKind;

namespace {

// The demo shop has a checker silent to frames: each search waits this long for it.
constexpr int kSilenceMs = 500;

const QString kPassword = QStringLiteral("tajne7");
const QString kTwoLineKtm = QStringLiteral("2.0.0.1.0.4");
const QString kErroneous = QStringLiteral("2.0.0.1.0.6");
const QString kFactorySettings = QStringLiteral("2.0.0.1.0.3");
const QString kWorking = QStringLiteral("2.0.0.1.0.1");
const QString kProtected = QStringLiteral("2.0.0.1.0.2");

// A datagram that changes a setting: an assignment, an "S", an "I", a mode frame.
bool changesASetting(const sim::LogEntry& entry)
{
    if (entry.direction != sim::LogEntry::Direction::Received || entry.payload.isEmpty())
        return false;
    if (entry.channel == sim::LogEntry::Channel::Module)
        return QByteArray("SAI").contains(entry.payload[0]);
    return entry.payload == frames::modeFrame(0) || entry.payload == frames::modeFrame(1);
}

int changesIn(const sim::SimulatedLan& lan)
{
    return static_cast<int>(std::count_if(lan.log().begin(), lan.log().end(), changesASetting));
}

// The demo shop on the in-memory network, where every address a shop could
// use works, and an engine keeping backups in a folder of the test's own.
// The demo shop with one module protected by the run's password, which every
// write keeps for it: none of the files may hold it.
QList<sim::CheckerConfig> shopWithAProtectedModule()
{
    QList<sim::CheckerConfig> checkers = sim::demoShop(SimulatedShop::kFirstChecker);
    for (sim::CheckerConfig& checker : checkers) {
        // The demo's own protected module takes the same password.
        if (checker.mac == kProtected || !checker.password.isEmpty())
            checker.password = kPassword.toLatin1();
    }
    return checkers;
}

struct Shop {
    SimulatedShop simulated{shopWithAProtectedModule()};
    sim::SimulatedLan& lan = simulated.lan();
    RecordingReporter reporter;
    std::unique_ptr<Engine> engine;
    QTemporaryDir dir;
    QString folder;

    explicit Shop(const QString& backupFolder = QString())
    {
        QString error;
        if (!simulated.start(&error))
            qFatal("the shop did not start: %s", qPrintable(error));
        folder = backupFolder.isEmpty() ? dir.path() + QStringLiteral("/kopie") : backupFolder;
        EngineSettings settings = simulated.settings(fastTiming(kSilenceMs));
        settings.backupFolder = folder;
        engine = std::make_unique<Engine>(reporter, settings);
        engine->SetModulePassword(kPassword);
    }

    bool discover() { return engine->RunDiscoveryCycle(); }
    const sim::SimulatedChecker& checker(const QString& mac) const { return *lan.checkerByMac(mac); }
};

// A checker of which a backup knows only where it was.
CheckerState at(const QString& mac, const QString& ip)
{
    CheckerState state;
    state.mac = mac;
    state.ip = ip;
    return state;
}

// Runs the job; returns its code (0, a device code, or kBackupNotWritten).
int runJob(Shop& shop, WriteJobKind job)
{
    Engine& engine = *shop.engine;
    switch (job) {
    case WriteJobKind::Numbering: {
        const config::AssignmentOutcome outcome =
            config::NumberEveryChecker(engine, QStringLiteral("192.168.1.100"));
        return outcome.code;
    }
    case WriteJobKind::SetIp:
        return config::ChangeCheckerIp(engine, QStringLiteral("192.168.1.150"), kFactorySettings).code;
    case WriteJobKind::WriteAll: {
        // As the window does before it opens the dialog.
        config::ReadUnknownMasks(engine, config::Listed(engine.Devices));
        int first = 0;
        for (const config::WriteOutcome& outcome :
             config::WriteEveryChecker(engine, QStringLiteral("192.168.1.200"),
                                       QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.254"), -1))
            first = first ? first : outcome.code;
        return first;
    }
    case WriteJobKind::WriteOne: {
        // The mode change, everything else written as the dialog found it.
        config::SingleSave save =
            config::SingleSaveOf(config::ListedWithMac(engine.Devices, kTwoLineKtm).front());
        config::ReadSingleSaveMask(engine, save);
        return config::WriteCheckerSettings(engine, save.ip, save.ip, save.mac, save.server, save.mask,
                                            save.router, config::ModeIndexOf(true), true);
    }
    case WriteJobKind::Repair:
        return config::RepairModule(engine, shop.checker(kErroneous).ip());
    case WriteJobKind::Restore: {
        config::Backup backup;
        backup.time = QDateTime::currentDateTimeUtc();
        backup.job = WriteJobKind::SetIp;
        backup.checkers << at(kFactorySettings, QStringLiteral("192.168.1.151"));
        return config::RestoreFromBackup(engine, backup).code;
    }
    }
    return -1;
}

QString fileText(const QString& path)
{
    QFile file(path);
    // As text: the journal ends its lines as the platform does.
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void everyJobIsBackedUpFirstAndUndone_data();
    void everyJobIsBackedUpFirstAndUndone();
    void noJobWithoutItsBackup_data();
    void noJobWithoutItsBackup();
    void aBackupReadsBackAsWritten();
    void refusedFiles_data();
    void refusedFiles();
    void aRefusedAddressLeavesTheOthersRestored();
};

void TstBackup::everyJobIsBackedUpFirstAndUndone_data()
{
    QTest::addColumn<WriteJobKind>("job");
    QTest::addColumn<int>("checkers");
    QTest::addColumn<bool>("masksRead"); // read before a job that may change them
    QTest::newRow("numbering") << WriteJobKind::Numbering << 10 << false;
    QTest::newRow("every checker's profile") << WriteJobKind::WriteAll << 10 << true;
    QTest::newRow("the mode of one") << WriteJobKind::WriteOne << 1 << true;
    QTest::newRow("one new address") << WriteJobKind::SetIp << 1 << false;
    QTest::newRow("a repair") << WriteJobKind::Repair << 1 << false;
}

void TstBackup::everyJobIsBackedUpFirstAndUndone()
{
    QFETCH(WriteJobKind, job);
    QFETCH(int, checkers);
    QFETCH(bool, masksRead);
    Shop shop;
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    QVERIFY(shop.discover());

    // What the backup folder holds when the first change reaches the shop.
    std::optional<config::ReadBackup> atFirstChange;
    const QMetaObject::Connection watch =
        connect(&shop.lan, &sim::SimulatedLan::logged, [&](const sim::LogEntry& entry) {
            if (atFirstChange || !changesASetting(entry))
                return;
            const QStringList files = config::BackupFiles(shop.folder);
            atFirstChange =
                files.size() == 1
                    ? config::ReadBackupFile(files[0])
                    : config::ReadBackup{std::nullopt, QStringLiteral("files: %1").arg(files.size())};
        });
    QCOMPARE(runJob(shop, job), 0);
    disconnect(watch);
    // The protected module was given its password back by every profile
    // written to it; no file may hold it (below).
    if (job == WriteJobKind::WriteAll)
        QVERIFY(shop.lan.received(kProtected, sim::LogEntry::Channel::Module)
                    .contains("SPW" + kPassword.toLatin1()));
    QVERIFY(changesIn(shop.lan) > 0);
    QVERIFY(atFirstChange);
    QVERIFY2(atFirstChange->backup, qPrintable(atFirstChange->refusal));
    const config::Backup backup = *atFirstChange->backup;
    QCOMPARE(backup.job, job);
    QCOMPARE(backup.checkers.size(), checkers);
    QCOMPARE(shop.reporter.backups, config::BackupFiles(shop.folder));
    for (const CheckerState& saved : backup.checkers) {
        const HeldSettings held = before.value(saved.mac);
        QCOMPARE(saved.ip, held.ip);
        // Only the checker hidden behind another at its address is not read.
        if (saved.server.isEmpty())
            continue;
        QCOMPARE(saved.server.toLatin1(), held.server);
        QCOMPARE(saved.router.toLatin1(), held.router);
        QCOMPARE(saved.mask.isEmpty(), !masksRead);
        if (masksRead)
            QCOMPARE(saved.mask.toLatin1(), held.mask);
        if (saved.threeLineMode)
            QCOMPARE(*saved.threeLineMode, held.threeLineMode);
    }

    QVERIFY(shop.discover());
    const config::RestoreOutcome undone = config::RestoreFromBackup(*shop.engine, backup);
    QCOMPARE(undone.code, 0);
    QCOMPARE(heldSettings(shop.lan), before);
    // The restore is a write job too, and left its own backup.
    QVERIFY(config::ReadBackupFile(undone.backupPath).backup);
    QCOMPARE(config::ReadBackupFile(undone.backupPath).backup->job, WriteJobKind::Restore);

    // Once more: everything matches already, so nothing changes.
    shop.lan.clearLog();
    QVERIFY(shop.discover());
    const config::RestoreOutcome again = config::RestoreFromBackup(*shop.engine, backup);
    QCOMPARE(again.code, 0);
    for (const config::CheckerRestore& checker : again.checkers)
        QCOMPARE(checker.result, RestoreResult::Unchanged);
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(heldSettings(shop.lan), before);

    const QStringList journal =
        fileText(config::JournalPath(shop.engine->settings())).split(QLatin1Char('\n'));
    QCOMPARE(journal.first(), QStringLiteral("czas,zadanie,mac,przed,po,wynik"));
    for (const CheckerState& saved : backup.checkers) {
        const QString start = QStringLiteral("\"%1\",\"%2\"").arg(config::JobName(job), saved.mac);
        QVERIFY2(std::any_of(journal.begin(), journal.end(),
                             [&](const QString& line) {
                                 return line.mid(line.indexOf(QLatin1Char(',')) + 1).startsWith(start);
                             }),
                 qPrintable(saved.mac));
    }
    for (const QString& name : QDir(shop.folder).entryList(QDir::Files))
        QVERIFY2(!fileText(QDir(shop.folder).filePath(name)).contains(kPassword), qPrintable(name));
}

void TstBackup::noJobWithoutItsBackup_data()
{
    QTest::addColumn<WriteJobKind>("job");
    QTest::newRow("numbering") << WriteJobKind::Numbering;
    QTest::newRow("every checker's profile") << WriteJobKind::WriteAll;
    QTest::newRow("the mode of one") << WriteJobKind::WriteOne;
    QTest::newRow("one new address") << WriteJobKind::SetIp;
    QTest::newRow("a repair") << WriteJobKind::Repair;
    QTest::newRow("a restore") << WriteJobKind::Restore;
}

void TstBackup::noJobWithoutItsBackup()
{
    QFETCH(WriteJobKind, job);
    // A folder under a plain file cannot be made, not even by root.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("plik")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = blocker.fileName() + QStringLiteral("/kopie");
    Shop shop(folder);
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    QVERIFY(shop.discover());
    shop.lan.clearLog();

    QCOMPARE(runJob(shop, job), config::kBackupNotWritten);
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(heldSettings(shop.lan), before);
    QVERIFY(shop.reporter.backups.isEmpty());
    QVERIFY(!QFile::exists(config::JournalPath(shop.engine->settings())));
    // Told once, with the folder named, by the job itself or by the dialog that shows its outcome.
    const QString expected = QStringLiteral("Nie można zapisać kopii ustawień w folderze %1")
                                 .arg(QDir::toNativeSeparators(folder));
    const bool toldByTheJob =
        job == WriteJobKind::WriteAll || job == WriteJobKind::WriteOne || job == WriteJobKind::Repair;
    if (toldByTheJob) {
        QCOMPARE(shop.reporter.messages.size(), 1);
        QVERIFY2(shop.reporter.messages[0].startsWith(expected), qPrintable(shop.reporter.messages[0]));
    } else {
        QVERIFY(shop.reporter.messages.isEmpty());
    }
}

void TstBackup::aBackupReadsBackAsWritten()
{
    config::Backup backup;
    backup.time = QDateTime(QDate(2026, 3, 2), QTime(7, 5, 9, 120), Qt::UTC);
    backup.job = WriteJobKind::Numbering;
    backup.checkers = {CheckerState{"2.0.0.1.0.5", "192.168.1.25", "192.168.1.10", "192.168.1.1",
                                    "255.255.255.0", config::CheckerKind::ModeCapable, true},
                       at("2.0.0.1.0.9", "192.168.1.20")};
    const config::ReadBackup read = config::ParseBackup(config::BackupJson(backup));
    QVERIFY2(read.backup, qPrintable(read.refusal));
    QCOMPARE(read.backup->time, backup.time);
    QCOMPARE(read.backup->job, backup.job);
    QCOMPARE(read.backup->checkers, backup.checkers);
}

void TstBackup::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal");
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.checkers = {at("2.0.0.1.0.1", "192.168.1.21"), at("2.0.0.1.0.2", "192.168.1.22")};
    const QByteArray whole = config::BackupJson(backup);
    const QString notOurs = QStringLiteral("To nie jest plik kopii ustawień sprawdzarek.");
    const QString cut = QStringLiteral("Plik kopii ustawień jest niekompletny (uszkodzony albo urwany).");
    QTest::newRow("another program's JSON")
        << QByteArray(R"({"name": "ustawienia", "checkers": []})") << notOurs;
    QTest::newRow("no JSON at all") << QByteArray("192.168.1.21;2.0.0.1.0.1\n") << notOurs;
    QTest::newRow("an empty file") << QByteArray() << notOurs;
    QTest::newRow("cut short") << whole.left(whole.size() * 2 / 3) << cut;
    QByteArray later = whole;
    later.replace("\"version\": 1", "\"version\": 2");
    QTest::newRow("a later version")
        << later << QStringLiteral("Nieznana wersja pliku kopii ustawień: 2 (program zna wersję 1).");
    QByteArray timeless = whole;
    timeless.replace("\"time\"", "\"kiedy\"");
    QTest::newRow("no time") << timeless << cut;
    QByteArray empty = config::BackupJson(config::Backup{backup.time, backup.job, {}});
    QTest::newRow("no checker") << empty
                                << QStringLiteral("Plik kopii ustawień nie wymienia żadnej sprawdzarki.");
    QByteArray badAddress = whole;
    badAddress.replace("192.168.1.22", "192.168.1.300");
    QTest::newRow("an address that is none")
        << badAddress << QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki.");
}

void TstBackup::refusedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    const config::ReadBackup read = config::ParseBackup(file);
    QVERIFY(!read.backup);
    QCOMPARE(read.refusal, refusal);
}

void TstBackup::aRefusedAddressLeavesTheOthersRestored()
{
    Shop shop;
    QVERIFY(shop.discover());
    shop.lan.clearLog();
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.job = WriteJobKind::Numbering;
    const QString gone = QStringLiteral("9.9.9.9.9.9");
    backup.checkers = {at(kFactorySettings, SimulatedShop::kComputerAddress), // this computer's own
                       at(kWorking, QStringLiteral("192.168.1.160")),
                       at(gone, QStringLiteral("192.168.1.161"))};
    const QString factoryIp = shop.checker(kFactorySettings).ip();

    const config::RestoreOutcome outcome = config::RestoreFromBackup(*shop.engine, backup);
    QCOMPARE(outcome.checkers.size(), 3);
    QCOMPARE(outcome.checkers[0].result, RestoreResult::Refused);
    QVERIFY2(outcome.checkers[0].message.startsWith(SimulatedShop::kComputerAddress + QStringLiteral(": ")),
             qPrintable(outcome.checkers[0].message));
    QCOMPARE(outcome.checkers[1].result, RestoreResult::Restored);
    QCOMPARE(outcome.checkers[2].result, RestoreResult::NotFound);
    QCOMPARE(outcome.checkers[2].message, QStringLiteral("Nie znaleziono sprawdzarki o MAC 9.9.9.9.9.9."));
    QCOMPARE(outcome.code, config::kBackupRefusedAddress);
    QCOMPARE(shop.checker(kFactorySettings).ip(), factoryIp);
    QCOMPARE(shop.checker(kWorking).ip(), QStringLiteral("192.168.1.160"));
    for (const QByteArray& payload : shop.lan.received(kFactorySettings, sim::LogEntry::Channel::Module))
        QVERIFY2(!payload.startsWith("A" + kFactorySettings.toLatin1()), payload.constData());
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
