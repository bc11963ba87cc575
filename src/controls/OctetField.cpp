#include "OctetField.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <cstdint>

namespace controls {

// FixedSys is a Windows raster face with 8 x 15 pixel cells. Where it is
// missing, a fixed-pitch face at 13 pixels gives the same 8-pixel advance.
// The system's fixed face may be missing too (Wine has no "Courier New", and
// Qt then hands out a proportional face); the faces that ship with the
// common desktops stand in.
QFont octetFont()
{
    if (QFontDatabase::families().contains(QStringLiteral("FixedSys"), Qt::CaseInsensitive))
        return QFont(QStringLiteral("FixedSys"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    if (!QFontInfo(font).fixedPitch()) {
        font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Courier New")});
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

} // namespace controls

using controls::octetFont;

namespace {

// QLineEdit's own margins around the text of a frameless edit.
constexpr int kEditMarginX = 2;
constexpr int kEditMarginY = 1;

// A key the keyboard sends as AltGr: Windows reports it as Ctrl+Alt, X11 may
// report the group switch or nothing at all.
bool isAltGr(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::GroupSwitchModifier) ||
           (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == (Qt::ControlModifier | Qt::AltModifier);
}

std::optional<QChar> printableText(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty() || !text.front().isPrint())
        return std::nullopt;
    return text.front();
}

// Alt (or Meta) with a key is a shortcut, never typing, as a Windows edit box
// sees it: a shortcut of the window has taken it before the field sees it, so
// one that arrives here is a character key that nothing took, and is refused.
bool isUnclaimedShortcutKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return (modifiers & (Qt::AltModifier | Qt::MetaModifier)) && !isAltGr(modifiers) && printableText(event);
}

// Of the control characters, Ctrl+V pastes (through the same check as the
// field's menu) and Ctrl+A selects the field's text; the key filter refuses
// the others with a beep.
constexpr QChar kCtrlA(u'\x01');
constexpr QChar kCtrlV(u'\x16');

// The character a key press types as a Windows edit box sees it: Ctrl+letter
// types a control character (Ctrl+C is 3, Ctrl+H is Backspace, Ctrl+Backspace
// is 127); AltGr types the character the keyboard layout gives it. Keys that only
// move, delete or leave (arrows, Home, End, Delete, Tab, Enter, Escape) type
// nothing.
std::optional<QChar> typedCharacter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const int key = event.key();
    if (isAltGr(modifiers)) {
        if (const std::optional<QChar> typed = printableText(event))
            return typed;
    } else if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    if (key == Qt::Key_Backspace)
        return QChar((modifiers & Qt::ControlModifier) ? u'\x7f' : u'\b');
    if (modifiers & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QChar(char16_t(key - Qt::Key_A + 1));
        return std::nullopt;
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return std::nullopt;
    default:
        break;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return std::nullopt;
    return text.front();
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Tab, Shift+Tab, a mnemonic and a move made by the control select the whole
// text so that typing replaces it; a click keeps the caret where it landed, and
// a return from another window or a popup keeps whatever was there.
bool selectsOnEntry(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

// The standard menu wires its Paste to QLineEdit::paste, which would skip the
// check. Qt connects it by signature; the pointer form is tried as well in case
// a later Qt changes that.
bool detachStandardPaste(QAction* action, QLineEdit* edit)
{
    return QObject::disconnect(action, &QAction::triggered, edit, &QLineEdit::paste) ||
           QObject::disconnect(action, SIGNAL(triggered()), edit, SLOT(paste()));
}

// The field's own limit of three characters, under the key filter and the paste
// check: whatever else inserts text (an input method, a key the filter let
// pass) cannot make it longer. QLineEdit's maxLength would do as much but also
// cut what the program writes, and the octet property writes longer texts
// ("-1000"); a validator is not applied to those writes.
class OctetLengthValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return input.size() <= TIPMaskEdit::kMaxChars ? Acceptable : Invalid;
    }
};

} // namespace

TIPMaskEdit::TIPMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    // What shows while the field is being edited lines up with the centred
    // drawing: QLineEdit's fixed inner margins would leave a 25-pixel field too
    // narrow for three 8-pixel digits.
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextMargins(-kEditMarginX, -kEditMarginY, -kEditMarginX, 0);
    // Text reaches the field only through the key filter and the paste check.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setValidator(new OctetLengthValidator(this));
    connect(this, &QLineEdit::textChanged, this, &TIPMaskEdit::noteTextChange);
}

bool TIPMaskEdit::isPastable(const QString& clipboardText)
{
    const std::optional<int> head = controls::readInteger(QStringView(clipboardText).left(kMaxChars));
    return head && *head >= 0 && *head <= 255;
}

std::optional<quint32> TIPMaskEdit::wholeAddress(const QString& clipboardText)
{
    // A copied address often brings the line's end or a blank with it.
    const std::optional<QList<int>> octets = platform::dottedOctets(QStringView(clipboardText).trimmed(), 4);
    if (!octets)
        return std::nullopt;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<quint32>(octets->at(i)) << (8 * i);
    return value;
}

void TIPMaskEdit::checkedPaste(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (const std::optional<quint32> address = wholeAddress(text))
        emit addressPasted(*address);
    else if (isPastable(text))
        insertWithinLimit(text);
}

void TIPMaskEdit::noteTextChange(const QString& text)
{
    // QLineEdit reports a change even when an edit or setText leaves the text as it was.
    if (text == m_lastText)
        return;
    m_lastText = text;
    emit changed();
}

void TIPMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (isUnclaimedShortcutKey(*event)) {
        beep();
        event->accept();
        return;
    }
    const std::optional<QChar> typed = typedCharacter(*event);
    if (!typed) {
        if (event->matches(QKeySequence::Paste))
            checkedPaste();
        else
            QLineEdit::keyPressEvent(event);
        return;
    }
    typeCharacter(*typed);
    event->accept();
}

void TIPMaskEdit::typeCharacter(QChar c)
{
    if (c == kCtrlV)
        checkedPaste();
    else if (c == kCtrlA)
        selectAll();
    else if (c == u'\b')
        backspace();
    else if (c == u'.')
        typeDot();
    else if (isDigit(c))
        insertWithinLimit(QString(c));
    else
        beep();
}

void TIPMaskEdit::typeDot()
{
    // A field entered with its text selected has just been moved to, most often
    // by three digits typed before the dot: the dot belongs to that move. An
    // empty field has no octet to end.
    if (!text().isEmpty() && !hasSelectedText())
        emit octetEnded();
}

void TIPMaskEdit::insertWithinLimit(const QString& text)
{
    // A lone zero is a value nobody typed on purpose: what comes in replaces it.
    if (this->text() == QLatin1String("0") && !hasSelectedText())
        selectAll();
    const qsizetype room = kMaxChars - (this->text().size() - selectedText().size());
    if (room <= 0)
        return;
    const QString inserted = text.left(room);
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString result =
        this->text().left(start) + inserted + this->text().mid(start + selectedText().size());
    // A leading zero reads as octal to the platform's parser and as decimal to a
    // module: the field never shows one. Written whole, so that the field
    // reports only the text it ends with.
    qsizetype zeros = 0;
    while (zeros + 1 < result.size() && result[zeros] == u'0')
        ++zeros;
    if (zeros == 0 || !std::all_of(result.begin(), result.end(), isDigit)) {
        insert(inserted);
        return;
    }
    setText(result.mid(zeros));
    setCursorPosition(static_cast<int>(std::max<qsizetype>(0, start + inserted.size() - zeros)));
}

void TIPMaskEdit::beep()
{
    QApplication::beep();
    emit beeped();
}

void TIPMaskEdit::updatePanel()
{
    // The panel around the fields shows the style's focus frame while one of them is edited.
    if (QWidget* panel = parentWidget())
        panel->update();
}

void TIPMaskEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (selectsOnEntry(event->reason()))
        selectAll();
    updatePanel();
}

void TIPMaskEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field is drawn centred again once it is no longer edited.
    update();
    updatePanel();
    const QWidget* next = QApplication::focusWidget();
    if (next && next != this && next->window() == window())
        emit exited();
}

void TIPMaskEdit::paintEvent(QPaintEvent* event)
{
    // While the field has the focus, QLineEdit's own drawing shows the caret and
    // the selection; Qt has no drawing outside paint requests to leave them to.
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setClipRect(area);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QFontMetrics metrics(font());
    const int left = (area.width() - metrics.horizontalAdvance(text())) / 2;
    painter.drawText(QPoint(left, metrics.ascent()), text());
}

void TIPMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (detachStandardPaste(action, this))
            connect(action, &QAction::triggered, this, [this] { checkedPaste(); });
    }
    menu->popup(event->globalPos());
}

void TIPMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // X11's middle-click paste of the selection goes through the same check.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        checkedPaste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
