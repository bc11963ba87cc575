/*
 * Measures a text, breaks or elides it to a given width and paints the result. rowsAt() only
 * computes, keeping its last answer in mutable members; fitTo() stores that answer in m_rows,
 * which is what paintEvent() draws. A new text therefore shows only after another fitTo(), which
 * StatusLine::setText() brings about through layOutLines().
 */
#include "StatusText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Where a row may end: after the "; " between the parts of a summary, else
// between words. A part never breaks inside while a whole part fits, so a
// count stays beside its words.
QStringList breakIntoRows(const QString& text, const QFontMetrics& metrics, int width)
{
    if (text.isEmpty())
        return {};
    if (metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList pieces;
    const QStringList parts = text.split(QStringLiteral("; "));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // split() drops the separator, so each part but the last gets its semicolon back: "A; B;
        // C" gives "A;", "B;" and "C". The space returns when pieces are joined.
        const QString part = i + 1 < parts.size() ? parts[i] + QLatin1Char(';') : parts[i];
        if (metrics.horizontalAdvance(part) <= width) {
            pieces << part;
            continue;
        }
        for (const QString& word : part.split(QLatin1Char(' ')))
            pieces << word;
    }
    QStringList rows;
    QString row;
    for (const QString& piece : std::as_const(pieces)) {
        const QString longer = row.isEmpty() ? piece : row + QLatin1Char(' ') + piece;
        // An empty row takes its first piece unmeasured, so a word wider than the room still gets
        // a row. At width 100, pieces of 60, 30 and 40 with a space of 4 give 94, which fits, then
        // 138, which starts a second row.
        if (row.isEmpty() || metrics.horizontalAdvance(longer) <= width) {
            row = longer;
            continue;
        }
        rows << row;
        row = piece;
    }
    rows << row;
    return rows;
}

} // namespace

StatusText::StatusText(WhenShort whenShort, QWidget* parent) : QLabel(parent), m_whenShort(whenShort)
{
    setTextFormat(Qt::PlainText);
}

int StatusText::textAdvance() const
{
    if (m_advance < 0 || m_advanceText != text()) {
        m_advanceText = text();
        m_advance = fontMetrics().horizontalAdvance(m_advanceText);
    }
    return m_advance;
}

int StatusText::naturalWidth() const
{
    // The 2 spare pixels mean that rowsAt() at this width finds more room than the text needs and
    // keeps it in one row.
    return text().isEmpty() ? 0 : textAdvance() + 2 * margin() + 2;
}

QStringList StatusText::rowsAt(int width) const
{
    // At least 1, so a real room never equals the -1 that marks the rows as unmeasured.
    const int room = std::max(1, width - 2 * margin());
    if (room == m_rowsRoom && m_rowsText == text())
        return m_rowsAtRoom;
    m_rowsText = text();
    m_rowsRoom = room;
    if (m_rowsText.isEmpty())
        m_rowsAtRoom = {};
    else if (m_whenShort == WhenShort::Elide)
        m_rowsAtRoom = {fontMetrics().elidedText(m_rowsText, Qt::ElideMiddle, room)};
    else if (textAdvance() <= room)
        m_rowsAtRoom = {m_rowsText};
    else
        m_rowsAtRoom = breakIntoRows(m_rowsText, fontMetrics(), room);
    return m_rowsAtRoom;
}

void StatusText::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The caches are keyed by text and room, not by font, so both must be dropped here.
        m_advance = -1;
        m_rowsRoom = -1;
    }
    QLabel::changeEvent(event);
}

void StatusText::fitTo(int width)
{
    const QStringList rows = rowsAt(width);
    const bool shortened = m_whenShort == WhenShort::Elide && !rows.isEmpty() && rows.constFirst() != text();
    // What an ellipsis hides, or a name of its own, is still there for whoever
    // cannot see the tooltip.
    const QString description = shortened || !accessibleName().isEmpty() ? text() : QString();
    if (description != accessibleDescription())
        setAccessibleDescription(description);
    m_shortened = shortened;
    if (rows == m_rows)
        return;
    m_rows = rows;
    update();
}

void StatusText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // Rows share the height equally: 40 pixels for 2 rows give 20 each. An empty text has no rows
    // to divide by.
    const int rowHeight = m_rows.isEmpty() ? 0 : area.height() / static_cast<int>(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QRect row(area.x(), area.y() + static_cast<int>(i) * rowHeight, area.width(), rowHeight);
        style()->drawItemText(&painter, row, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                              m_rows[i], foregroundRole());
    }
}
