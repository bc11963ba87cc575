/*
 * Exercises a four-field IPv4 address control inside a small dialog, through its property setters
 * and getters, simulated keys, mouse clicks, the clipboard, input method text, drawing and
 * accessibility. Qt Test runs init() before and cleanup() after every data row, so each row starts
 * with a new dialog and an empty control. Key input is written as script text: keys() turns it
 * into events, replay() sends them one by one to the focused widget, and the test then compares
 * the address, the focused widget's name, its selection and the number of beeps. Tests that depend
 * on focus have to call showWithFocusOn() first, and a FieldSpies object has to be built after the
 * setup whose signals should not count.
 */
#include "controls/AddressEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The smallest window that shows how the control meets its dialog: the control
// first in the tab order, then an "OK" default button and a "Cancel" button.
class AddressDialog : public QDialog {
public:
    // Children are created in the order control, OK, Cancel, and Qt derives the tab order from
    // that. The key scripts depend on it: Tab from Cancel wraps round to field 1, and Tab from
    // field 4 reaches OK.
    AddressDialog()
    {
        edit = new TRIPEdit(this);
        edit->move(10, 10);
        ok = addButton(QStringLiteral("OK"), QStringLiteral("ok"), 10);
        cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"), 80);
        // Makes Return pressed in an octet field click this button, which the Enter row needs in
        // order to see the dialog accepted.
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        resize(150, 74);
    }

    // Focus only arrives in an active window, so this waits until QApplication itself names the
    // dialog as active before it sets the focus, then waits for the focus too. Each wait can time
    // out and give false, which is why callers wrap the call in QVERIFY.
    bool showWithFocusOn(QWidget* widget)
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowActive(this) ||
            !QTest::qWaitFor([this] { return QApplication::activeWindow() == this; }))
            return false;
        widget->setFocus();
        return QTest::qWaitFor([widget] { return widget->hasFocus(); });
    }

    // The dialog owns these as child widgets, so the pointers are valid exactly as long as the
    // dialog is.
    TRIPEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;

private:
    // The object name is what focusName() later reports, so the expected focus in the data rows
    // has to match it.
    QPushButton* addButton(const QString& text, const QString& name, int left)
    {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setGeometry(left, 40, 60, 24);
        return button;
    }
};

// A key that types a given text, as a keyboard layout makes it: AltGr+A types
// "ą" on a Polish keyboard, which no Latin-1 test key can spell.
class KeyWithText : public QTestEvent {
public:
    KeyWithText(QKeyCombination key, QString text) : m_key(key), m_text(std::move(text)) {}
    void simulate(QWidget* w) override
    {
        // Passes the text separately from the key code, where addKeyClick() would derive it from
        // the key. Click stands for a press and a release.
        QTest::sendKeyEvent(QTest::Click, w, m_key.key(), m_text, m_key.keyboardModifiers());
    }
    // Copying a QTestEventList clones its events, and the typing rows store such lists by value in
    // a data column.
    QTestEvent* clone() const override { return new KeyWithText(*this); }

private:
    QKeyCombination m_key;
    QString m_text;
};

// Keys written as text: plain characters are typed, "{Name}" is a key as
// QKeySequence spells it ("{Tab}", "{Ctrl+V}", "{Shift+Ins}"), and
// "{Name|text}" a key that types the text after the bar; "AltGr+" stands for
// the group switch that X11 may report for AltGr.
QTestEventList keys(const QString& script)
{
    // Scripts have to be well formed: a "{" needs its "}", and the name between them has to be one
    // QKeySequence can parse. Only the first key combination of the parsed sequence is used.
    QTestEventList events;
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script[i] != u'{') {
            // Plain characters have to be Latin-1. Anything else, such as "ą", goes through the
            // "{Name|text}" form.
            events.addKeyClick(script[i].toLatin1());
            continue;
        }
        const qsizetype end = script.indexOf(u'}', i);
        QString name = script.mid(i + 1, end - i - 1);
        // Leaves i on the closing brace, and the loop's ++i steps past it. In "{Tab}192" the brace
        // is at 4, so the next character read is the "1" at 5.
        i = end;
        const qsizetype bar = name.indexOf(u'|');
        if (bar < 0) {
            const QKeyCombination key = QKeySequence(name)[0];
            events.addKeyClick(key.key(), key.keyboardModifiers());
            continue;
        }
        const QString text = name.mid(bar + 1);
        name.truncate(bar);
        Qt::KeyboardModifiers extra;
        // This prefix is taken off before parsing and turned into a modifier by hand; 6 is its
        // length. "{AltGr+E|ę}" becomes the E key with GroupSwitchModifier and the text "ę".
        if (name.startsWith(QStringLiteral("AltGr+"))) {
            extra = Qt::GroupSwitchModifier;
            name.remove(0, 6);
        }
        const QKeyCombination key = QKeySequence(name)[0];
        // The list takes ownership of the event and deletes it.
        events.append(new KeyWithText(QKeyCombination(key.keyboardModifiers() | extra, key.key()), text));
    }
    return events;
}

// Each key goes to whichever widget has the focus when it is pressed, as a
// user's would; the control moves the focus between its fields.
void replay(const QTestEventList& events)
{
    // QTestEventList::simulate() would send the whole list to one widget, so the loop looks up the
    // focus again before each event. Some widget has to hold the focus throughout.
    for (QTestEvent* event : events)
        event->simulate(QApplication::focusWidget());
}

// Gives "ok", "cancel" or "inRIP1" to "inRIP4". An empty name means that no widget has the focus,
// or one without an object name.
QString focusName()
{
    const QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName() : QString();
}

// Empty both for a field with only a caret and for a button, so the tests compare it together with
// focusName().
QString focusSelection()
{
    const auto* edit = qobject_cast<const QLineEdit*>(QApplication::focusWidget());
    return edit ? edit->selectedText() : QString();
}

// Keeps the four texts apart, which the joined IPString() cannot do when a field itself holds a
// dot. field() counts from 1.
QStringList fieldTexts(const TRIPEdit& edit)
{
    QStringList texts;
    for (int n = 1; n <= 4; ++n)
        texts << edit.field(n)->text();
    return texts;
}

// Writes straight into the line edits, past the control's own setters and their cut to 255, so a
// field can be given "300" or "1.5". The list needs four entries.
void setFieldTexts(TRIPEdit& edit, const QStringList& texts)
{
    for (int n = 1; n <= 4; ++n)
        edit.field(n)->setText(texts[n - 1]);
}

// Counts one signal over all four fields.
class FieldSpies {
public:
    // A template, so that the same class can watch QLineEdit::textChanged as well as
    // TIPMaskEdit::beeped. Counting starts at construction; earlier signals are not seen.
    template <typename Signal> FieldSpies(const TRIPEdit& edit, Signal signal)
    {
        for (int n = 1; n <= 4; ++n)
            m_spies.emplace_back(std::make_unique<QSignalSpy>(edit.field(n), signal));
    }
    // One sum over the fields: it shows that something was signalled, not by which field.
    qsizetype count() const
    {
        qsizetype total = 0;
        for (const auto& spy : m_spies)
            total += spy->count();
        return total;
    }

private:
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers to
    // the spies.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// The routes by which a user can paste. Each paste case runs once per route and has to end the
// same way.
enum class PasteBy { ShiftInsert, CtrlV, ContextMenu };
// Edit calls QLineEdit::insert(); InputMethod commits the text through a QInputMethodEvent.
// Neither sends a key press.
enum class InsertBy { Edit, InputMethod };

} // namespace

// Lets the enums travel as test data columns. The macro has to stand outside any namespace, hence
// its place after the closing brace.
Q_DECLARE_METATYPE(PasteBy)
Q_DECLARE_METATYPE(InsertBy)

class TestAddressEdit : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void numberReading_data();
    void numberReading();

    void newControl();

    void writeIPString_data();
    void writeIPString();
    void writeIPAddress_data();
    void writeIPAddress();
    void readFields_data();
    void readFields();
    void octetProperty_data();
    void octetProperty();
    void equalTextsWriteNothing();

    void writeWhileShownMovesFocus_data();
    void writeWhileShownMovesFocus();
    void writeWithoutFocusableFieldsMovesNothing_data();
    void writeWithoutFocusableFieldsMovesNothing();

    void typing_data();
    void typing();
    void enterAndEscapeReachTheDialog_data();
    void enterAndEscapeReachTheDialog();
    void shortcutsPassTheFields_data();
    void shortcutsPassTheFields();
    void fieldHoldsThreeCharactersAtMost_data();
    void fieldHoldsThreeCharactersAtMost();
    void mouseClickKeepsCaret();
    void addressTypedAfterAClickIntoZero();
    void paste_data();
    void paste();

    void drawing_data();
    void drawing();

    void accessibleNames();

private:
    // m_edit points into m_dialog and is deleted with it, so it may only be used between init()
    // and cleanup().
    AddressDialog* m_dialog = nullptr;
    TRIPEdit* m_edit = nullptr;
};

// The dialog is built but not shown. Tests of plain reads and writes run on it hidden, so no focus
// moves get in their way.
void TestAddressEdit::init()
{
    m_dialog = new AddressDialog;
    m_edit = m_dialog->edit;
}

// Deleting the dialog takes the control and its fields along. The clipboard is shared by the whole
// process and outlives the dialog, so it is emptied here for the next row.
void TestAddressEdit::cleanup()
{
    delete m_dialog;
    m_dialog = nullptr;
    QGuiApplication::clipboard()->clear();
}

// ---------------------------------------------------------------------------
// The integer reading behind every octet, and the 255 rule on top of it.

void TestAddressEdit::numberReading_data()
{
    // Each text has two expected answers: what readInteger() makes of it, and whether IsValidSec()
    // accepts it. The second refuses only numbers above 255, so a text that is no number at all
    // still counts as valid.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("zero") << "0" << true << 0 << true;
    QTest::newRow("255") << "255" << true << 255 << true;
    QTest::newRow("256") << "256" << true << 256 << false;
    QTest::newRow("leading zero is decimal") << "010" << true << 10 << true;
    QTest::newRow("leading blanks") << "  7" << true << 7 << true;
    QTest::newRow("plus") << "+12" << true << 12 << true;
    // The 255 rule has no lower bound, so negative numbers pass it.
    QTest::newRow("minus") << "-1" << true << -1 << true;
    QTest::newRow("dollar hex") << "$FF" << true << 255 << true;
    QTest::newRow("dollar hex above 255") << "$100" << true << 256 << false;
    QTest::newRow("0x hex") << "0x1f" << true << 31 << true;
    QTest::newRow("0X hex") << "0X1F" << true << 31 << true;
    QTest::newRow("negative hex") << "-$10" << true << -16 << true;
    // The hex digits fill the 32 bits of an int, which then reads as -1. That is below 255, so the
    // text is valid.
    QTest::newRow("hex fills 32 bits") << "$FFFFFFFF" << true << -1 << true;
    QTest::newRow("largest") << "2147483647" << true << 2147483647 << false;
    // Written as a subtraction because 2147483648 does not fit an int literal and so cannot simply
    // be negated.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1) << true;
    // One above the largest int is not wrapped but gives no number, and is therefore valid, unlike
    // the largest int two rows up.
    QTest::newRow("overflow") << "2147483648" << false << 0 << true;
    QTest::newRow("empty") << "" << false << 0 << true;
    QTest::newRow("blank only") << " " << false << 0 << true;
    QTest::newRow("sign only") << "-" << false << 0 << true;
    QTest::newRow("dollar only") << "$" << false << 0 << true;
    QTest::newRow("0x only") << "0x" << false << 0 << true;
    QTest::newRow("dot") << "1.5" << false << 0 << true;
    // Blanks are accepted before the number but not after it.
    QTest::newRow("trailing blank") << "7 " << false << 0 << true;
    QTest::newRow("tab is no blank") << "\t7" << false << 0 << true;
    QTest::newRow("decimal with hex digit") << "1a" << false << 0 << true;
    QTest::newRow("letters") << "abc" << false << 0 << true;
}

void TestAddressEdit::numberReading()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    QFETCH(bool, valid);

    const std::optional<int> number = controls::readInteger(text);
    QCOMPARE(number.has_value(), isNumber);
    // For texts that are no number the value column holds only a filler 0, so it is not compared.
    if (isNumber)
        QCOMPARE(*number, value);
    QCOMPARE(TRIPEdit::IsValidSec(text), valid);
}

// ---------------------------------------------------------------------------
// Construction.

void TestAddressEdit::newControl()
{
    QCOMPARE(m_edit->IPString(), QStringLiteral("0.0.0.0"));
    // The fallback 1 makes the check fail if the control gives no value, rather than passing for
    // 0.
    QCOMPARE(m_edit->IPAddress().value_or(1), 0u);
    QCOMPARE(m_edit->size(), QSize(120, 20));
    // The control itself takes no focus; Tab goes straight to its fields.
    QCOMPARE(m_edit->focusPolicy(), Qt::NoFocus);

    // Another size moves the panel's edge only.
    m_edit->resize(129, 25);
    // Fields stand 30 pixels apart whatever the control's size: field 2 starts at 3 + 30 = 33.
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(m_edit->field(n)->objectName(), QStringLiteral("inRIP%1").arg(n));
        QCOMPARE(m_edit->field(n)->geometry(), QRect(3 + 30 * (n - 1), 3, 25, 16));
    }
    QList<QPoint> dots;
    for (const QLabel* label : m_edit->findChildren<QLabel*>()) {
        QCOMPARE(label->text(), QStringLiteral("."));
        dots << label->pos();
    }
    // Sorted by position, so the check does not depend on the order in which the labels were
    // created.
    std::sort(dots.begin(), dots.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    QCOMPARE(dots, (QList<QPoint>{{25, 3}, {55, 3}, {85, 3}}));
}

// ---------------------------------------------------------------------------
// Property writes and reads.

void TestAddressEdit::writeIPString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    const auto row = [](const char* text, const char* shown) {
        // The text doubles as the row's name, and the empty text needs a name of its own.
        QTest::newRow(*text ? text : "empty") << text << shown;
    };
    row("192.168.1.10", "192.168.1.10");
    row("10.1", "10.0.0.1");     // the last part fills the last three octets
    row("10.1.2", "10.1.0.2");   // and here the last two
    row("010.1.1.1", "8.1.1.1"); // a leading 0 makes a part octal
    row("1.2.3.300", "255.255.255.255");
    row("1.2.3.4.5", "255.255.255.255");
    row("abc", "255.255.255.255");
    row("", "255.255.255.255");
}

void TestAddressEdit::writeIPString()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    m_edit->setIPString(text);
    QCOMPARE(m_edit->IPString(), shown);
}

void TestAddressEdit::writeIPAddress_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("shown");

    // The lowest byte is the first octet: C0 is 192, A8 is 168, 01 is 1 and 0A is 10.
    QTest::newRow("first octet lowest") << 0x0A01A8C0u << "192.168.1.10";
    QTest::newRow("zero clears") << 0u << "0.0.0.0";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "255.255.255.255";
}

void TestAddressEdit::writeIPAddress()
{
    QFETCH(quint32, value);
    QFETCH(QString, shown);

    // Starts from a non-zero address, so that the row writing 0 has something to clear.
    m_edit->setIPString(QStringLiteral("1.2.3.4"));
    m_edit->setIPAddress(value);
    QCOMPARE(m_edit->IPString(), shown);
    // Reads pack the octets the way writes unpack them.
    QCOMPARE(m_edit->IPAddress().value_or(~value), value);
}

void TestAddressEdit::readFields_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<quint32>("value");

    QTest::newRow("address") << QStringList{"192", "168", "1", "10"} << true << 0x0A01A8C0u;
    // Only the low eight bits of each number are packed: 300 is 0x12C and gives 2C, -1 gives FF,
    // $10 gives 10 and 0x1 gives 01. With the first octet lowest, that makes 0x0110FF2C.
    QTest::newRow("low eight bits") << QStringList{"300", "-1", "$10", "0x1"} << true << 0x0110FF2Cu;
    // A field reads "010" as decimal 10, or 0A, while setIPString() takes the same part as octal
    // 8.
    QTest::newRow("blanks, sign, leading zero") << QStringList{" 7", "+8", "010", "0"} << true << 0x000A0807u;
    // One field that is no number leaves the whole address without a value.
    QTest::newRow("dot in a field") << QStringList{"1.5", "0", "0", "0"} << false << 0u;
    QTest::newRow("empty field") << QStringList{"192", "", "1", "10"} << false << 0u;
    QTest::newRow("trailing blank") << QStringList{"1", "2", "3", "4 "} << false << 0u;
}

void TestAddressEdit::readFields()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, isNumber);
    QFETCH(quint32, value);

    setFieldTexts(*m_edit, texts);
    // The text form joins the fields as they stand, even where the numeric form has no value.
    QCOMPARE(m_edit->IPString(), texts.join(u'.'));
    const std::optional<quint32> address = m_edit->IPAddress();
    QCOMPARE(address.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*address, value);
    // Reading has to leave the fields untouched, odd spellings included.
    QCOMPARE(fieldTexts(*m_edit), texts);
}

void TestAddressEdit::octetProperty_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");

    // Writes above 255 are cut to 255, but there is no lower limit.
    QTest::newRow("above 255") << 300 << "255";
    QTest::newRow("256") << 256 << "255";
    QTest::newRow("255") << 255 << "255";
    QTest::newRow("minus one") << -1 << "-1";
    // Five characters are shown, so a write through the property is not held to the three
    // characters that limit inserted text.
    QTest::newRow("longer than the field") << -1000 << "-1000";
}

void TestAddressEdit::octetProperty()
{
    QFETCH(int, value);
    QFETCH(QString, shown);

    m_edit->setIP3Sec(value);
    QCOMPARE(m_edit->field(3)->text(), shown);
    QCOMPARE(m_edit->IP3Sec().value_or(0), shown.toInt());
    QCOMPARE(m_edit->IPString(), QStringLiteral("0.0.%1.0").arg(shown));

    // No range check on reading, and no value for a field that is not a number.
    m_edit->field(2)->setText(QStringLiteral("300"));
    // Reads 300 as it stands; the cut to 255 belongs to the setter.
    QCOMPARE(m_edit->IP2Sec().value_or(0), 300);
    m_edit->field(2)->clear();
    QVERIFY(!m_edit->IP2Sec());
}

void TestAddressEdit::equalTextsWriteNothing()
{
    m_edit->setIPString(QStringLiteral("192.168.1.100"));
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->ok));
    // setText() moves the caret to the end even when the text is the same, and emits no
    // textChanged then. The caret at 1 therefore reveals a needless write that the spies would
    // miss.
    m_edit->field(1)->setCursorPosition(1);
    const FieldSpies writes(*m_edit, &QLineEdit::textChanged);

    m_edit->setIPString(QStringLiteral("192.168.1.100"));
    // The same address as a number: C0, A8, 01 and 64 from the lowest byte up are 192, 168, 1 and
    // 100.
    m_edit->setIPAddress(0x6401A8C0u);
    m_edit->setIP1Sec(192);

    QCOMPARE(writes.count(), 0);
    // A reaction to field 1's "192" would have taken the focus from the button.
    QCOMPARE(focusName(), QStringLiteral("ok"));
    QCOMPARE(m_edit->field(1)->cursorPosition(), 1);

    // The same number in another spelling is a different text.
    m_edit->field(2)->setText(QStringLiteral("010"));
    m_edit->setIP2Sec(10);
    QCOMPARE(m_edit->field(2)->text(), QStringLiteral("10"));
    m_edit->field(3)->setText(QStringLiteral("001"));
    m_edit->setIPAddress(0x6401A8C0u);
    QCOMPARE(m_edit->field(3)->text(), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------
// Focus moves caused by writes.

void TestAddressEdit::writeWhileShownMovesFocus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");

    const auto row = [](const char* text, const char* focus, const char* selected) {
        QTest::newRow(text) << text << focus << selected;
    };
    // Fields 1, 2 and 4 get three characters; the last move goes from 4 to 1.
    row("192.168.1.100", "inRIP1", "192");
    // Field 3 is entered with "0" selected; writing "1" then drops the selection.
    row("192.168.1.10", "inRIP3", "");
    // No field gets three characters, so the focus stays on the button, which has no selection to
    // report.
    row("10.1.1.1", "ok", "");
}

void TestAddressEdit::writeWhileShownMovesFocus()
{
    QFETCH(QString, text);
    QFETCH(QString, focus);
    QFETCH(QString, selected);

    // The focus starts outside the control, so any move seen afterwards was caused by the write.
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->ok));

    m_edit->setIPString(text);
    QCOMPARE(focusName(), focus);
    QCOMPARE(focusSelection(), selected);
    QCOMPARE(m_edit->IPString(), text);
}

void TestAddressEdit::writeWithoutFocusableFieldsMovesNothing_data()
{
    QTest::addColumn<bool>("hideDialog");

    QTest::newRow("dialog hidden") << true;
    QTest::newRow("control disabled") << false;
}

void TestAddressEdit::writeWithoutFocusableFieldsMovesNothing()
{
    QFETCH(bool, hideDialog);

    // The dialog is shown and focused before it is hidden or the control disabled, so that it has
    // a remembered focus child for the last check.
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->ok));
    if (hideDialog)
        m_dialog->hide();
    else
        m_edit->setEnabled(false);

    m_edit->setIPString(QStringLiteral("192.168.1.100"));
    QCOMPARE(m_edit->IPString(), QStringLiteral("192.168.1.100"));
    // The write must not bring up a modal window, such as a message box, either.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The window's focus child is what gets the focus when the dialog shows again.
    QCOMPARE(m_dialog->focusWidget(), m_dialog->ok);
}

// ---------------------------------------------------------------------------
// Typing. Every row starts with the focus on "Cancel", so "{Tab}" enters field 1.

void TestAddressEdit::typing_data()
{
    // The selected column is empty both for a bare caret and when a button has the focus. The
    // beeps are summed over the four fields.
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("beeps");

    const auto row = [](const char* name, const char* typed, const char* address, const char* focus,
                        const char* selected, int beeps) {
        QTest::newRow(name) << keys(typed) << address << focus << selected << beeps;
    };
    row("Tab selects the whole field", "{Tab}", "0.0.0.0", "inRIP1", "0", 0);
    row("three digits move on", "{Tab}192", "192.0.0.0", "inRIP2", "0", 0);
    // "192" and "168" move on by themselves, "1" needs the Tab, and "100" completes field 4 and
    // goes round to field 1, which is entered with its text selected.
    row("whole address, field 4 wraps to 1", "{Tab}1921681{Tab}100", "192.168.1.100", "inRIP1", "192", 0);
    // Three characters above 255 do not move on. They are selected instead, so that the next digit
    // starts the octet afresh.
    row("above 255 stays selected", "{Tab}{Tab}300", "0.300.0.0", "inRIP2", "300", 0);
    row("above 255 left by Tab", "{Tab}{Tab}300{Tab}", "0.255.0.0", "inRIP3", "0", 0);
    // After the cut to 255 the focus ends in field 1 for Tab and Backtab alike, as it does after
    // three valid digits in field 4. Compare the row near the end, where Tab leaves a field 4
    // showing 0 for the OK button.
    row("field 4 over 255, Tab", "{Tab}{Tab}{Tab}{Tab}300{Tab}", "0.0.0.255", "inRIP1", "0", 0);
    row("field 4 over 255, Backtab", "{Tab}{Tab}{Tab}{Tab}300{Backtab}", "0.0.0.255", "inRIP1", "0", 0);
    row("a digit replaces the selected 300", "{Tab}{Tab}3004", "0.4.0.0", "inRIP2", "", 0);
    // End drops the selection, so the 5 would be a fourth character. It is ignored without a beep.
    row("no fourth character", "{Tab}{Tab}300{End}5", "0.300.0.0", "inRIP2", "", 0);
    // No field shows a leading zero: a digit replaces a lone zero, and a zero typed before digits goes.
    row("a digit replaces a lone zero", "{Tab}010", "10.0.0.0", "inRIP1", "", 0);
    // The caret is before the 5, so "05" would result; the zero is dropped and "5" remains.
    row("a zero typed before a digit", "{Tab}5{Home}0", "5.0.0.0", "inRIP1", "", 0);
    row("a zero behind a digit stays", "{Tab}5{End}0", "50.0.0.0", "inRIP1", "", 0);
    // The dot ends the octet being typed and goes on to the next field; where
    // three digits have just moved on by themselves it has nothing to do.
    row("address typed with its dots", "{Tab}192.168.77.60", "192.168.77.60", "inRIP4", "", 0);
    // "127" has already moved to field 2 when its dot arrives, and that dot is swallowed. The dots
    // after the single zeros do the moving, so "20" lands in field 4.
    row("zeros typed with dots", "{Tab}127.0.0.20", "127.0.0.20", "inRIP4", "", 0);
    row("one digit per octet", "{Tab}10.1.2.3", "10.1.2.3", "inRIP4", "", 0);
    row("dot moves on with the next field selected", "{Tab}1.", "1.0.0.0", "inRIP2", "0", 0);
    row("dot between two digits", "{Tab}1.5", "1.5.0.0", "inRIP2", "", 0);
    row("second dot does nothing", "{Tab}1..5", "1.5.0.0", "inRIP2", "", 0);
    // Nothing has been typed in this field yet and its whole text is selected, so the dot does not
    // move on. That is also what makes a dot harmless right after three digits.
    row("dot in a field entered by Tab", "{Tab}.", "0.0.0.0", "inRIP1", "0", 0);
    row("dot over part of the text", "{Tab}12{Shift+Left}.", "12.0.0.0", "inRIP1", "2", 0);
    // An empty field is not left by a dot, and no zero is filled in for it.
    row("dot in an emptied field", "{Tab}{Backspace}.", ".0.0.0", "inRIP1", "", 0);
    row("dot in field 4 does not wrap", "{Tab}1.2.3.4.", "1.2.3.4", "inRIP4", "", 0);
    row("three digits in field 4 still wrap", "{Tab}1.2.3.100", "1.2.3.100", "inRIP1", "1", 0);
    // Leaving by a dot applies the 255 rule just as leaving by Tab does.
    row("dot leaves 300 as 255", "{Tab}{Tab}300{End}.", "0.255.0.0", "inRIP3", "0", 0);
    // "192" moves on to field 2 with its "0" selected, so Backspace empties field 2, not field 1.
    // The gap stays in the address text.
    row("emptied field stays empty", "{Tab}192{Backspace}{Tab}1{Tab}10", "192..1.10", "inRIP4", "", 0);
    row("editing keys stay in the field", "{Tab}12{Home}{Del}{Left}{End}{Right}", "2.0.0.0", "inRIP1", "", 0);
    row("letter, space and minus beep", "{Tab}a -", "0.0.0.0", "inRIP1", "0", 3);
    row("Ctrl+X and Ctrl+C only beep", "{Tab}{Ctrl+X}{Ctrl+C}", "0.0.0.0", "inRIP1", "0", 2);
    // The pasted "123" comes from the clipboard text that typing() sets, and three characters move
    // on as typed ones do.
    row("Ctrl+V pastes", "{Tab}{Ctrl+V}", "123.0.0.0", "inRIP2", "0", 0);
    row("Ctrl+A selects the field", "{Tab}12{Ctrl+A}", "12.0.0.0", "inRIP1", "12", 0);
    // Alt with a key is a shortcut that no shortcut took: nothing is typed, digits included.
    row("Alt+letter beeps", "{Tab}{Alt+A}", "0.0.0.0", "inRIP1", "0", 1);
    row("Alt+digit types nothing", "{Tab}{Alt+5}{Alt+.}", "0.0.0.0", "inRIP1", "0", 2);
    // The shortcut check comes before the length limit: this key beeps, while a plain or AltGr
    // digit behind three characters is ignored silently.
    row("Alt+digit behind three characters", "{Tab}{Tab}300{End}{Alt+5}", "0.300.0.0", "inRIP2", "", 1);
    row("Meta+digit types nothing", "{Tab}{Meta+7}", "0.0.0.0", "inRIP1", "0", 1);
    // AltGr types what the layout gives it, and the filter judges that character.
    row("AltGr as Ctrl+Alt, Polish letter", "{Tab}{Ctrl+Alt+A|ą}{Ctrl+Alt+L|ł}", "0.0.0.0", "inRIP1", "0", 2);
    row("AltGr as group switch, Polish letter", "{Tab}{AltGr+E|ę}", "0.0.0.0", "inRIP1", "0", 1);
    row("AltGr sign", "{Tab}{Ctrl+Alt+Q|\\}{Ctrl+Alt+E|€}", "0.0.0.0", "inRIP1", "0", 2);
    row("AltGr digit is a digit", "{Tab}{Ctrl+Alt+5|5}", "5.0.0.0", "inRIP1", "", 0);
    row("AltGr digit behind three characters", "{Tab}{Tab}300{End}{Ctrl+Alt+5|5}", "0.300.0.0", "inRIP2", "",
        0);
    // The same modifiers as AltGr but no text on the key, so there is no character to judge and
    // the field beeps.
    row("Ctrl+Alt+letter without a character beeps", "{Tab}{Ctrl+Alt+A}", "0.0.0.0", "inRIP1", "0", 1);
    row("Tab leaves field 4 for OK", "{Tab}{Tab}{Tab}{Tab}{Tab}", "0.0.0.0", "ok", "", 0);
    row("Shift+Tab leaves field 1 backwards", "{Tab}{Backtab}", "0.0.0.0", "cancel", "", 0);
}

void TestAddressEdit::typing()
{
    QFETCH(QTestEventList, events);
    QFETCH(QString, address);
    QFETCH(QString, focus);
    QFETCH(QString, selected);
    QFETCH(int, beeps);

    // A paste that slipped past the key filter would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("123"));
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->cancel));
    // Created after the focus is set, so only beeps caused by the replayed keys are counted.
    const FieldSpies beeped(*m_edit, &TIPMaskEdit::beeped);

    replay(events);

    QCOMPARE(m_edit->IPString(), address);
    QCOMPARE(focusName(), focus);
    QCOMPARE(focusSelection(), selected);
    QCOMPARE(beeped.count(), beeps);
}

void TestAddressEdit::enterAndEscapeReachTheDialog_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("result");

    // Return reaches the default button and accepts the dialog; Escape rejects it.
    QTest::newRow("Enter") << "{Return}" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "{Esc}" << int(QDialog::Rejected);
}

void TestAddressEdit::enterAndEscapeReachTheDialog()
{
    QFETCH(QString, key);
    QFETCH(int, result);

    QVERIFY(m_dialog->showWithFocusOn(m_dialog->cancel));
    QString readOnClose;
    // Takes the address at the moment the dialog finishes, when code reacting to the close would
    // read it. It is compared again afterwards to show that closing changed nothing later.
    connect(m_dialog, &QDialog::finished, m_dialog, [&] { readOnClose = m_edit->IPString(); });
    const FieldSpies beeped(*m_edit, &TIPMaskEdit::beeped);

    replay(keys("{Tab}{Tab}300" + key));

    QCOMPARE(m_dialog->result(), result);
    // The 255 rule waits for the focus to leave the field, which closing does not do.
    QCOMPARE(readOnClose, QStringLiteral("0.300.0.0"));
    QCOMPARE(m_edit->IPString(), QStringLiteral("0.300.0.0"));
    QCOMPARE(beeped.count(), 0);
}

void TestAddressEdit::shortcutsPassTheFields_data()
{
    QTest::addColumn<QString>("shortcut");

    QTest::newRow("Alt+letter") << "Alt+S";
    QTest::newRow("Alt+digit") << "Alt+1";
    // Ctrl+Alt is also how AltGr can arrive, so this row checks that a registered shortcut still
    // wins over the field.
    QTest::newRow("Ctrl+Alt+letter") << "Ctrl+Alt+S";
    QTest::newRow("function key") << "F5";
}

// A shortcut of the window works while an octet field has the focus, and the
// field neither takes the key as a character nor beeps.
void TestAddressEdit::shortcutsPassTheFields()
{
    QFETCH(QString, shortcut);

    QShortcut action(QKeySequence(shortcut), m_dialog);
    QSignalSpy activated(&action, &QShortcut::activated);
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->cancel));
    replay(keys("{Tab}{Tab}1"));
    const FieldSpies beeped(*m_edit, &TIPMaskEdit::beeped);

    replay(keys("{" + shortcut + "}"));

    QCOMPARE(activated.count(), 1);
    QCOMPARE(m_edit->IPString(), QStringLiteral("0.1.0.0"));
    QCOMPARE(focusName(), QStringLiteral("inRIP2"));
    QCOMPARE(beeped.count(), 0);
}

void TestAddressEdit::fieldHoldsThreeCharactersAtMost_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<InsertBy>("by");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("after");

    // Adds each case twice, once per way of inserting, since both have to end in the same text.
    const auto both = [](const char* name, const char* before, const char* inserted, const char* after) {
        QTest::addRow("%s, edit", name) << before << InsertBy::Edit << inserted << after;
        QTest::addRow("%s, input method", name) << before << InsertBy::InputMethod << inserted << after;
    };
    both("fourth character", "300", "5", "300");
    // An insertion that is too long is refused as a whole, not cut to fit: the result is "30", not
    // "304".
    both("two behind two", "30", "45", "30");
    both("four into an empty field", "", "1234", "");
    // One character and two more make exactly three, which is still allowed.
    both("within the limit", "1", "23", "123");
}

// Text that reaches a field past the key filter and the paste check still
// finds the field's own limit.
void TestAddressEdit::fieldHoldsThreeCharactersAtMost()
{
    QFETCH(QString, before);
    QFETCH(InsertBy, by);
    QFETCH(QString, inserted);
    QFETCH(QString, after);

    TIPMaskEdit* field = m_edit->field(3);
    field->setText(before);
    // Moves the caret to the end without selecting, so the insertion goes behind the text instead
    // of replacing it.
    field->end(false);
    if (by == InsertBy::Edit) {
        field->insert(inserted);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(inserted);
        QApplication::sendEvent(field, &commit);
    }
    QCOMPARE(field->text(), after);
}

// A click into a field that shows "0" and the address typed from there: the
// zero gives way to the first digit.
void TestAddressEdit::addressTypedAfterAClickIntoZero()
{
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->ok));
    TIPMaskEdit* field = m_edit->field(1);
    // A click near the right edge puts the caret behind the zero with nothing selected, unlike
    // Tab, which selects the field. The first digit therefore cannot rely on replacing a
    // selection.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));
    QTRY_VERIFY(field->hasFocus());

    replay(keys("192.168.1.1"));

    QCOMPARE(m_edit->IPString(), QStringLiteral("192.168.1.1"));
}

void TestAddressEdit::mouseClickKeepsCaret()
{
    m_edit->setIPString(QStringLiteral("192.168.1.100"));
    QVERIFY(m_dialog->showWithFocusOn(m_dialog->ok));

    TIPMaskEdit* field = m_edit->field(2);
    // Same click position, now behind "168": the caret has to stay at 3, and the field must not
    // select its text as it does when entered by Tab.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 2, field->height() / 2));

    QTRY_VERIFY(field->hasFocus());
    QVERIFY(!field->hasSelectedText());
    QCOMPARE(field->cursorPosition(), 3);
}

// ---------------------------------------------------------------------------
// Paste. A whole address fills the control; anything else is checked by its
// first three characters only.

void TestAddressEdit::paste_data()
{
    // The before column is a key script replayed first, starting from Cancel; it chooses the field
    // and what is in it.
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("before");
    QTest::addColumn<PasteBy>("by");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("focus");

    const auto both = [](const char* name, const QString& clipboard, const QString& before,
                         const QString& address, const QString& focus) {
        QTest::addRow("%s, Shift+Insert", name)
            << clipboard << before << PasteBy::ShiftInsert << address << focus;
        QTest::addRow("%s, Ctrl+V", name) << clipboard << before << PasteBy::CtrlV << address << focus;
        QTest::addRow("%s, context menu", name)
            << clipboard << before << PasteBy::ContextMenu << address << focus;
    };
    // A whole address fills the four fields as a write of the address does,
    // moving on from each field it gives three characters.
    both("whole address", "192.168.1.10", "{Tab}", "192.168.1.10", "inRIP3");
    // The address is spread from field 1 on, whichever field receives the paste. No part has three
    // characters, so the focus stays where it was.
    both("whole address into field 3", "10.1.2.3", "{Tab}{Tab}{Tab}", "10.1.2.3", "inRIP3");
    // The digit typed before is replaced, not kept in front of the pasted first octet.
    both("whole address behind a digit", "1.2.3.4", "{Tab}9", "1.2.3.4", "inRIP1");
    both("whole address with blanks and line end", " 1.2.3.4\n", "{Tab}", "1.2.3.4", "inRIP1");
    // Unlike setIPString(), which reads such parts as octal, a paste takes "010" as 10.
    both("whole address, leading zeros are decimal", "010.001.002.003", "{Tab}", "10.1.2.3", "inRIP1");
    // Anything else goes through the check of its first three characters.
    both("three parts cut to three", "192.168.1", "{Tab}", "192.0.0.0", "inRIP2");
    // 300 keeps this from being a whole address, so only its first three characters, "192", are
    // used.
    both("part above 255 cut to three", "192.168.1.300", "{Tab}", "192.0.0.0", "inRIP2");
    // The first three characters are "1.2", which is no number, so nothing is pasted.
    both("five parts", "1.2.3.4.5", "{Tab}", "0.0.0.0", "inRIP1");
    both("three one-digit parts", "1.2.3", "{Tab}", "0.0.0.0", "inRIP1");
    both("above 255", "300", "{Tab}", "0.0.0.0", "inRIP1");
    // The paste check refuses negative numbers, although IsValidSec() accepts them.
    both("negative", "-5", "{Tab}", "0.0.0.0", "inRIP1");
    both("letters", "abc", "{Tab}", "0.0.0.0", "inRIP1");
    // A null text tells paste() to clear the clipboard instead of setting a text.
    both("no text", QString(), "{Tab}", "0.0.0.0", "inRIP1");
    both("short number", "7", "{Tab}", "7.0.0.0", "inRIP1");
    // Two characters remain after the zero is dropped, so the focus does not move on.
    both("leading zeros dropped", "012", "{Tab}", "12.0.0.0", "inRIP1");
    // Right drops the selection and leaves the caret by the zero, which still gives way to the
    // pasted number.
    both("into a lone zero", "7", "{Tab}{Right}", "7.0.0.0", "inRIP1");
    // The check does not look at the result: "99" behind "9" gives 999.
    both("behind a digit", "99", "{Tab}9", "999.0.0.0", "inRIP1");
    // Replacing "123" by "123" is no change, so the focus does not move on.
    both("same text", "123", "{Tab}123{Backtab}", "123.0.0.0", "inRIP1");
}

void TestAddressEdit::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, before);
    QFETCH(PasteBy, by);
    QFETCH(QString, address);
    QFETCH(QString, focus);

    QVERIFY(m_dialog->showWithFocusOn(m_dialog->cancel));
    replay(keys(before));
    if (clipboard.isNull())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setText(clipboard);
    // No beep is expected in any row, refused pastes included.
    const FieldSpies beeped(*m_edit, &TIPMaskEdit::beeped);

    if (by != PasteBy::ContextMenu) {
        replay(keys(by == PasteBy::CtrlV ? "{Ctrl+V}" : "{Shift+Ins}"));
    } else {
        QWidget* target = QApplication::focusWidget();
        // Sent as a keyboard request to the focused field, so no mouse press disturbs the caret or
        // selection that the script set up.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &request);
        // The menu has to open without blocking: sendEvent() returns while it is still up, and it
        // is then found as the active popup.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction*> actions = menu->actions();
        // Matches the start of the label only, since a shortcut hint may follow it. The label is
        // the English one, so this needs Qt's texts untranslated.
        const auto paste = std::find_if(actions.begin(), actions.end(),
                                        [](const QAction* a) { return a->text().startsWith("&Paste"); });
        QVERIFY(paste != actions.end());
        (*paste)->trigger();
        menu->close();
    }

    QCOMPARE(m_edit->IPString(), address);
    // Polled rather than read once, as the focus may settle only after the menu has closed.
    QTRY_COMPARE(focusName(), focus);
    QCOMPARE(beeped.count(), 0);
}

// ---------------------------------------------------------------------------
// Drawing of a field that is not being edited.

void TestAddressEdit::drawing_data()
{
    QTest::addColumn<bool>("enabled");

    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void TestAddressEdit::drawing()
{
    QFETCH(bool, enabled);

    m_edit->setEnabled(enabled);
    TIPMaskEdit* field = m_edit->field(1);
    // grab() renders the field without the dialog being shown, so it is drawn without the focus.
    const QImage image = field->grab().toImage();
    // Read from the field's current colour group, so a disabled field is compared with its own
    // background. Any pixel of another colour counts as ink.
    const QRgb background = field->palette().color(QPalette::Base).rgb();

    // Grows into the box around all ink. In a picture 25 pixels wide, ink from 9 to 15 leaves
    // margins of 9 and 25 - 1 - 15 = 9.
    QRect ink;
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.rgb() == background)
                continue;
            ink |= QRect(x, y, 1, 1);
            // Smoothed glyph edges blend into the background, so the darkest pixel comes closest
            // to the real text colour.
            darkest = std::min(darkest, pixel.lightness());
        }
    }
    QVERIFY(!ink.isEmpty());
    // "0" is symmetric: centred text leaves equal margins, give or take the
    // rounding of the offset and the glyph's bearings.
    QVERIFY2(
        qAbs(ink.left() - (image.width() - 1 - ink.right())) <= 2,
        qPrintable(QStringLiteral("ink %1..%2 of %3").arg(ink.left()).arg(ink.right()).arg(image.width())));
    // The digit has to reach into the upper half, which fails if the text is drawn too low.
    QVERIFY(ink.top() < image.height() / 2);
    // The palette's disabled text colour is the reference: enabled text has to be more than 40
    // lightness steps darker, and disabled text at most 10 darker, which leaves room for rendering
    // differences.
    const int grey = field->palette().color(QPalette::Disabled, QPalette::Text).lightness();
    if (enabled)
        QVERIFY(darkest < grey - 40);
    else
        QVERIFY(darkest >= grey - 10);
}

// ---------------------------------------------------------------------------
// What a screen reader hears: the control as a group named like its label,
// each field by the octet it holds.

void TestAddressEdit::accessibleNames()
{
    // Four different octets, so that a value reported for the wrong field shows up.
    m_edit->setIPString(QStringLiteral("192.168.1.10"));
    const QStringList octets{"192", "168", "1", "10"};
    for (int n = 1; n <= 4; ++n) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(m_edit->field(n));
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Oktet %1").arg(n));
    }

    // Naming the control also renames its fields, which put this name before their own number. The
    // names checked above are those used until then.
    m_edit->setAccessibleAddressName(QStringLiteral("IP routera sieci"));

    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(m_edit);
    QVERIFY(control);
    QCOMPARE(control->role(), QAccessible::Grouping);
    QCOMPARE(control->text(QAccessible::Name), QStringLiteral("IP routera sieci"));
    QCOMPARE(control->childCount(), 7); // four fields and three dots
    for (int n = 1; n <= 4; ++n) {
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(m_edit->field(n));
        QCOMPARE(field->role(), QAccessible::EditableText);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("IP routera sieci, oktet %1").arg(n));
        QCOMPARE(field->text(QAccessible::Value), octets[n - 1]);
        // The control has to be the direct parent, so that a screen reader finds the fields inside
        // the named group.
        QCOMPARE(field->parent()->object(), m_edit);
    }
}

// Creates the QApplication that widgets, focus and the clipboard need.
QTEST_MAIN(TestAddressEdit)
#include "tst_addressedit.moc"
