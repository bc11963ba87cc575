#pragma once

#include <QLabel>
#include <QStringList>

// A text of the status line that is never cut where nobody can tell. Its
// text() stays the whole text, as a screen reader reads it and the tooltip
// shows it; what it paints follows the room it is given: a line breaks into
// rows between its parts, or, where it may give way, ends in an ellipsis.
class StatusText : public QLabel {
public:
    enum class WhenShort { Wrap, Elide };

    StatusText(WhenShort whenShort, QWidget* parent);

    // The rows the text needs at `width` (at least one, empty when there is no text).
    QStringList rowsAt(int width) const;
    // Fits the text to `width`: the rows it paints, or its elided form.
    void fitTo(int width);
    const QStringList& rows() const { return m_rows; }
    // Whether it shows less than its whole text (an elided one).
    bool shortened() const { return m_shortened; }
    int naturalWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textAdvance() const;

    WhenShort m_whenShort;
    QStringList m_rows;
    bool m_shortened = false;
    // Measuring a text shapes it glyph by glyph, and the status line measures
    // every line again whenever one of them changes, which a refresh does for
    // every checker: each line keeps its last measures until its text, the
    // room or the font changes.
    mutable QString m_advanceText;
    mutable int m_advance = -1; // -1: not measured
    mutable QString m_rowsText;
    mutable int m_rowsRoom = -1; // -1: not measured
    mutable QStringList m_rowsAtRoom;
};
