// The main window driven as a user would, offscreen, against a simulated shop:
// its texts, the first refresh, the rows and icons, which activations refresh
// the list, and what the window disables while it works.
#include "../common/MainWindowParts.h"
#include "../common/TestSupport.h"
#include "../common/WidgetTestSupport.h"

#include "config/CheckerNotes.h"
#include "config/NoCheckerHint.h"
#include "config/SpreadsheetCsv.h"
#include "dialogs/PasswordDialog.h"
#include "main/MainWindow.h"
#include "main/StatusLine.h"
#include "main/StatusText.h"
#include "main/UndoCommands.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
int echoRequests(const sim::SimulatedLan& lan, const QString& mac)
{
    return static_cast<int>(lan.received(mac, sim::LogEntry::Channel::Module).count("X"));
}
// A checker whose module marks its settings as erroneous.
sim::CheckerConfig erroneousAt(int lastOctet)
{
    sim::CheckerConfig c = checkerAt(lastOctet);
    c.settingsError = true;
    return c;
}
// A checker that never answers the login, and so is not reachable.
sim::CheckerConfig muteAt(int lastOctet)
{
    sim::CheckerConfig c = checkerAt(lastOctet);
    c.faults.answerRules = {{"L", "", -1}};
    return c;
}
// One checker at 127.0.0.2, its window shown and its first refresh done.
struct OneCheckerShown {
    TestLan lan;
    std::unique_ptr<TForm1> form;
    bool ready = false;

    OneCheckerShown()
    {
        lan.addChecker(checkerAt(2));
        if (!lan.start())
            return;
        form = std::make_unique<TForm1>(fastSettings(lan, 60));
        form->show();
        ready = QTest::qWaitFor(
            [this] { return lvIP(*form)->topLevelItemCount() == 1 && bPobierzIP(*form)->isEnabled(); });
    }
    int echoRequests() const { return ::echoRequests(lan, checkerAt(2).mac); }
};

QString statusLine(const TForm1& form, const char* name)
{
    const auto* line = form.findChild<QLabel*>(QString::fromLatin1(name));
    return line ? line->text() : QStringLiteral("(no %1)").arg(QString::fromLatin1(name));
}

// Every text at the window's foot is whole where it stands: each row of a
// line fits its width, the line is as high as its rows, and the lines lie
// inside the bar, one under the other; the backup's name is whole too, or
// shortened with an ellipsis and whole in its tooltip and description.
void verifyStatusLineWhole(const TForm1& form)
{
    const auto* list = form.findChild<StatusText*>(QStringLiteral("listStatus"));
    const auto* job = form.findChild<StatusText*>(QStringLiteral("jobStatus"));
    const auto* backup = form.findChild<StatusText*>(QStringLiteral("backupStatus"));
    QVERIFY(list && job && backup);
    const QRect bar = form.statusBar()->rect();
    for (const StatusText* line : {list, job}) {
        const QString text = line->text();
        // The rows hold the whole text, broken only where a space was.
        QCOMPARE(line->rows().join(QLatin1Char(' ')), text);
        for (const QString& row : line->rows())
            QVERIFY2(line->fontMetrics().horizontalAdvance(row) <= line->width(), qPrintable(row));
        QVERIFY2(line->fontMetrics().height() * std::max<qsizetype>(1, line->rows().size()) <= line->height(),
                 qPrintable(text));
        QVERIFY2(bar.contains(QRect(line->mapTo(form.statusBar(), QPoint(0, 0)), line->size())),
                 qPrintable(text));
        QVERIFY2(!line->geometry().intersects(backup->geometry()) || backup->text().isEmpty(),
                 qPrintable(text));
    }
    QVERIFY(list->geometry().bottom() < job->geometry().top());
    if (backup->text().isEmpty())
        return;
    QVERIFY(bar.contains(QRect(backup->mapTo(form.statusBar(), QPoint(0, 0)), backup->size())));
    QCOMPARE(backup->rows().size(), 1);
    QVERIFY(backup->fontMetrics().horizontalAdvance(backup->rows().constFirst()) <= backup->width());
    QVERIFY(backup->toolTip().contains(backup->text()));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<StatusText*>(backup));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Kopia ustawień"));
    QCOMPARE(accessible->text(QAccessible::Description), backup->text());
    if (backup->shortened())
        QVERIFY(backup->rows().constFirst().contains(QChar(0x2026)));
    else
        QCOMPARE(backup->rows().constFirst(), backup->text());
}

// The list's line after a search that found nothing: where to look, the
// cable and this computer's interface (and on Windows its firewall) too.
QString noCheckerLine()
{
    return QStringLiteral("Nie znaleziono żadnej sprawdzarki: sprawdź połączenie z siecią i naciśnij "
                          "„Odśwież listę”. ") +
           config::NoCheckerHint();
}

// Every text a line of the status line shows, in order, while the event loop runs.
struct LineWatcher {
    QStringList texts;
    QTimer poll;

    LineWatcher(const TForm1& form, const char* name)
    {
        const auto* line = form.findChild<QLabel*>(QString::fromLatin1(name));
        // Every text is followed by an exchange's wait, in which the loop runs.
        QObject::connect(&poll, &QTimer::timeout, &poll, [this, line] {
            if (!line->text().isEmpty() && (texts.isEmpty() || texts.last() != line->text()))
                texts << line->text();
        });
        poll.start(0);
    }
};
} // namespace

class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    void runTimeTexts();
    void announcedAsAMainWindow();
    void keyboardWalk();
    void firstActivationListsEveryChecker();
    void everyTextIsWhole();
    void statusLineAfterARefresh();
    void modulePasswordFromTheMenu_data();
    void modulePasswordFromTheMenu();
    void statusLineFollowsTheRefresh();
    void savesTheList_data();
    void savesTheList();
    void editsANoteInPlace_data();
    void editsANoteInPlace();
    void emptyNetworkSaysWhatToCheck();
    void columnsOfTheList();
    void macShownWithTheStickersForm_data();
    void macShownWithTheStickersForm();
    void headerClickSortsTheViewOnly();
    void enlargedWindowGrowsTheList();
    void noCheckerLeavesHourglass();
    void controlsDuringRefresh();
    void activationFromOwnWindowRefreshes();
    void dialogSetupSuppressesRefresh();
    void informationBoxRefreshesTaskModalDoesNot();
    void refreshButton();
    void comingBackFromAnotherApplicationKeepsTheList();
    void boxOfTheRefreshItselfLetsItFinish();
    void refreshPressedDuringTypePhaseListsEachCheckerOnce();
    void keepsItsSizeAndPlaceBetweenRuns();
    // Last: once the program has been told to end, no event loop runs again.
    void socketFailureEndsTheProgram();
};

void TstMainWindow::runTimeTexts()
{
    TestLan lan; // never the real LAN, even if something activated the window
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    QCOMPARE(form.windowTitle(), QStringLiteral("Konfiguracja sprawdzarek KR/KS/KT/KTM (wersja 2.41)"));
    QCOMPARE(bPobierzIP(form)->text(), QStringLiteral("Odśwież listę"));
    QCOMPARE(bZmienIP(form)->text(), QStringLiteral("Zmień IP"));
    QCOMPARE(Button2(form)->text(), QStringLiteral("Zmień wszystkie IP"));
    QCOMPARE(bUstaw(form)->text(), QStringLiteral("Ustaw"));
    QCOMPARE(bUstawWsz(form)->text(), QStringLiteral("Ustaw wszystkie"));
    QTreeWidgetItem* header = lvIP(form)->headerItem();
    QCOMPARE(header->text(0), QStringLiteral("IP sprawdzarki"));
    QCOMPARE(header->text(1), QStringLiteral("IP serwera"));
    QCOMPARE(header->text(2), QStringLiteral("Typ sprawdzarki"));
    QCOMPARE(header->text(3), QStringLiteral("IP routera"));
    QCOMPARE(header->text(4), QStringLiteral("Stan"));
    QCOMPARE(header->text(5), QStringLiteral("MAC"));
    // The type column's width was fixed for the face the window was laid out
    // for; in a wider one it grows to hold its header.
    if (fontsOfTheRun() == QLatin1String("layout"))
        QVERIFY2(inTheLayoutsFace(&form), qPrintable(QStringLiteral("the window is drawn in %1: is "
                                                                    "fonts-liberation2 installed?")
                                                         .arg(QFontInfo(form.font()).family())));
    if (inTheLayoutsFace(lvIP(form)))
        QCOMPARE(lvIP(form)->columnWidth(2), 170);
    else
        QVERIFY(lvIP(form)->header()->sectionSizeHint(2) <= lvIP(form)->columnWidth(2));
    QVERIFY(!form.FirstActivation);
    QVERIFY(bPobierzIP(form)->isDefault());
}

void TstMainWindow::announcedAsAMainWindow()
{
    TestLan lan;
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), TForm1::caption());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lvIP(form));
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Lista sprawdzarek"));
}

void TstMainWindow::keyboardWalk()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    QTRY_VERIFY(lvIP(*shop.form)->hasFocus());
    // From the list down the buttons, each named by its caption.
    QCOMPARE(tabWalk(), (QStringList{"Lista sprawdzarek", "Odśwież listę", "Zmień IP", "Zmień wszystkie IP",
                                     "Ustaw", "Ustaw wszystkie"}));
    // Where the focus is shows: the list's selection is coloured only while
    // the list has it, and the button that has it is the default one.
    const auto selectionColour = [&] { return lvIP(*shop.form)->palette().color(QPalette::Highlight); };
    const QColor focusedSelection = selectionColour();
    QVERIFY(bPobierzIP(*shop.form)->isDefault());
    QTest::keyClick(lvIP(*shop.form), Qt::Key_Tab);
    QTest::keyClick(bPobierzIP(*shop.form), Qt::Key_Tab);
    QVERIFY(bZmienIP(*shop.form)->hasFocus());
    QVERIFY(!bPobierzIP(*shop.form)->isDefault());
    QVERIFY(selectionColour() != focusedSelection);
    QTest::keyClick(bZmienIP(*shop.form), Qt::Key_Backtab);
    QVERIFY(bPobierzIP(*shop.form)->isDefault());
    QTest::keyClick(bPobierzIP(*shop.form), Qt::Key_Backtab);
    QCOMPARE(selectionColour(), focusedSelection);
    // Enter on a row opens it; in the list with no row chosen it is the
    // refresh, the window's default button.
    lvIP(*shop.form)->clearSelection();
    QTest::keyClick(lvIP(*shop.form), Qt::Key_Return);
    QTRY_COMPARE(shop.echoRequests(), 2);
}

void TstMainWindow::firstActivationListsEveryChecker()
{
    TestLan lan;
    sim::CheckerConfig a = checkerAt(2, '2');
    a.threeLineMode = true;
    a.settings["DI"] = "10.0.0.100";
    for (const auto& c : {a, erroneousAt(3), muteAt(4)})
        lan.addChecker(c);
    QVERIFY(lan.start());

    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 3);
    QTRY_VERIFY(lvIP(form)->isEnabled());
    QTRY_VERIFY(bPobierzIP(form)->isEnabled());

    // Sorted descending: .4 (not reachable), .3 (erroneous settings), .2.
    QTreeWidgetItem* notReachable = lvIP(form)->topLevelItem(0);
    QTreeWidgetItem* erroneous = lvIP(form)->topLevelItem(1);
    QTreeWidgetItem* fine = lvIP(form)->topLevelItem(2);
    QCOMPARE(notReachable->text(0), QStringLiteral("127.0.0.4"));
    QCOMPARE(notReachable->data(0, CheckerList::kStateIconRole).toInt(), 0);
    QVERIFY(!notReachable->icon(0).isNull());
    QCOMPARE(notReachable->text(2), QString());
    QCOMPARE(erroneous->text(0), QStringLiteral("127.0.0.3"));
    QCOMPARE(erroneous->data(0, CheckerList::kStateIconRole).toInt(), 1);
    QVERIFY(erroneous->icon(0).cacheKey() != notReachable->icon(0).cacheKey());
    QCOMPARE(fine->text(1), QStringLiteral("10.0.0.100"));
    QCOMPARE(fine->data(0, CheckerList::kStateIconRole).toInt(), -1);
    // A checker that did not answer hides nothing of the others: their
    // routers and types are read past it.
    QCOMPARE(fine->text(2), QStringLiteral("KTM (tryb 3-liniowy/swobodny)"));
    QCOMPARE(fine->text(CheckerList::RouterColumn), QStringLiteral("0.0.0.1"));
    QCOMPARE(lvIP(form)->currentItem(), notReachable);
    QVERIFY(notReachable->isSelected());
    QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

    // A screen reader hears each row's state with its address, whichever cell it
    // is on; the icon says it as a tooltip. The texts shown are the list's own.
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(lvIP(form))->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    const QList<QPair<QString, QString>> heard{{"127.0.0.4", "Sprawdzarka nieosiągalna"},
                                               {"127.0.0.3", "Błędne ustawienia modułu"},
                                               {"127.0.0.2", ""}};
    for (int row = 0; row < 3; ++row) {
        const auto& [ip, state] = heard[row];
        QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
        QAccessibleInterface* address = table->cellAt(row, 0);
        QVERIFY(address);
        QCOMPARE(address->text(QAccessible::Name), state.isEmpty() ? ip : ip + ", " + state);
        for (int column = 0; column < 3; ++column)
            QCOMPARE(table->cellAt(row, column)->text(QAccessible::Description), state);
        QCOMPARE(table->cellAt(row, 2)->text(QAccessible::Name), item->text(2));
        QCOMPARE(item->toolTip(0), state);
        QCOMPARE(item->text(0), ip);
    }
}

// Every caption, header and listed text stands whole in its control at this
// platform's fonts, under whatever scaling the run was given (QT_SCALE_FACTOR);
// pictures for the documentation on request.
void TstMainWindow::everyTextIsWhole()
{
    TestLan lan;
    sim::CheckerConfig threeLine = checkerAt(9, '2');
    threeLine.threeLineMode = true;
    threeLine.settings["DI"] = "192.168.100.200";
    // Two checkers at one address: the summary under the list is at its longest.
    sim::CheckerConfig twin = checkerAt(12);
    twin.ip = QStringLiteral("127.0.0.2");
    for (const auto& c : {threeLine, checkerAt(8, '1'), checkerAt(7, '2'), erroneousAt(5), muteAt(2), twin})
        lan.addChecker(c);
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 6);
    QTRY_COMPARE(lvIP(form)->topLevelItem(0)->text(2), QStringLiteral("KTM (tryb 3-liniowy/swobodny)"));
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());

    // As it opens: every column whole, with room for more rows than at its smallest.
    QHeaderView* header = lvIP(form)->header();
    QVERIFY(header->length() <= lvIP(form)->viewport()->width());
    QVERIFY(!lvIP(form)->horizontalScrollBar()->isVisible());
    QCOMPARE(header->sectionViewportPosition(CheckerList::ColumnCount - 1) +
                 header->sectionSize(CheckerList::ColumnCount - 1),
             header->length());
    const int rowHeight = lvIP(form)->visualItemRect(lvIP(form)->topLevelItem(0)).height();
    QVERIFY2(lvIP(form)->viewport()->height() >= 20 * rowHeight, qPrintable(QString::number(rowHeight)));
    QWidget* client = form.centralWidget();
    for (QPushButton* button :
         {bPobierzIP(form), bZmienIP(form), Button2(form), bUstaw(form), bUstawWsz(form)}) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->text()));
        QVERIFY2(button->sizeHint().height() <= button->height(), qPrintable(button->text()));
        QVERIFY2(client->rect().contains(button->geometry()), qPrintable(button->text()));
        QVERIFY(button->x() > lvIP(form)->geometry().right());
        QCOMPARE(button->width(), bPobierzIP(form)->width());
    }
    // A column holds its header and every text of its rows; the type column keeps
    // its width unless a type needs more.
    for (int column = 0; column < CheckerList::ColumnCount; ++column) {
        const QString title = lvIP(form)->headerItem()->text(column);
        QVERIFY2(header->sectionSizeHint(column) <= lvIP(form)->columnWidth(column), qPrintable(title));
        for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
            const int needed = lvIP(form)->fontMetrics().horizontalAdvance(item->text(column));
            QVERIFY2(needed < lvIP(form)->visualItemRect(item).width() || column != 0, qPrintable(title));
            QVERIFY2(needed < lvIP(form)->columnWidth(column), qPrintable(item->text(column)));
        }
    }
    QVERIFY(lvIP(form)->columnWidth(2) >= 170);

    const QPixmap picture = form.grab();
    QCOMPARE(picture.deviceIndependentSize().toSize(), form.size());
    const QString pictures = qEnvironmentVariable("CHECKERCONF_PICTURES");
    if (!pictures.isEmpty()) {
        const int percent = qRound(picture.devicePixelRatio() * 100);
        QVERIFY(picture.save(pictures + QStringLiteral("/main-window-%1.png").arg(percent)));
    }

    // At its smallest, the places it was made with, where the texts fit; the window grows with the buttons.
    form.resize(form.minimumSize());
    QTRY_COMPARE(form.size(), form.minimumSize());
    // Under the menu of the commands beyond the buttons.
    QCOMPARE(client->geometry(), QRect(QPoint(0, form.menuBar()->height()), QSize(form.width(), 253)));
    QCOMPARE(bPobierzIP(form)->pos(), QPoint(397, 24));
    QCOMPARE(lvIP(form)->geometry(), QRect(5, 16, 380, 209));
    QCOMPARE(form.width(), 505 + bPobierzIP(form)->width() - 97);
    QVERIFY(Bevel1(form)->geometry().contains(bUstawWsz(form)->geometry()));
    // The status line's texts stand whole in the window of the smallest size,
    verifyStatusLineWhole(form);
    if (QTest::currentTestFailed())
        return;
    // also at their longest: a numbering's end, a backup's name beside them
    // and the password hint after every count.
    QList<CheckerRecord> longest = form.engine().ScanResult();
    longest.append(longest.constFirst());
    longest.last().state = CheckerRecord::State::PasswordProtected;
    form.statusLine()->showListSummary(longest, false);
    form.statusLine()->showJobEnded(
        QStringLiteral("Ponumerowano 6 z 6 sprawdzarek: 192.168.100.20–192.168.100.25; "
                       "bez odpowiedzi pod nowym adresem: 192.168.100.24"));
    form.undoCommands()->noteBackup(QDir::temp().filePath("2026-12-18_03-58-12-345_numerowanie.json"));
    // The bar grows with the rows its lines need, and the window with it.
    QTRY_VERIFY(form.statusLine()->height() >= form.statusLine()->sizeHint().height() &&
                form.statusBar()->rect().contains(form.statusLine()->geometry()));
    verifyStatusLineWhole(form);
    if (QTest::currentTestFailed())
        return;
    const auto* list = form.findChild<StatusText*>(QStringLiteral("listStatus"));
    QVERIFY2(list->text().endsWith(QStringLiteral("chronionych hasłem: 1 (Narzędzia → Hasło modułów…)")),
             qPrintable(list->text()));
    if (!pictures.isEmpty()) {
        const QPixmap smallest = form.grab();
        QVERIFY(smallest.save(
            pictures +
            QStringLiteral("/main-window-smallest-%1.png").arg(qRound(smallest.devicePixelRatio() * 100))));
    }
}

// Checkers of every kind: what the list holds is summed up under it, a row
// tells its MAC, and two checkers at one address say so in their state.
// "Hasło modułów…" (Ctrl+H): the password typed is kept for the run and the
// list is read again with it; the protected module is then listed with its
// values, and the status line counts the modules that refuse the password.
void TstMainWindow::modulePasswordFromTheMenu_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<QString>("summary");

    QTest::newRow("the module's password") << "tajne" << true << "Sprawdzarek: 2";
    QTest::newRow("a wrong one")
        << "inne" << false << "Sprawdzarek: 2; chronionych innym hasłem: 1 (Narzędzia → Hasło modułów…)";
}

void TstMainWindow::modulePasswordFromTheMenu()
{
    QFETCH(QString, typed);
    QFETCH(bool, reached);
    QFETCH(QString, summary);
    TestLan lan;
    sim::CheckerConfig locked = checkerAt(3);
    locked.password = "tajne";
    locked.settings["DI"] = "10.0.0.100";
    lan.addChecker(checkerAt(2));
    lan.addChecker(locked);
    QVERIFY(lan.start());
    // Each refresh that meets the protected module without its password says so in a box.
    BoxCloser denials;
    denials.keepGoing = true;
    denials.arm();
    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 2);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QVERIFY(lvIP(form)->topLevelItem(0)->text(CheckerList::ServerColumn).isEmpty());
    // With no password given, the line says where one is given.
    QCOMPARE(statusLine(form, "listStatus"),
             QStringLiteral("Sprawdzarek: 2; chronionych hasłem: 1 (Narzędzia → Hasło modułów…)"));

    // Answered as a user would, once it is up.
    QString caption;
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, &form, [&] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer.stop();
        caption = dialog->windowTitle();
        dialog->passwordField()->insert(typed);
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    });
    answer.start();
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_H));
    QTRY_COMPARE(caption, QStringLiteral("Hasło modułów"));

    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(CheckerList::IpColumn), QStringLiteral("127.0.0.3"));
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(CheckerList::ServerColumn),
             reached ? QStringLiteral("10.0.0.100") : QString());
    QCOMPARE(statusLine(form, "listStatus"), summary);
    QCOMPARE(denials.text, QStringLiteral("Brak dostępu - prawdopodobnie złe hasło."));
    QVERIFY(!statusLine(form, "listStatus").contains(typed) && !form.windowTitle().contains(typed));
    // The box came once for the first refresh, and once more after a password
    // the module refused; a further refresh does not show it again.
    QCOMPARE(denials.closed, reached ? 1 : 2);
    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QCOMPARE(denials.closed, reached ? 1 : 2);
}

// "Zapisz listę…" (Ctrl+S): the list as the command line's records, CSV for a
// Polish spreadsheet or JSON for a script, chosen by the file's type; a file
// that cannot be written is told, naming it.
void TstMainWindow::savesTheList_data()
{
    QTest::addColumn<QString>("name");  // in a temporary folder
    QTest::addColumn<QString>("type");  // chosen in the file dialog
    QTest::addColumn<QString>("saved"); // the file written; none when the save fails

    const QString csv = QStringLiteral("Arkusz kalkulacyjny CSV (*.csv)");
    QTest::newRow("spreadsheet") << "lista" << csv << "lista.csv";
    QTest::newRow("JSON, by the type chosen") << "lista"
                                              << "JSON (*.json)"
                                              << "lista.json";
    QTest::newRow("JSON, by the name typed") << "lista.json" << csv << "lista.json";
    QTest::newRow("a folder that is not there") << "brak/lista.csv" << csv << "";
}

void TstMainWindow::savesTheList()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, saved);
    TestLan lan;
    sim::CheckerConfig configured = checkerAt(3);
    configured.settings["DI"] = "10.0.0.100";
    lan.addChecker(checkerAt(2));
    lan.addChecker(configured);
    QVERIFY(lan.start());
    // A note with the spreadsheet's separator and a quote in it.
    const QString note = QStringLiteral("Kasa 3; \"przy wejściu\"");
    QTemporaryDir data;
    EngineSettings settings = fastSettings(lan, 60);
    settings.notesFile = data.filePath(QStringLiteral("opisy.json"));
    QString error;
    QVERIFY2(config::SetNote(settings.notesFile, configured.mac, note, &error), qPrintable(error));
    TForm1 form(settings);
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 2);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(CheckerList::NoteColumn), note);
    QTemporaryDir folder;
    BoxCloser failure;
    failure.arm();

    QString caption;
    QTimer answer;
    answer.setInterval(5);
    connect(&answer, &QTimer::timeout, &form, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer.stop();
        caption = dialog->windowTitle();
        dialog->selectNameFilter(type);
        emit dialog->filterSelected(type);
        dialog->selectFile(folder.filePath(name));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start();
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_COMPARE(caption, QStringLiteral("Zapisz listę sprawdzarek"));

    if (saved.isEmpty()) {
        QTRY_VERIFY(failure.seen);
        QVERIFY2(failure.text.startsWith(QStringLiteral("Nie można zapisać listy do pliku %1")
                                             .arg(QDir::toNativeSeparators(folder.filePath(name)))),
                 qPrintable(failure.text));
        return;
    }
    QFile file(folder.filePath(saved));
    QTRY_VERIFY(file.exists());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QCOMPARE(statusLine(form, "jobStatus"), QStringLiteral("Zapisano listę (sprawdzarek: 2) w pliku %1")
                                                .arg(QDir::toNativeSeparators(folder.filePath(saved))));
    QStringList ips, servers;
    if (saved.endsWith(QLatin1String(".json"))) {
        const QJsonArray records = QJsonDocument::fromJson(content).array();
        for (const QJsonValue& record : records) {
            ips << record[QStringLiteral("ip")].toString();
            servers << record[QStringLiteral("server")].toString();
            QVERIFY(record[QStringLiteral("mac_hex")].toString().startsWith(QStringLiteral("00:24:77")));
        }
        QCOMPARE(records[0][QStringLiteral("note")].toString(), note);
        QCOMPARE(records[1][QStringLiteral("note")].toString(), QString());
    } else {
        // The window's columns in its order, with its headings and words; the
        // byte order mark, semicolons and CR LF: a Polish spreadsheet opens it as it is.
        QVERIFY(
            content.startsWith(QStringLiteral("\uFEFFIP sprawdzarki;IP serwera;Typ sprawdzarki;IP routera;"
                                              "Stan;MAC;Opis\r\n")
                                   .toUtf8()));
        QStringList headings;
        for (int column = 0; column < lvIP(form)->columnCount(); ++column)
            headings << lvIP(form)->headerItem()->text(column);
        QString expected = config::SpreadsheetCsvLine(headings);
        for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < lvIP(form)->columnCount(); ++column)
                cells << lvIP(form)->topLevelItem(row)->text(column).trimmed();
            expected += config::SpreadsheetCsvLine(cells);
            ips << cells[CheckerList::IpColumn];
            servers << cells[CheckerList::ServerColumn];
        }
        QCOMPARE(QString::fromUtf8(content.mid(3)), expected);
        QVERIFY(expected.contains(QStringLiteral(";\"Kasa 3; \"\"przy wejściu\"\"\"\r\n")));
    }
    // In the list's order, with what the list shows.
    QCOMPARE(ips, (QStringList{"127.0.0.3", "127.0.0.2"}));
    QCOMPARE(servers,
             (QStringList{"10.0.0.100", lvIP(form)->topLevelItem(1)->text(CheckerList::ServerColumn)}));
}

// The note column is edited in place, F2 or a double click on the note; Enter
// keeps the note in the notes file, Esc leaves it; a note that cannot be kept
// is refused with the reason and the list keeps the old one.
void TstMainWindow::editsANoteInPlace_data()
{
    QTest::addColumn<bool>("doubleClick"); // else F2
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("endKey");
    QTest::addColumn<QString>("kept"); // the note afterwards, in the list and in the file
    QTest::addColumn<QString>("refusal");

    const QString old = QStringLiteral("Kasa 1");
    QTest::newRow("F2, Enter keeps it")
        << false << "  Nabiał, regał 7 " << int(Qt::Key_Return) << "Nabiał, regał 7"
        << "";
    QTest::newRow("a double click on the note") << true << "Kasa 3" << int(Qt::Key_Enter) << "Kasa 3"
                                                << "";
    QTest::newRow("Esc leaves it") << false << "Kasa 3" << int(Qt::Key_Escape) << old << "";
    QTest::newRow("emptied, cleared") << false << "" << int(Qt::Key_Return) << ""
                                      << "";
    QTest::newRow("too long") << false << QString(61, QLatin1Char('x')) << int(Qt::Key_Return) << old
                              << "Opis może mieć najwyżej 60 znaków (ten ma 61).";
}

void TstMainWindow::editsANoteInPlace()
{
    QFETCH(bool, doubleClick);
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    QFETCH(QString, kept);
    QFETCH(QString, refusal);
    TestLan lan;
    const sim::CheckerConfig noted = checkerAt(3);
    lan.addChecker(checkerAt(2));
    lan.addChecker(noted);
    QVERIFY(lan.start());
    QTemporaryDir data;
    EngineSettings settings = fastSettings(lan, 60);
    settings.notesFile = data.filePath(QStringLiteral("opisy.json"));
    QString error;
    QVERIFY(config::SetNote(settings.notesFile, noted.mac, QStringLiteral("Kasa 1"), &error));
    TForm1 form(settings);
    form.show();
    QTRY_VERIFY(lvIP(form)->topLevelItemCount() == 2 && lvIP(form)->isEnabled() &&
                bPobierzIP(form)->isEnabled());
    QTreeWidgetItem* row = lvIP(form)->topLevelItem(0);
    QCOMPARE(row->text(CheckerList::IpColumn), QStringLiteral("127.0.0.3"));
    QCOMPARE(row->text(CheckerList::NoteColumn), QStringLiteral("Kasa 1"));
    BoxCloser box;
    box.arm();

    lvIP(form)->setFocus();
    lvIP(form)->setCurrentItem(row);
    if (doubleClick) {
        const QRect cell = lvIP(form)->visualRect(lvIP(form)->indexFromItem(row, CheckerList::NoteColumn));
        // The view takes a double click only on the row its press went to.
        QTest::mousePress(lvIP(form)->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(lvIP(form)->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(lvIP(form)->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        QTest::keyClick(lvIP(form), Qt::Key_F2);
    }
    // The editor goes when the edit ends.
    QPointer<QLineEdit> editor;
    QTRY_VERIFY((editor = lvIP(form)->findChild<QLineEdit*>(QStringLiteral("noteEditor"))) &&
                editor->isVisible());
    QCOMPARE(editor->accessibleName(), QStringLiteral("Opis sprawdzarki 127.0.0.3"));
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    // Typed as a keyboard with Polish letters types them.
    editor->insert(typed);
    QTest::keyClick(editor, static_cast<Qt::Key>(endKey));
    QTRY_VERIFY(!editor || !editor->isVisible());

    if (!refusal.isEmpty())
        QTRY_COMPARE(box.text, refusal);
    // The window's activation may have refreshed the list meanwhile: the row is found again.
    const auto noteShown = [&form] {
        const QList<QTreeWidgetItem*> rows =
            lvIP(form)->findItems(QStringLiteral("127.0.0.3"), Qt::MatchExactly, CheckerList::IpColumn);
        return rows.isEmpty() ? QStringLiteral("(brak wiersza)") : rows[0]->text(CheckerList::NoteColumn);
    };
    QTRY_COMPARE(noteShown(), kept);
    // Neither a refusal nor a kept note opened the row's dialog.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QString message;
    QCOMPARE(config::CheckerNotes::load(settings.notesFile, &message).note(noted.mac), kept);
    // A refresh shows what the file holds.
    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(CheckerList::NoteColumn), kept);
    QCOMPARE(lvIP(form)->topLevelItem(1)->text(CheckerList::NoteColumn), QString());
}

void TstMainWindow::statusLineAfterARefresh()
{
    TestLan lan;
    sim::CheckerConfig twin = checkerAt(9);
    twin.ip = QStringLiteral("127.0.0.2");
    for (const auto& c : {checkerAt(2), twin, erroneousAt(3), muteAt(4), checkerAt(5)})
        lan.addChecker(c);
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 5);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());

    QCOMPARE(statusLine(form, "listStatus"),
             QStringLiteral(
                 "Sprawdzarek: 5; nieosiągalnych: 2; z błędnymi ustawieniami: 1; wspólnych adresów IP: 1"));
    QCOMPARE(statusLine(form, "jobStatus"), QString());

    QCOMPARE(lvIP(form)->headerItem()->text(CheckerList::MacColumn), QStringLiteral("MAC"));
    QStringList macs;
    for (int row = 0; row < 5; ++row) {
        QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
        macs << item->text(CheckerList::MacColumn);
        QVERIFY(item->text(CheckerList::MacColumn).startsWith(form.engine().Devices[row + 1].MAC + " ("));
        QVERIFY(lvIP(form)->columnWidth(CheckerList::MacColumn) >
                lvIP(form)->fontMetrics().horizontalAdvance(item->text(CheckerList::MacColumn)));
    }
    macs.sort();
    // The module's MAC, and the sticker's form of it.
    QCOMPARE(macs,
             (QStringList{"0.36.119.40.17.2 (00:24:77:28:11:02)", "0.36.119.40.17.3 (00:24:77:28:11:03)",
                          "0.36.119.40.17.4 (00:24:77:28:11:04)", "0.36.119.40.17.5 (00:24:77:28:11:05)",
                          "0.36.119.40.17.9 (00:24:77:28:11:09)"}));
    // Rows 3 and 4 are the two at 127.0.0.2; the sort took one copy's reachability.
    QStringList shared;
    for (int row : {3, 4}) {
        QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
        QCOMPARE(item->text(0), QStringLiteral("127.0.0.2"));
        shared << item->toolTip(0);
    }
    shared.sort();
    QCOMPARE(shared, (QStringList{"Sprawdzarka nieosiągalna. Ten sam adres IP ma inna sprawdzarka",
                                  "Ten sam adres IP ma inna sprawdzarka"}));
    QStringList sharedWords{lvIP(form)->topLevelItem(3)->text(CheckerList::StateColumn),
                            lvIP(form)->topLevelItem(4)->text(CheckerList::StateColumn)};
    sharedWords.sort();
    QCOMPARE(sharedWords, (QStringList{"dostępna, wspólny adres IP", "nieosiągalna, wspólny adres IP"}));
    QCOMPARE(lvIP(form)->topLevelItem(0)->toolTip(0), QString()); // 127.0.0.5, alone and reachable

    // To a screen reader: the window's status bar, whose lines it reads.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form.statusBar());
    QVERIFY(bar);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Pasek stanu"));
    QAccessibleInterface* line =
        QAccessible::queryAccessibleInterface(form.findChild<QLabel*>(QStringLiteral("listStatus")));
    QVERIFY(line);
    QCOMPARE(line->role(), QAccessible::StaticText);
    QCOMPARE(line->text(QAccessible::Name), statusLine(form, "listStatus"));
    QAccessibleInterface* parent = line->parent();
    while (parent && parent->object() != form.statusBar())
        parent = parent->parent();
    QVERIFY(parent);
}

// While a refresh runs the line says what it does and how far it has got.
void TstMainWindow::statusLineFollowsTheRefresh()
{
    TestLan lan;
    for (int octet : {2, 3})
        lan.addChecker(checkerAt(octet, '2'));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    LineWatcher watcher(form, "listStatus");
    form.show();
    QTRY_VERIFY(lvIP(form)->topLevelItemCount() == 2 && lvIP(form)->isEnabled() &&
                lvIP(form)->topLevelItem(1)->text(2) == QStringLiteral("KTM (tryb 2-liniowy)"));
    QTRY_COMPARE(watcher.texts.last(), QStringLiteral("Sprawdzarek: 2"));
    QCOMPARE(watcher.texts.join(u'|'),
             QStringList({"Wyszukiwanie sprawdzarek…", "Odczyt adresów serwera: 1 z 2",
                          "Odczyt adresów serwera: 2 z 2", "Odczyt adresów routera: 1 z 2",
                          "Odczyt adresów routera: 2 z 2", "Odczyt typów sprawdzarek: 1 z 2",
                          "Odczyt typów sprawdzarek: 2 z 2", "Sprawdzarek: 2"})
                 .join(u'|'));

    // No checker at all: the line says where to look.
    watcher.texts.clear();
    lan.checkerByMac(checkerAt(2).mac)->faults().silent = true;
    lan.checkerByMac(checkerAt(3).mac)->faults().silent = true;
    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QTRY_COMPARE(statusLine(form, "listStatus"), noCheckerLine());
    QCOMPARE(watcher.texts.first(), QStringLiteral("Wyszukiwanie sprawdzarek…"));
}

// A network with no checker on it at all: the first refresh says so, and
// where to look; the job's line stays empty.
void TstMainWindow::emptyNetworkSaysWhatToCheck()
{
    TestLan lan;
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    form.show();
    QTRY_COMPARE(statusLine(form, "listStatus"), noCheckerLine());
    QCOMPARE(lvIP(form)->topLevelItemCount(), 0);
    QCOMPARE(statusLine(form, "jobStatus"), QString());
    // Whole in the window as it opens: the firewall, named last, must be seen.
    const auto* line = form.findChild<QLabel*>(QStringLiteral("listStatus"));
    QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(line->fontMetrics().horizontalAdvance(line->text()))
                            .arg(line->width())));
}

// Beside the program's three columns: the router each checker names, its
// state in words, and its MAC.
void TstMainWindow::columnsOfTheList()
{
    TestLan lan;
    sim::CheckerConfig named = checkerAt(2);
    named.settings = {{"DI", "10.9.9.100"}, {"GI", "10.9.9.254"}};
    // The routers are read only when every checker answered with its server.
    for (const auto& c : {named, erroneousAt(3), checkerAt(4)})
        lan.addChecker(c);
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 60));
    form.show();
    QTRY_VERIFY(lvIP(form)->topLevelItemCount() == 3 && lvIP(form)->isEnabled() &&
                bPobierzIP(form)->isEnabled());

    QStringList rows;
    for (int row = 0; row < 3; ++row) {
        const QTreeWidgetItem* item = lvIP(form)->topLevelItem(row);
        rows << QStringList{item->text(CheckerList::IpColumn), item->text(CheckerList::ServerColumn),
                            item->text(CheckerList::RouterColumn), item->text(CheckerList::StateColumn)}
                    .join(u'|');
    }
    QCOMPARE(rows,
             (QStringList{"127.0.0.4|0.0.0.1|0.0.0.1|dostępna", "127.0.0.3|0.0.0.1|0.0.0.1|błędne ustawienia",
                          "127.0.0.2|10.9.9.100|10.9.9.254|dostępna"}));
}

void TstMainWindow::macShownWithTheStickersForm_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("shown");
    QTest::newRow("six numbers") << "0.36.119.10.10.20"
                                 << "0.36.119.10.10.20 (00:24:77:0A:0A:14)";
    QTest::newRow("the largest") << "255.255.255.255.255.255"
                                 << "255.255.255.255.255.255 (FF:FF:FF:FF:FF:FF)";
    QTest::newRow("a number past 255") << "0.36.119.10.10.256"
                                       << "0.36.119.10.10.256";
    QTest::newRow("five numbers") << "0.36.119.10.10"
                                  << "0.36.119.10.10";
    QTest::newRow("a sign before a number") << "0.36.119.10.10.+2"
                                            << "0.36.119.10.10.+2";
    QTest::newRow("empty") << ""
                           << "";
}

void TstMainWindow::macShownWithTheStickersForm()
{
    QFETCH(QString, mac);
    QFETCH(QString, shown);
    QCOMPARE(report::MacText(mac), shown);
}

// A click on a header sorts the view, addresses by their numbers; the rows
// still stand for their own slots, so a command acts on the checker selected;
// a refresh brings back the order it gives.
void TstMainWindow::headerClickSortsTheViewOnly()
{
    TestLan lan;
    for (int octet : {2, 10, 9, 3})
        lan.addChecker(checkerAt(octet));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 60));
    form.show();
    const auto idle = [&form] {
        return lvIP(form)->topLevelItemCount() == 4 && lvIP(form)->isEnabled() &&
               bPobierzIP(form)->isEnabled();
    };
    QTRY_VERIFY(idle());
    const auto shown = [&form] {
        QStringList ips;
        for (int row = 0; row < lvIP(form)->topLevelItemCount(); ++row)
            ips << lvIP(form)->topLevelItem(row)->text(CheckerList::IpColumn).section(u'.', 3);
        return ips.join(u' ');
    };
    const QString refreshOrder = QStringLiteral("10 9 3 2");
    QCOMPARE(shown(), refreshOrder);
    QHeaderView* header = lvIP(form)->header();
    const auto clickHeader = [header](int column) {
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    };

    clickHeader(CheckerList::IpColumn);
    QCOMPARE(shown(), QStringLiteral("2 3 9 10")); // as text, 10 would come first
    QVERIFY(header->isSortIndicatorShown());
    clickHeader(CheckerList::IpColumn);
    QCOMPARE(shown(), QStringLiteral("10 9 3 2"));
    clickHeader(CheckerList::IpColumn);
    QCOMPARE(shown(), refreshOrder);
    QVERIFY(!header->isSortIndicatorShown());
    clickHeader(CheckerList::MacColumn);
    QCOMPARE(shown(), QStringLiteral("2 3 9 10"));

    // The row the view shows last is the checker at .10, the table's first.
    QTreeWidgetItem* last = lvIP(form)->topLevelItem(3);
    lvIP(form)->setCurrentItem(last);
    QCOMPARE(lvIP(form)->selectedSlot(), 1);
    QCOMPARE(form.engine().Devices[1].IP, QStringLiteral("127.0.0.10"));

    QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
    QTRY_VERIFY(idle());
    QCOMPARE(shown(), refreshOrder);
    QVERIFY(!header->isSortIndicatorShown());
}

// The size the window was made for is its smallest; enlarged, the list takes
// the room, the buttons keep to the right edge, and a column can be widened.
void TstMainWindow::enlargedWindowGrowsTheList()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    TForm1& form = *shop.form;
    const QSize smallest = form.minimumSize();
    QVERIFY(form.width() > smallest.width() && form.height() > smallest.height()); // as it opens
    form.resize(smallest);
    QTRY_COMPARE(form.size(), smallest);
    QVERIFY(form.maximumWidth() > smallest.width() && form.maximumHeight() > smallest.height());
    const QRect list = lvIP(form)->geometry();
    const QRect refresh = bPobierzIP(form)->geometry();

    form.resize(smallest + QSize(300, 200));
    QTRY_COMPARE(form.size(), smallest + QSize(300, 200));
    QCOMPARE(lvIP(form)->geometry(), list.adjusted(0, 0, 300, 200));
    QCOMPARE(bPobierzIP(form)->geometry(), refresh.translated(300, 0));
    QCOMPARE(bUstawWsz(form)->x(), bPobierzIP(form)->x());
    QVERIFY(Bevel1(form)->geometry().contains(lvIP(form)->geometry()));
    QVERIFY(Bevel1(form)->geometry().contains(bUstawWsz(form)->geometry()));
    QCOMPARE(form.menuBar()->height() + form.centralWidget()->height() + form.statusBar()->height(),
             form.height());

    // The column border dragged: the type column widens and stays so.
    QHeaderView* header = lvIP(form)->header();
    const int typeWidth = lvIP(form)->columnWidth(CheckerList::TypeColumn);
    const int border = header->sectionViewportPosition(CheckerList::TypeColumn) +
                       header->sectionSize(CheckerList::TypeColumn) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, y));
    QTest::mouseMove(header->viewport(), QPoint(border + 60, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border + 60, y));
    QCOMPARE(lvIP(form)->columnWidth(CheckerList::TypeColumn), typeWidth + 60);

    form.resize(100, 100); // no smaller than it was made
    QTRY_COMPARE(form.size(), smallest);
    QCOMPARE(lvIP(form)->geometry(), list);
}

void TstMainWindow::noCheckerLeavesHourglass()
{
    TestLan lan;
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 40));
    form.show();
    QTRY_VERIFY(form.engine().ReplyStatus == 4 && bPobierzIP(form)->isEnabled() && lvIP(form)->isEnabled());
    QCOMPARE(lvIP(form)->topLevelItemCount(), 0);
    QCOMPARE(form.cursor().shape(), Qt::WaitCursor);
}

void TstMainWindow::controlsDuringRefresh()
{
    TestLan lan;
    sim::CheckerConfig c = checkerAt(2, '2');
    c.faults.answerDelayMs = 30;
    lan.addChecker(c);
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan, 200));
    bool sampled = false;
    bool refreshDisabled = false, listDisabled = false, othersEnabled = false;
    QTimer::singleShot(20, &form, [&] {
        sampled = true;
        refreshDisabled = !bPobierzIP(form)->isEnabled();
        listDisabled = !lvIP(form)->isEnabled();
        othersEnabled = bZmienIP(form)->isEnabled() && Button2(form)->isEnabled() &&
                        bUstaw(form)->isEnabled() && bUstawWsz(form)->isEnabled();
    });
    form.show();
    QTRY_VERIFY(sampled);
    QVERIFY(refreshDisabled);
    QVERIFY(listDisabled);
    QVERIFY(othersEnabled);
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 1);
    QTRY_COMPARE(lvIP(form)->topLevelItem(0)->text(2), QStringLiteral("KTM (tryb 2-liniowy)"));
    QTRY_COMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

void TstMainWindow::activationFromOwnWindowRefreshes()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    QCOMPARE(shop.echoRequests(), 1);
    QDialog dialog(shop.form.get());
    QVERIFY(showActive(dialog));
    dialog.close();
    QTRY_COMPARE(shop.echoRequests(), 2);
}

void TstMainWindow::dialogSetupSuppressesRefresh()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    QDialog dialog(shop.form.get());
    QVERIFY(showActive(dialog));
    shop.form->DialogSetup = true;
    dialog.hide();
    QTRY_VERIFY(shop.form->isActiveWindow());
    QCoreApplication::processEvents();
    shop.form->DialogSetup = false;
    QTest::qWait(50);
    QCOMPARE(shop.echoRequests(), 1);
}

void TstMainWindow::informationBoxRefreshesTaskModalDoesNot()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    BoxCloser warning;
    warning.arm();
    shop.form->reporter().showSocketWarning(QStringLiteral("line one\rline two"));
    QVERIFY(warning.seen);
    QCOMPARE(warning.caption, QStringLiteral("UWAGA"));
    QCOMPARE(warning.text, QStringLiteral("line one\nline two"));
    QTRY_VERIFY(shop.form->isActiveWindow());
    QTest::qWait(50);
    QCOMPARE(shop.echoRequests(), 1);

    BoxCloser info;
    info.arm();
    shop.form->reporter().showMessage(QStringLiteral("Brak odpowiedzi ze sprawdzarki."));
    QVERIFY(info.seen);
    QCOMPARE(info.text, QStringLiteral("Brak odpowiedzi ze sprawdzarki."));
    QTRY_COMPARE(shop.echoRequests(), 2);
}

void TstMainWindow::refreshButton()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    shop.lan.addChecker(checkerAt(5));
    QTest::mouseClick(bPobierzIP(*shop.form), Qt::LeftButton);
    QTRY_COMPARE(lvIP(*shop.form)->topLevelItemCount(), 2);
    QCOMPARE(lvIP(*shop.form)->topLevelItem(0)->text(0), QStringLiteral("127.0.0.5"));
}

void TstMainWindow::comingBackFromAnotherApplicationKeepsTheList()
{
    OneCheckerShown shop;
    QVERIFY(shop.ready);
    // Another application took the focus (no window of ours had it), then gave it back.
    shop.form->onFocusWindowChanged(nullptr);
    shop.form->onFocusWindowChanged(shop.form->windowHandle());
    QTest::qWait(30);
    QCOMPARE(shop.echoRequests(), 1);
}

void TstMainWindow::boxOfTheRefreshItselfLetsItFinish()
{
    // A module with a login password refuses the tool: the refresh says so
    // once, and once the box is closed the same refresh goes on to list the shop.
    TestLan lan;
    sim::CheckerConfig locked = checkerAt(3);
    locked.password = "secret";
    lan.addChecker(locked);
    lan.addChecker(checkerAt(2));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    BoxCloser box;
    box.keepGoing = true;
    box.arm();
    form.show();
    QTRY_VERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Brak dostępu - prawdopodobnie złe hasło."));
    QTRY_COMPARE(lvIP(form)->topLevelItemCount(), 2);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled());
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(0), QStringLiteral("127.0.0.3"));
    QCOMPARE(lvIP(form)->topLevelItem(0)->data(0, CheckerList::kStateIconRole).toInt(), 2);
    QCOMPARE(lvIP(form)->topLevelItem(0)->text(CheckerList::StateColumn), QStringLiteral("chroniona hasłem"));
    // The open checker beside it is read whole.
    QCOMPARE(lvIP(form)->topLevelItem(1)->text(CheckerList::TypeColumn), QStringLiteral("KR/KS/KT"));
    QCOMPARE(lvIP(form)->topLevelItem(1)->text(0), QStringLiteral("127.0.0.2"));
    QCOMPARE(echoRequests(lan, locked.mac), 1);
    QCOMPARE(box.closed, 1);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(form.isActiveWindow());
}

void TstMainWindow::refreshPressedDuringTypePhaseListsEachCheckerOnce()
{
    TestLan lan;
    for (int octet : {2, 3, 4})
        lan.addChecker(checkerAt(octet, '2'));
    QVERIFY(lan.start());
    TForm1 form(fastSettings(lan));
    bool pressed = false;
    // The refresh button is enabled again once the address phases are over.
    connect(&lan, &sim::SimulatedLan::logged, &form, [&](const sim::LogEntry& entry) {
        if (pressed || entry.channel != sim::LogEntry::Channel::Checker ||
            entry.direction != sim::LogEntry::Direction::Received)
            return;
        pressed = true;
        QTimer::singleShot(0, &form, [&form] {
            QVERIFY(bPobierzIP(form)->isEnabled());
            QTest::mouseClick(bPobierzIP(form), Qt::LeftButton);
        });
    });
    form.show();
    QTRY_VERIFY(pressed);
    QTRY_COMPARE(echoRequests(lan, checkerAt(2).mac), 2);
    QTRY_VERIFY(lvIP(form)->isEnabled() && bPobierzIP(form)->isEnabled() && lvIP(form)->topLevelItem(2) &&
                lvIP(form)->topLevelItem(2)->text(2) != QStringLiteral("    "));
    QCOMPARE(lvIP(form)->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(lvIP(form)->topLevelItem(row)->text(0), form.engine().Devices[row + 1].IP);
        QCOMPARE(lvIP(form)->topLevelItem(row)->text(2), QStringLiteral("KTM (tryb 2-liniowy)"));
    }
    QCOMPARE(lvIP(form)->currentItem(), lvIP(form)->topLevelItem(0));
}

// Where the window is told to keep them (the program gives it the user's
// settings; here a file of the test's own), its size and place outlive it.
void TstMainWindow::keepsItsSizeAndPlaceBetweenRuns()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("checkerconf.conf"));
    TestLan lan;
    QVERIFY(lan.start());
    QRect placed;
    {
        TForm1 form(fastSettings(lan, 40));
        QVERIFY(!form.rememberPlacementIn(std::make_unique<QSettings>(file, QSettings::IniFormat)));
        form.show();
        QTRY_VERIFY(form.isActiveWindow() && bPobierzIP(form)->isEnabled());
        form.resize(form.size() + QSize(120, 80));
        form.move(40, 30);
        QTRY_COMPARE(form.pos(), QPoint(40, 30));
        placed = form.geometry();
        form.close();
        // The program's end that closing asks for finds no main loop here.
        QCoreApplication::processEvents();
    }
    TForm1 again(fastSettings(lan, 40));
    QVERIFY(again.rememberPlacementIn(std::make_unique<QSettings>(file, QSettings::IniFormat)));
    again.show();
    QTRY_COMPARE(again.geometry(), placed);
}

void TstMainWindow::socketFailureEndsTheProgram()
{
    HeldPort holder;
    QVERIFY(holder.port() != 0);
    TestLan lan;
    QVERIFY(lan.start());
    EngineSettings settings = fastSettings(lan, 40);
    settings.localCommandPort = holder.port();
    TForm1 form(settings);
    BoxCloser warning;
    warning.arm();
    form.show();
    QTRY_VERIFY(warning.seen);
    QCOMPARE(warning.caption, QStringLiteral("UWAGA"));
    QVERIFY(warning.text.startsWith(
        QStringLiteral("Błąd przy wysyłaniu ramki UDP - program zostanie zakończony.\n"
                       "Numer błędu: 10048\n")));
    // The main loop is told to end: an event loop returns at once (-1 when the
    // request came before it started), not by the guard.
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE_NE(loop.exec(), 1);
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
