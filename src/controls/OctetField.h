#pragma once

#include "platform/InetAddress.h"

#include <QClipboard>
#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QStringView>

#include <optional>

namespace controls {

// The integer reading that every octet text goes through (platform/InetAddress.h).
using platform::readInteger;

// The face the octets are drawn in, the same cells wherever the system lacks
// the one the control was made with.
QFont octetFont();

} // namespace controls

// One octet field: a borderless single-line edit that lets through only digits
// and Backspace, takes the dot as the end of its octet, pastes (Ctrl+V, Shift+
// Insert, its menu) only what starts with an octet or is a whole address, never
// shows a leading zero, and draws its text centred at its top edge when it is
// not being edited.
class TIPMaskEdit : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxChars = 3;

    explicit TIPMaskEdit(QWidget* parent = nullptr);

    // True when the first three characters of `clipboardText` read as 0..255.
    static bool isPastable(const QString& clipboardText);
    // The value of a text that is a whole dotted address, four decimal parts of
    // 0 to 255 (blanks around it allowed), laid out as TRIPEdit::IPAddress is.
    static std::optional<quint32> wholeAddress(const QString& clipboardText);

    // The paste of Shift+Insert and of the context menu.
    void checkedPaste(QClipboard::Mode mode = QClipboard::Clipboard);

signals:
    // The text now differs from what it was; rewriting the same text does not count.
    void changed();
    // The keyboard focus went from this field to another control of the same window.
    void exited();
    // A key was refused with the system beep (the only trace of a beep offscreen).
    void beeped();
    // A dot was typed behind the octet being typed: the user goes on to the next one.
    void octetEnded();
    // A whole address was pasted; it belongs to all four fields, not this one.
    void addressPasted(quint32 value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void noteTextChange(const QString& text);
    void typeCharacter(QChar c);
    void typeDot();
    void insertWithinLimit(const QString& text);
    void beep();
    void updatePanel();

    QString m_lastText;
};
