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

class TstPasswordDialog : public QObject {
    Q_OBJECT
private slots:
    void fieldHidesWhatIsTyped();
    void okKeepsOnlyAUsablePassword_data();
    void okKeepsOnlyAUsablePassword();
    void cancelKeepsNothing();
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
    QTest::addColumn<bool>("accepted");

    QTest::newRow("eight characters") << "tajne123" << true;
    QTest::newRow("empty: modules without a password only") << "" << true;
    QTest::newRow("a slash") << "ab/cd" << false;
    QTest::newRow("a letter outside the modules' set") << "zażółć" << false;
}

void TstPasswordDialog::okKeepsOnlyAUsablePassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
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
    QCOMPARE(dialog.ask(), accepted);
    if (accepted)
        QCOMPARE(dialog.password(), typed);
}

void TstPasswordDialog::cancelKeepsNothing()
{
    PasswordDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(dialog.passwordField(), QStringLiteral("tajne"));
        QTest::keyClick(dialog.passwordField(), Qt::Key_Escape);
    });
    QVERIFY(!dialog.ask());
    // Opened again, the field does not show what was typed before.
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    dialog.ask();
    QCOMPARE(dialog.password(), QString());
}

QTEST_MAIN(TstPasswordDialog)
#include "tst_passworddialog.moc"
