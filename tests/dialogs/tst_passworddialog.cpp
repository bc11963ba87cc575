// The dialog that takes the run's module password: what a screen reader hears
// of it, that it shows dots, and that OK keeps only a password a module can use.
#include "dialogs/PasswordDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(PasswordDialog::Choice)

class TstPasswordDialog : public QObject {
    Q_OBJECT
private slots:
    void fieldHidesWhatIsTyped();
    void okKeepsOnlyAUsablePassword_data();
    void okKeepsOnlyAUsablePassword();
    void cancelKeepsNothing();
    void saysWhatIsHeldAndForgets();
};

void TstPasswordDialog::fieldHidesWhatIsTyped()
{
    PasswordDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Hasło modułów"));
    QCOMPARE(dialog.passwordField()->echoMode(), QLineEdit::Password);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog.passwordField());
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Hasło modułów"));
    QVERIFY(field->state().passwordEdit);
    QTest::keyClicks(dialog.passwordField(), QStringLiteral("tajne"));
    // What a screen reader reads of the field is not the password.
    QVERIFY(!field->text(QAccessible::Value).contains(QStringLiteral("tajne")));
}

void TstPasswordDialog::okKeepsOnlyAUsablePassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<PasswordDialog::Choice>("choice");

    QTest::newRow("eight characters") << "tajne123" << PasswordDialog::Choice::Added;
    QTest::newRow("empty: nothing added") << "" << PasswordDialog::Choice::Cancelled;
    QTest::newRow("a slash") << "ab/cd" << PasswordDialog::Choice::Cancelled;
    QTest::newRow("a letter outside the modules' set") << "zażółć" << PasswordDialog::Choice::Cancelled;
}

void TstPasswordDialog::okKeepsOnlyAUsablePassword()
{
    QFETCH(QString, typed);
    QFETCH(PasswordDialog::Choice, choice);
    PasswordDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.passwordField()->insert(typed);
        QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
        // A refused password keeps the dialog open with the reason shown.
        if (dialog.isVisible()) {
            QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("refusal"))->isVisible());
            dialog.reject();
        }
    });
    QCOMPARE(dialog.ask(1), choice);
    if (choice == PasswordDialog::Choice::Added)
        QCOMPARE(dialog.password(), typed);
}

void TstPasswordDialog::cancelKeepsNothing()
{
    PasswordDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(dialog.passwordField(), QStringLiteral("tajne"));
        QTest::keyClick(dialog.passwordField(), Qt::Key_Escape);
    });
    QCOMPARE(dialog.ask(0), PasswordDialog::Choice::Cancelled);
    // Opened again, the field does not show what was typed before.
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    dialog.ask(0);
    QCOMPARE(dialog.password(), QString());
}

// It says how many passwords the run holds, and offers to forget them only
// when there is something to forget.
void TstPasswordDialog::saysWhatIsHeldAndForgets()
{
    PasswordDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(!dialog.forgetButton()->isVisible());
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("held"))->text().contains(QStringLiteral("nie ma")));
        dialog.reject();
    });
    dialog.ask(0);
    QTimer::singleShot(0, &dialog, [&] {
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("held"))->text(),
                 QStringLiteral("Haseł w pamięci tego uruchomienia programu: 2."));
        QVERIFY(dialog.forgetButton()->isVisible());
        dialog.forgetButton()->click();
    });
    QCOMPARE(dialog.ask(2), PasswordDialog::Choice::Forgotten);
}

QTEST_MAIN(TstPasswordDialog)
#include "tst_passworddialog.moc"
