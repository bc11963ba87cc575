// Backups, the journal and the restore against the simulated demo shop: each
// job's backup is whole before its first change reaches the LAN, a restore
// brings every checker back as it was, a second one changes nothing, and what
// cannot be backed up or put back is refused.
#include "../common/TestSupport.h"
#include "app/SimulatedShop.h"
#include "comm/CheckerFrames.h"
#include "comm/TibboProtocol.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/ModulePassword.h"
#include "config/ModuleRepair.h"
#include "config/ProfileWriter.h"
#include "config/Restore.h"
#include "config/ShopState.h"
#include "config/SingleSave.h"
#include "config/WriteJob.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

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
// The pair that shares one address.
const QString kSharing = QStringLiteral("2.0.0.1.0.8");
const QString kSharingToo = QStringLiteral("2.0.0.1.0.9");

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
    QList<sim::CheckerConfig> checkers = demoShopAllOn(SimulatedShop::kFirstChecker);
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

    explicit Shop(const QString& backupFolder = QString(),
                  std::function<bool(QIODevice&, const QByteArray&)> writer = {})
    {
        QString error;
        if (!simulated.start(&error))
            qFatal("the shop did not start: %s", qPrintable(error));
        folder = backupFolder.isEmpty() ? dir.path() + QStringLiteral("/kopie") : backupFolder;
        EngineSettings settings = simulated.settings(fastTiming(kSilenceMs));
        settings.backupFolder = folder;
        settings.backupWriter = std::move(writer);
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
    case WriteJobKind::Apply: {
        config::ShopState state;
        state.checkers << config::DeclaredChecker{kFactorySettings,
                                                  {QStringLiteral("192.168.1.150"),
                                                   QStringLiteral("192.168.1.200"), QString(),
                                                   QStringLiteral("255.255.255.0"), std::nullopt}};
        return config::ApplyShopState(engine, state).code;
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
    void notAFileToRead_data();
    void notAFileToRead();
    void restoreRefusesWhatTheCommandsRefuse_data();
    void restoreRefusesWhatTheCommandsRefuse();
    void anAddressOutsideIsGivenOnlyWhenAllowed();
    void nothingIsWrittenThroughASharedAddress();
    void aFullDiskStopsTheJob();
    void oldBackupsGo();
    void theLastSlotIsBackedUpAndFound();
};

void TstBackup::everyJobIsBackedUpFirstAndUndone_data()
{
    QTest::addColumn<WriteJobKind>("job");
    QTest::addColumn<int>("checkers");
    QTest::addColumn<bool>("masksRead"); // read before a job that may change them
    // The two modules sharing an address are not put back as they were: the
    // numbering gave them an address each, and the restore gives no two
    // checkers one address; and no profile is written through the address they share.
    // A profile written to the module marked erroneous left it erroneous:
    // the restore writes none to it before its repair.
    QTest::addColumn<QStringList>("leftAlone");
    QTest::addColumn<int>("code"); // of the first checker left alone
    const QStringList pair{kSharing, kSharingToo};
    QTest::newRow("numbering") << WriteJobKind::Numbering << 12 << false << pair
                               << int(config::kBackupRefusedAddress);
    QTest::newRow("every checker's profile") << WriteJobKind::WriteAll << 12 << true
                                             << pair + QStringList{kErroneous} << int(tibbo::kInternalError);
    QTest::newRow("the mode of one") << WriteJobKind::WriteOne << 1 << true << QStringList() << 0;
    QTest::newRow("one new address") << WriteJobKind::SetIp << 1 << false << QStringList() << 0;
    QTest::newRow("a repair") << WriteJobKind::Repair << 1 << false << QStringList() << 0;
    QTest::newRow("a declared shop state") << WriteJobKind::Apply << 1 << true << QStringList() << 0;
}

void TstBackup::everyJobIsBackedUpFirstAndUndone()
{
    QFETCH(WriteJobKind, job);
    QFETCH(int, checkers);
    QFETCH(bool, masksRead);
    QFETCH(QStringList, leftAlone);
    QFETCH(int, code);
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

    // Everything put back, but what the rules leave alone.
    const auto withoutLeftAlone = [&](QMap<QString, HeldSettings> settings) {
        for (const QString& mac : leftAlone)
            settings.remove(mac);
        return settings;
    };
    const auto expectResults = [&](const config::RestoreOutcome& outcome, QList<RestoreResult> others) {
        for (const config::CheckerRestore& checker : outcome.checkers) {
            // The one hidden behind the other at their address was not read: nothing to put back.
            const bool asExpected = leftAlone.contains(checker.mac)
                                        ? checker.result != RestoreResult::Restored
                                        : others.contains(checker.result);
            QVERIFY2(asExpected, qPrintable(checker.mac + checker.message));
        }
        QCOMPARE(outcome.code, code);
    };
    QVERIFY(shop.discover());
    const config::RestoreOutcome undone = config::RestoreFromBackup(*shop.engine, backup);
    expectResults(undone, {RestoreResult::Restored, RestoreResult::Unchanged});
    QCOMPARE(withoutLeftAlone(heldSettings(shop.lan)), withoutLeftAlone(before));
    // The restore is a write job too, and left its own backup when it changed anything.
    const bool changed =
        std::any_of(undone.checkers.begin(), undone.checkers.end(),
                    [](const config::CheckerRestore& c) { return c.result == RestoreResult::Restored; });
    QCOMPARE(undone.backupPath.isEmpty(), !changed);
    if (changed)
        QCOMPARE(config::ReadBackupFile(undone.backupPath).backup->job, WriteJobKind::Restore);

    // Once more: everything matches already, so nothing is sent and no backup kept.
    shop.lan.clearLog();
    const QStringList backups = config::BackupFiles(shop.folder);
    QVERIFY(shop.discover());
    const config::RestoreOutcome again = config::RestoreFromBackup(*shop.engine, backup);
    expectResults(again, {RestoreResult::Unchanged});
    QVERIFY(again.backupPath.isEmpty());
    QCOMPARE(config::BackupFiles(shop.folder), backups);
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(withoutLeftAlone(heldSettings(shop.lan)), withoutLeftAlone(before));

    // The journal opens in a Polish spreadsheet: a byte order mark, semicolons.
    QFile journalFile(config::JournalPath(shop.engine->settings()));
    QVERIFY(journalFile.open(QIODevice::ReadOnly));
    QVERIFY(journalFile.peek(3) == "\xEF\xBB\xBF");
    const QStringList journal = fileText(journalFile.fileName()).split(QLatin1Char('\n'));
    QCOMPARE(journal.first(), QStringLiteral("czas;zadanie;mac;przed;po;wynik"));
    for (const CheckerState& saved : backup.checkers) {
        const QString start = QStringLiteral("%1;%2;").arg(config::JobName(job), saved.mac);
        QVERIFY2(std::any_of(journal.begin(), journal.end(),
                             [&](const QString& line) {
                                 return line.mid(line.indexOf(QLatin1Char(';')) + 1).startsWith(start);
                             }),
                 qPrintable(saved.mac));
    }
    for (const QString& name : QDir(shop.folder).entryList(QDir::Files))
        QVERIFY2(!fileText(QDir(shop.folder).filePath(name)).contains(kPassword), qPrintable(name));
}

enum class Fault { NoFolder, WriteFails, JournalIsALink };

void TstBackup::noJobWithoutItsBackup_data()
{
    QTest::addColumn<WriteJobKind>("job");
    QTest::addColumn<Fault>("fault");
    QTest::newRow("numbering") << WriteJobKind::Numbering << Fault::NoFolder;
    QTest::newRow("every checker's profile") << WriteJobKind::WriteAll << Fault::NoFolder;
    QTest::newRow("the mode of one") << WriteJobKind::WriteOne << Fault::NoFolder;
    QTest::newRow("one new address") << WriteJobKind::SetIp << Fault::NoFolder;
    QTest::newRow("a repair") << WriteJobKind::Repair << Fault::NoFolder;
    QTest::newRow("a restore") << WriteJobKind::Restore << Fault::NoFolder;
    // The disk fills up under the write: Qt's buffer takes the bytes, its flush fails.
    QTest::newRow("numbering, a write that fails") << WriteJobKind::Numbering << Fault::WriteFails;
    QTest::newRow("a restore, a write that fails") << WriteJobKind::Restore << Fault::WriteFails;
    QTest::newRow("the mode of one, a write that fails") << WriteJobKind::WriteOne << Fault::WriteFails;
#ifdef Q_OS_UNIX
    // A symbolic link; Windows makes a shortcut file of QFile::link, which is no link to follow.
    QTest::newRow("one new address, the journal a link") << WriteJobKind::SetIp << Fault::JournalIsALink;
    QTest::newRow("a repair, the journal a link") << WriteJobKind::Repair << Fault::JournalIsALink;
#endif
}

void TstBackup::noJobWithoutItsBackup()
{
    QFETCH(WriteJobKind, job);
    QFETCH(Fault, fault);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("kopie"));
    std::function<bool(QIODevice&, const QByteArray&)> writer;
    // What the journal's link points at, which must stay as it is.
    const QString target = dir.filePath(QStringLiteral("cudzy.txt"));
    switch (fault) {
    case Fault::NoFolder: {
        // A folder under a plain file cannot be made, not even by root.
        QFile blocker(dir.filePath(QStringLiteral("plik")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        folder = blocker.fileName() + QStringLiteral("/kopie");
        break;
    }
    case Fault::WriteFails:
        writer = [](QIODevice& file, const QByteArray& bytes) {
            file.write(bytes.left(bytes.size() / 2));
            return false;
        };
        break;
    case Fault::JournalIsALink: {
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("cudze\n");
        other.close();
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(target, QDir(folder).filePath(QStringLiteral("dziennik.csv"))));
        break;
    }
    }
    Shop shop(folder, writer);
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    QVERIFY(shop.discover());
    shop.lan.clearLog();

    QCOMPARE(runJob(shop, job), config::kBackupNotWritten);
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(heldSettings(shop.lan), before);
    QVERIFY(shop.reporter.backups.isEmpty());
    // No backup left behind for the undo to take as the last job's.
    QVERIFY(config::BackupFiles(folder).isEmpty());
    if (fault == Fault::JournalIsALink)
        QCOMPARE(fileText(target), QStringLiteral("cudze\n"));
    else
        QVERIFY(!QFile::exists(config::JournalPath(shop.engine->settings())));
    // Told once, with the folder or the journal named, by the job itself or by the dialog that shows its
    // outcome.
    const QString expected =
        fault == Fault::JournalIsALink
            ? QStringLiteral("Nie można zapisać dziennika zmian %1 (to dowiązanie symboliczne, nie plik). "
                             "Nic nie zostało wysłane do sprawdzarek.")
                  .arg(QDir::toNativeSeparators(config::JournalPath(shop.engine->settings())))
            : QStringLiteral("Nie można zapisać kopii ustawień w folderze %1")
                  .arg(QDir::toNativeSeparators(folder));
    const bool toldByTheJob = job == WriteJobKind::WriteAll || job == WriteJobKind::WriteOne ||
                              job == WriteJobKind::Repair || job == WriteJobKind::Restore;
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
        << badAddress << QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki (nr 2).");
    // The platform's parser reads these forms otherwise than a module does, or at all.
    const QString second = QStringLiteral("Plik kopii ustawień zawiera błędny zapis sprawdzarki (nr 2).");
    const auto replaced = [](QByteArray file, const QByteArray& from, const QByteArray& to) {
        return file.replace(from, to);
    };
    QTest::newRow("an octal address") << replaced(whole, "192.168.1.22", "192.168.1.022") << second;
    QTest::newRow("a hexadecimal address") << replaced(whole, "192.168.1.22", "0xc0.168.1.22") << second;
    QTest::newRow("a short address") << replaced(whole, "192.168.1.22", "192.168.278") << second;
    QTest::newRow("a MAC that moves the cursor")
        << replaced(whole, "\"2.0.0.1.0.2\"", "\"2.0.0.1.0.2\\u001b[2J\"") << second;
    QTest::newRow("a MAC in the sticker's form")
        << replaced(whole, "\"2.0.0.1.0.2\"", "\"02:00:00:01:00:02\"") << second;
    config::Backup kinds = backup;
    kinds.checkers[1] = CheckerState{"2.0.0.1.0.2", "192.168.1.22",  "192.168.1.10",
                                     "192.168.1.1", "255.255.255.0", config::CheckerKind::ModeCapable,
                                     true};
    const QByteArray withKinds = config::BackupJson(kinds);
    QTest::newRow("an unknown type") << replaced(withKinds, "z-trybami", "trzyliniowa") << second;
    QTest::newRow("an unknown mode") << replaced(withKinds, "3-liniowy", "4-liniowy") << second;
    QTest::newRow("one MAC twice")
        << replaced(whole, "\"2.0.0.1.0.2\"", "\"2.0.0.1.0.1\"")
        << QStringLiteral("Plik kopii ustawień wymienia sprawdzarkę o MAC 2.0.0.1.0.1 więcej niż raz.");
    config::Backup crowded = backup;
    crowded.checkers.clear();
    for (int n = 0; n <= config::kMaxBackupCheckers; ++n)
        crowded.checkers << at(QStringLiteral("2.0.%1.%2.0.1").arg(n / 256).arg(n % 256),
                               QStringLiteral("10.0.0.1"));
    QTest::newRow("more checkers than a shop has")
        << config::BackupJson(crowded)
        << QStringLiteral(
               "Plik kopii ustawień wymienia 1001 sprawdzarek, a kopia może ich mieć najwyżej 1000 "
               "(sieć sklepu ma ich najwyżej 254).");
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

enum class NotAFile { Missing, Folder, NamedPipe, Device, TooLarge };

void TstBackup::notAFileToRead_data()
{
    QTest::addColumn<NotAFile>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << NotAFile::Missing << QStringLiteral("nie ma takiego pliku");
    QTest::newRow("a folder") << NotAFile::Folder << QStringLiteral("to folder, nie plik");
#ifdef Q_OS_UNIX
    // Opened, a pipe would wait for a writer for ever, and the device would never end.
    QTest::newRow("a named pipe") << NotAFile::NamedPipe << QStringLiteral("to nie jest zwykły plik");
    QTest::newRow("an endless device") << NotAFile::Device << QStringLiteral("to nie jest zwykły plik");
#endif
    QTest::newRow("too large for a backup")
        << NotAFile::TooLarge << QStringLiteral("plik jest za duży (ponad 4096 KiB)");
}

void TstBackup::notAFileToRead()
{
    QFETCH(NotAFile, kind);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kopia.json"));
    switch (kind) {
    case NotAFile::Missing:
        break;
    case NotAFile::Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case NotAFile::NamedPipe:
#ifdef Q_OS_UNIX
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        break;
    case NotAFile::Device:
        path = QStringLiteral("/dev/zero");
        break;
    case NotAFile::TooLarge: {
        // A password file is not read past its first line, whatever its size.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("tajne1\n");
        QVERIFY(file.resize(config::kMaxBackupBytes + 1));
        break;
    }
    }
    const QString shown = QDir::toNativeSeparators(path);
    QCOMPARE(config::ReadBackupFile(path).refusal,
             QStringLiteral("Nie można odczytać pliku kopii ustawień %1: %2.").arg(shown, why));
    QString error;
    const std::optional<QString> password = config::ReadPasswordFile(path, &error);
    if (kind == NotAFile::TooLarge) {
        QCOMPARE(password, QStringLiteral("tajne1"));
    } else {
        QVERIFY(!password);
        QCOMPARE(error, QStringLiteral("Nie można odczytać pliku z hasłem %1: %2.").arg(shown, why));
    }
}

namespace {
CheckerState withProfile(const QString& mac, const QString& ip, const QString& server, const QString& router,
                         const QString& mask)
{
    CheckerState state = at(mac, ip);
    state.server = server;
    state.router = router;
    state.mask = mask;
    return state;
}
} // namespace

// Every value a restore would send passes the rules the dialogs and the
// commands apply, before anything is sent: a checker refused is sent
// nothing, and a restore that has nothing left to do keeps no backup.
void TstBackup::restoreRefusesWhatTheCommandsRefuse_data()
{
    QTest::addColumn<QList<CheckerState>>("checkers");
    QTest::addColumn<RestoreResult>("result"); // of each
    QTest::addColumn<QString>("message");      // of each
    const auto moved = [](const QString& ip) { return QList<CheckerState>{at(kWorking, ip)}; };
    const QString working = QStringLiteral("192.168.1.21");
    const auto written = [&](const QString& server, const QString& router, const QString& mask) {
        return QList<CheckerState>{withProfile(kWorking, working, server, router, mask)};
    };
    QTest::newRow("this computer's address")
        << moved(SimulatedShop::kComputerAddress) << RestoreResult::Refused
        << QStringLiteral("192.168.1.2: Adres 192.168.1.2 jest adresem tego komputera.");
    QTest::newRow("its gateway") << moved(SimulatedShop::kRouter) << RestoreResult::Refused
                                 << QStringLiteral("192.168.1.1: Adres 192.168.1.1 jest adresem bramy "
                                                   "domyślnej tego komputera.");
    QTest::newRow("a listed checker's server")
        << moved(QStringLiteral("192.168.1.10")) << RestoreResult::Refused
        << QStringLiteral("192.168.1.10: Adres 192.168.1.10 jest adresem serwera sprawdzarek.");
    QTest::newRow("another checker's address")
        << moved(QStringLiteral("192.168.1.23")) << RestoreResult::Refused
        << QStringLiteral("192.168.1.23: Adres 192.168.1.23 ma już sprawdzarka o MAC 2.0.0.1.0.3.");
    QTest::newRow("one address for two checkers of the file")
        << QList<CheckerState>{at(kWorking, QStringLiteral("192.168.1.150")),
                               at(kFactorySettings, QStringLiteral("192.168.1.150"))}
        << RestoreResult::Refused
        << QStringLiteral("192.168.1.150: Adres 192.168.1.150 ma w kopii więcej niż jedna sprawdzarka.");
    QTest::newRow("no checker's address") << moved(QStringLiteral("192.168.1.255")) << RestoreResult::Refused
                                          << QStringLiteral("192.168.1.255: ") + config::kBadCheckerIp;
    QTest::newRow("outside this computer's networks")
        << moved(QStringLiteral("10.1.1.5")) << RestoreResult::Refused
        << QStringLiteral("10.1.1.5: Adres 10.1.1.5 leży poza sieciami tego komputera: sprawdzarka o tym "
                          "adresie zniknie z jego sieci i z listy sprawdzarek.");
    QTest::newRow("a mask with a hole") << written(QString(), QString(), QStringLiteral("255.0.255.0"))
                                        << RestoreResult::Refused << QStringLiteral("Błędna maska podsieci");
    QTest::newRow("a broadcast server")
        << written(QStringLiteral("255.255.255.255"), QString(), QString()) << RestoreResult::Refused
        << QStringLiteral("Błędny numer IP serwera sprawdzarek");
    QTest::newRow("a multicast router")
        << written(QString(), QStringLiteral("224.0.0.1"), QString()) << RestoreResult::Refused
        << QStringLiteral("Błędny numer IP routera");
    QTest::newRow("a module marked erroneous")
        << QList<CheckerState>{withProfile(kErroneous, QStringLiteral("192.168.1.26"),
                                           QStringLiteral("192.168.1.10"), QString(), QString())}
        << RestoreResult::NeedsRepair
        << QStringLiteral("Ustawienia modułu są oznaczone jako błędne: najpierw napraw moduł, potem "
                          "przywróć kopię.");
}

void TstBackup::restoreRefusesWhatTheCommandsRefuse()
{
    QFETCH(QList<CheckerState>, checkers);
    QFETCH(RestoreResult, result);
    QFETCH(QString, message);
    Shop shop;
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    QVERIFY(shop.discover());
    shop.lan.clearLog();
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.checkers = checkers;

    const config::RestoreOutcome outcome = config::RestoreFromBackup(*shop.engine, backup);
    for (const config::CheckerRestore& checker : outcome.checkers) {
        QCOMPARE(checker.result, result);
        QCOMPARE(checker.message, message);
    }
    QCOMPARE(outcome.code, result == RestoreResult::NeedsRepair ? int(tibbo::kInternalError)
                                                                : int(config::kBackupRefusedAddress));
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(heldSettings(shop.lan), before);
    QVERIFY(outcome.backupPath.isEmpty());
    QVERIFY(config::BackupFiles(shop.folder).isEmpty());
}

void TstBackup::anAddressOutsideIsGivenOnlyWhenAllowed()
{
    Shop shop;
    QVERIFY(shop.discover());
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.checkers = {at(kWorking, QStringLiteral("10.1.1.5"))};
    QStringList asked;
    const auto answer = [&](bool yes) {
        return [&asked, yes](const QString& warning) {
            asked << warning;
            return yes;
        };
    };

    QCOMPARE(config::RestoreFromBackup(*shop.engine, backup, config::RestoreMode::Restore, answer(false))
                 .checkers[0]
                 .result,
             RestoreResult::Refused);
    QCOMPARE(shop.checker(kWorking).ip(), QStringLiteral("192.168.1.21"));
    const config::RestoreOutcome given =
        config::RestoreFromBackup(*shop.engine, backup, config::RestoreMode::Restore, answer(true));
    QCOMPARE(shop.checker(kWorking).ip(), QStringLiteral("10.1.1.5"));
    // Asked once each time, with the warning the commands give.
    QCOMPARE(asked, QStringList(2, *config::LeavesThisComputersNetworks(shop.engine->settings(),
                                                                        QStringLiteral("10.1.1.5"))));
    // Off this computer's networks it cannot answer, and the record says so.
    QCOMPARE(given.checkers[0].result, RestoreResult::Unanswered);
}

// Two modules at one address both hear what is sent there: the restore gives
// the checker its own address by its MAC first, or leaves it alone.
void TstBackup::nothingIsWrittenThroughASharedAddress()
{
    Shop shop;
    QVERIFY(shop.discover());
    shop.lan.clearLog();
    const QString shared = shop.checker(kSharing).ip();
    QCOMPARE(shop.checker(kSharingToo).ip(), shared);
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.checkers = {withProfile(kSharing, shared, QStringLiteral("192.168.1.11"), SimulatedShop::kRouter,
                                   SimulatedShop::kMask)};

    const config::RestoreOutcome left = config::RestoreFromBackup(*shop.engine, backup);
    QCOMPARE(left.checkers[0].result, RestoreResult::SharedAddress);
    QCOMPARE(left.checkers[0].message,
             QStringLiteral("Adres %1 ma także moduł o MAC %2: przez wspólny adres niczego nie zapisano.")
                 .arg(shared, kSharingToo));
    QCOMPARE(changesIn(shop.lan), 0);
    QVERIFY(config::BackupFiles(shop.folder).isEmpty());

    // Given an address of its own in the backup, it is moved there first and written there.
    backup.checkers[0].ip = QStringLiteral("192.168.1.40");
    const config::RestoreOutcome moved = config::RestoreFromBackup(*shop.engine, backup);
    QCOMPARE(moved.checkers[0].result, RestoreResult::Restored);
    QCOMPARE(shop.checker(kSharing).ip(), QStringLiteral("192.168.1.40"));
    QCOMPARE(shop.checker(kSharing).setting("DI"), QByteArray("192.168.1.11"));
    QCOMPARE(shop.checker(kSharingToo).ip(), shared);
    for (const QByteArray& payload : shop.lan.received(kSharingToo, sim::LogEntry::Channel::Module))
        QVERIFY2(!payload.startsWith('S') && !payload.startsWith('I'), payload.constData());
}

// A real full disk: a tiny file system, mounted in a mount namespace of the test's own.
void TstBackup::aFullDiskStopsTheJob()
{
#ifdef Q_OS_LINUX
    if (geteuid() != 0)
        QSKIP("Needs root: the full disk is a tiny file system mounted for the test.");
    if (unshare(CLONE_NEWNS) != 0)
        QSKIP("This machine gives no mount namespace of its own.");
    QVERIFY(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    QTemporaryDir dir;
    QVERIFY(mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0, "size=64k") == 0);
    const auto unmount = qScopeGuard([&] { umount(QFile::encodeName(dir.path()).constData()); });
    const QString folder = dir.filePath(QStringLiteral("kopie"));
    QVERIFY(QDir().mkpath(folder));
    // The journal is there already, as after earlier jobs; then the disk fills up.
    {
        Shop earlier(folder);
        QVERIFY(earlier.discover());
        QCOMPARE(runJob(earlier, WriteJobKind::SetIp), 0);
    }
    QFile filler(dir.filePath(QStringLiteral("wypelnienie")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    while (filler.write(QByteArray(512, 'x')) > 0 && filler.flush()) {
    }
    filler.close();
    const QStringList backups = config::BackupFiles(folder);

    Shop shop(folder);
    const QMap<QString, HeldSettings> before = heldSettings(shop.lan);
    QVERIFY(shop.discover());
    shop.lan.clearLog();
    QCOMPARE(runJob(shop, WriteJobKind::Numbering), config::kBackupNotWritten);
    QCOMPARE(changesIn(shop.lan), 0);
    QCOMPARE(heldSettings(shop.lan), before);
    QCOMPARE(config::BackupFiles(folder), backups);
    QVERIFY(shop.reporter.backups.isEmpty());
#else
    QSKIP("A tiny file system is mounted on Linux only.");
#endif
}

// The newest backups stay, up to a number and an age; the newest of all
// stays whatever its age, and a file the program did not name is left alone.
void TstBackup::oldBackupsGo()
{
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const auto named = [&](const QDateTime& time, const char* slug) {
        const QString path = dir.filePath(time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss-zzz_")) +
                                          QString::fromLatin1(slug) + QStringLiteral(".json"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        return QFileInfo(path).fileName();
    };
    const QString oldest = named(now.addDays(-400), "numerowanie");
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    config::RemoveOldBackups(dir.path(), 3, 180, now);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{oldest});

    const QString tenDays = named(now.addDays(-10), "ustaw");
    const QString twoMinutes = named(now.addSecs(-120), "zmiana-ip");
    const QString oneMinute = named(now.addSecs(-60), "naprawa");
    const QString newest = named(now, "przywrocenie");
    QFile other(dir.filePath(QStringLiteral("notatki.json")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    config::RemoveOldBackups(dir.path(), 3, 180, now);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{twoMinutes, oneMinute, newest, QStringLiteral("notatki.json")}));

    // A job keeps the limits of its engine's settings.
    Shop shop(dir.path());
    EngineSettings settings = shop.engine->settings();
    settings.backupsKept = 1;
    shop.engine = std::make_unique<Engine>(shop.reporter, settings);
    QVERIFY(shop.discover());
    QCOMPARE(runJob(shop, WriteJobKind::SetIp), 0);
    QCOMPARE(config::BackupFiles(dir.path()), QStringList{other.fileName()} + shop.reporter.backups);
}

void TstBackup::theLastSlotIsBackedUpAndFound()
{
    // A full table: the checker in its last slot is listed, so a job that
    // writes to every listed checker backs it up too, and a restore finds it.
    Shop shop;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        shop.engine->Devices[slot].IP = QStringLiteral("10.1.%1.%2").arg(slot / 200).arg(slot % 200 + 1);
        shop.engine->Devices[slot].MAC = QStringLiteral("0.36.119.40.%1.%2").arg(slot / 200).arg(slot % 200);
        shop.engine->Devices[slot].Reachable = 1;
    }
    const NumerIP last = shop.engine->Devices[kSlotCount];

    config::WriteJob job(*shop.engine, WriteJobKind::WriteAll);
    QVERIFY(job.backUp(config::Listed(shop.engine->Devices)));
    const config::ReadBackup read = config::ReadBackupFile(job.backupPath());
    QVERIFY2(read.backup, qPrintable(read.refusal));
    QCOMPARE(read.backup->checkers.size(), kSlotCount);
    QCOMPARE(read.backup->checkers.last().mac, last.MAC);

    config::Backup moved;
    moved.time = QDateTime::currentDateTimeUtc();
    moved.job = WriteJobKind::SetIp;
    moved.checkers << at(last.MAC, QStringLiteral("10.1.9.9"));
    const config::RestoreOutcome planned = config::RestoreFromBackup(
        *shop.engine, moved, config::RestoreMode::Plan, [](const QString&) { return true; });
    QCOMPARE(planned.checkers.size(), 1);
    QCOMPARE(planned.checkers[0].foundIp, last.IP);
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
