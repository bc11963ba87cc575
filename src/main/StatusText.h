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

private:
    WhenShort m_whenShort;
    QStringList m_rows;
    bool m_shortened = false;
};
