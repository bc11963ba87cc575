// "Cofnij ostatnie zmiany" and "Przywróć z kopii…" in the real window on the
// built-in demo shop: each job's backup is named under the list, Ctrl+Z asks
// and puts every checker back, and a backup chosen from the list is restored.
#include "../common/MainWindowParts.h"
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"
#include "app/CommandLine.h"
#include "app/SimulatedShop.h"
#include "config/AddressAssignment.h"
#include "config/CheckerStates.h"
#include "config/ProfileWriter.h"
#include "config/SingleSave.h"
#include "dialogs/BackupListDialog.h"
#include "main/MainWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using config::WriteJobKind;

namespace {

constexpr int kSilenceMs = 500;
const QString kTwoLineKtm = QStringLiteral("2.0.0.1.0.4");
const QString kFactorySettings = QStringLiteral("2.0.0.1.0.3");

// The window on the demo shop, keeping its backups in a folder of the test's own.
struct Window {
    SimulatedShop shop{demoShopAllOn(SimulatedShop::kFirstChecker)};
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    bool ready = false;

    Window()
    {
        QString error;
        if (!shop.start(&error))
            return;
        EngineSettings settings = shop.settings(fastTiming(kSilenceMs));
        settings.backupFolder = dir.path();
        form = std::make_unique<TForm1>(settings);
        // The demo shop's protected modules, reached as after "Hasło modułów…".
        form->engine().AddModulePassword(QString::fromLatin1(sim::kDemoShopPassword));
        form->engine().AddModulePassword(QString::fromLatin1(sim::kDemoShopSecondPassword));
        form->show();
        ready = QTest::qWaitFor([this] {
            return lvIP(*form)->topLevelItemCount() == shop.lan().checkers().size() &&
                   lvIP(*form)->isEnabled() && form->isActiveWindow();
        });
    }

    QAction* action(const char* name) const { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    QString backupLine() const { return form->findChild<QLabel*>(QStringLiteral("backupStatus"))->text(); }
    QMap<QString, HeldSettings> held() { return heldSettings(shop.lan()); }
    const sim::SimulatedChecker& checker(const QString& mac) { return *shop.lan().checkerByMac(mac); }

    // A job as the window's dialogs run it, on the window's engine.
    void run(WriteJobKind job)
    {
        Engine& engine = form->engine();
        switch (job) {
        case WriteJobKind::Numbering:
            QCOMPARE(config::NumberEveryChecker(engine, QStringLiteral("192.168.1.100")).code, 0);
            break;
        case WriteJobKind::WriteAll:
            // As the window does before it opens the dialog.
            config::ReadUnknownMasks(engine, config::Listed(engine.Devices));
            for (const config::WriteOutcome& outcome :
                 config::WriteEveryChecker(engine, QStringLiteral("192.168.1.200"), SimulatedShop::kMask,
                                           QStringLiteral("192.168.1.254"), -1))
                QCOMPARE(outcome.code, 0);
            break;
        case WriteJobKind::WriteOne: {
            // The dialog reads the mask as it opens.
            config::SingleSave save =
                config::SingleSaveOf(config::ListedWithMac(engine.Devices, kTwoLineKtm).front());
            config::ReadSingleSaveMask(engine, save);
            QCOMPARE(config::WriteCheckerSettings(engine, save.ip, save.ip, save.mac,
                                                  QStringLiteral("192.168.1.10"), SimulatedShop::kMask,
                                                  SimulatedShop::kRouter, config::ModeIndexOf(true), true),
                     0);
            break;
        }
        case WriteJobKind::SetIp:
            QCOMPARE(config::ChangeCheckerIp(engine, QStringLiteral("192.168.1.150"), kFactorySettings).code,
                     0);
            break;
        default:
            QFAIL("not a job of this test");
        }
    }
};

} // namespace

class TstUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void undoTheLastJob_data();
    void undoTheLastJob();
    void undoGoesBackJobByJob();
    void restoreAnOlderBackupFromTheList();
    void theListKeepsOutWhatItCannotRestore();
};

void TstUndo::initTestCase()
{
    // The questions' "Tak" and "Nie", as the program shows them.
    commandline::installPolishTranslations(*QCoreApplication::instance());
}

void TstUndo::undoTheLastJob_data()
{
    QTest::addColumn<WriteJobKind>("job");
    QTest::addColumn<int>("checkers");
    // What the restore's rules leave as the job left it, and say so in a box:
    // the pair sharing an address is given no address for two, and nothing
    // through the one they share; the module marked erroneous gets no profile.
    QTest::addColumn<QStringList>("leftAlone");
    const QStringList pair{QStringLiteral("2.0.0.1.0.8"), QStringLiteral("2.0.0.1.0.9")};
    QTest::newRow("numbering") << WriteJobKind::Numbering << 12 << pair;
    QTest::newRow("every checker's profile")
        << WriteJobKind::WriteAll << 12 << pair + QStringList{QStringLiteral("2.0.0.1.0.6")};
    QTest::newRow("the mode of one") << WriteJobKind::WriteOne << 1 << QStringList();
}

void TstUndo::undoTheLastJob()
{
    QFETCH(WriteJobKind, job);
    QFETCH(int, checkers);
    QFETCH(QStringList, leftAlone);
    const auto withoutLeftAlone = [&](QMap<QString, HeldSettings> settings) {
        for (const QString& mac : leftAlone)
            settings.remove(mac);
        return settings;
    };
    Window window;
    QVERIFY(window.ready);
    QAction* undo = window.action("actionUndoLastChanges");
    QVERIFY(undo);
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Nothing of this run to undo yet, and the menu says why.
    QVERIFY(!undo->isEnabled());
    QVERIFY(undo->toolTip().startsWith(QStringLiteral("Nie ma czego cofnąć")));

    const QMap<QString, HeldSettings> before = window.held();
    window.run(job);
    const QMap<QString, HeldSettings> after = window.held();
    QVERIFY(after != before);
    QVERIFY(undo->isEnabled());
    const QStringList backups = config::BackupFiles(window.dir.path());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(window.backupLine(), QStringLiteral("Kopia ustawień: ") + QFileInfo(backups[0]).fileName());

    // "Nie" leaves every checker as the job left it.
    BoxCloser closer;
    closer.answers = {QStringLiteral("Nie")};
    closer.arm();
    QTest::keyClick(window.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(closer.questions.size(), 1);
    QCOMPARE(window.held(), after);
    const QString question = closer.questions[0];
    QVERIFY2(question.contains(QStringLiteral("„%1”").arg(config::JobName(job))), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Sprawdzarek w kopii: %1.").arg(checkers)),
             qPrintable(question));

    QTest::keyClick(window.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(closer.questions.size(), 2);
    QTRY_COMPARE(withoutLeftAlone(window.held()), withoutLeftAlone(before));
    QTRY_COMPARE(closer.seen, !leftAlone.isEmpty());
    for (const QString& mac : leftAlone) {
        // The one hidden behind the other at their address was not read: nothing to put back, nothing to say.
        if (mac != QLatin1String("2.0.0.1.0.9") || job == WriteJobKind::Numbering)
            QVERIFY2(closer.text.contains(mac + QStringLiteral(": ")), qPrintable(closer.text));
    }
    // The restore left a backup of its own, and the window names it.
    const QStringList now = config::BackupFiles(window.dir.path());
    QCOMPARE(now.size(), 2);
    QVERIFY(now[0].endsWith(QStringLiteral("_przywrocenie.json")));
    QCOMPARE(window.backupLine(), QStringLiteral("Kopia ustawień: ") + QFileInfo(now[0]).fileName());
}

// Each Ctrl+Z goes back one job of this run, the last first, each after its
// own question; an undo is not undone in turn.
void TstUndo::undoGoesBackJobByJob()
{
    Window window;
    QVERIFY(window.ready);
    QAction* undo = window.action("actionUndoLastChanges");
    const QMap<QString, HeldSettings> before = window.held();
    window.run(WriteJobKind::SetIp);
    const QMap<QString, HeldSettings> afterFirst = window.held();
    window.run(WriteJobKind::WriteOne);

    BoxCloser closer;
    closer.keepGoing = true;
    closer.arm();
    QTest::keyClick(window.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(closer.questions.size(), 1);
    QVERIFY2(closer.questions[0].contains(QStringLiteral("„Ustaw”")), qPrintable(closer.questions[0]));
    QTRY_COMPARE(window.held(), afterFirst);
    QTRY_VERIFY(undo->isEnabled());

    QTest::keyClick(window.form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(closer.questions.size(), 2);
    QVERIFY2(closer.questions[1].contains(QStringLiteral("„Zmień IP”")), qPrintable(closer.questions[1]));
    QTRY_COMPARE(window.held(), before);
    QTRY_VERIFY(!undo->isEnabled());
    QVERIFY(undo->toolTip().startsWith(QStringLiteral("Nie ma czego cofnąć")));
    QVERIFY2(!closer.seen, qPrintable(closer.text));
}

void TstUndo::restoreAnOlderBackupFromTheList()
{
    Window window;
    QVERIFY(window.ready);
    const QString original = window.checker(kFactorySettings).ip();
    window.run(WriteJobKind::SetIp);
    window.run(WriteJobKind::Numbering);
    QVERIFY(window.checker(kFactorySettings).ip() != original);

    // The list, newest first; the older backup, of the one new address, is chosen.
    QStringList listed;
    bool listFocused = false;
    QTimer::singleShot(0, [&] {
        BackupListDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&dialog] {
            dialog = qobject_cast<BackupListDialog*>(QApplication::activeModalWidget());
            return dialog && QApplication::activeWindow() == dialog;
        });
        if (!shown)
            return;
        QListWidget* list = dialog->list();
        listFocused = QTest::qWaitFor([list] { return list->hasFocus(); });
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        list->setCurrentRow(1);
        QTest::keyClick(list, Qt::Key_Return);
    });
    BoxCloser closer;
    closer.arm();
    window.action("actionRestoreFromBackup")->trigger();
    QVERIFY(listFocused);
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[0].contains(QStringLiteral(", Zmień wszystkie IP, sprawdzarek: 12")),
             qPrintable(listed[0]));
    QVERIFY2(listed[1].contains(QStringLiteral(", Zmień IP, sprawdzarek: 1")), qPrintable(listed[1]));
    QTRY_COMPARE(closer.questions.size(), 1);
    QVERIFY(closer.questions[0].contains(QStringLiteral("„Zmień IP”")));
    QTRY_COMPARE(window.checker(kFactorySettings).ip(), original);
}

void TstUndo::theListKeepsOutWhatItCannotRestore()
{
    QTemporaryDir dir;
    {
        BackupListDialog empty(dir.path());
        QVERIFY(!empty.restoreButton()->isEnabled());
        QVERIFY(!empty.findChild<QLabel*>(QStringLiteral("noBackups"))->isHidden());
    }
    config::Backup backup;
    backup.time = QDateTime::currentDateTimeUtc();
    backup.job = WriteJobKind::WriteAll;
    backup.checkers = {config::CheckerState{}};
    backup.checkers[0].mac = kFactorySettings;
    backup.checkers[0].note = QStringLiteral("Kasa 3");
    for (const auto& [name, content] :
         {std::pair{"2026-01-01_00-00-00-000_ustaw-wszystkie.json", config::BackupJson(backup)},
          std::pair{"2026-01-02_00-00-00-000_obcy.json", QByteArray("{\"x\": 1}")}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    BackupListDialog dialog(dir.path());
    QListWidget* list = dialog.list();
    QCOMPARE(list->count(), 2);
    // The newer file is listed first, with why it cannot be chosen.
    QCOMPARE(
        list->item(0)->text(),
        QStringLiteral("2026-01-02_00-00-00-000_obcy.json: To nie jest plik kopii ustawień sprawdzarek."));
    QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
    QVERIFY(list->item(1)->text().endsWith(QStringLiteral(", Ustaw wszystkie, sprawdzarek: 1")));
    QCOMPARE(list->currentRow(), 1);
    // What the chosen backup holds, checker by checker.
    QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("backupContents"))->toPlainText(),
             kFactorySettings + QStringLiteral(" – IP ? – Kasa 3"));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("noBackups"))->isHidden());
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.restoreButton()->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.chosenFile(),
             dir.filePath(QStringLiteral("2026-01-01_00-00-00-000_ustaw-wszystkie.json")));
}

QTEST_MAIN(TstUndo)
#include "tst_undo.moc"
