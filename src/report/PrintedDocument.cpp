#include "PrintedDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace report {

namespace {

constexpr qreal kMarginMm = 12;
constexpr qreal kCellPaddingMm = 1.2;
// The text layout may need a hair more than the font's advance says: a
// column exactly as wide as its word would break it.
constexpr qreal kWidthSlackMm = 0.5;
constexpr qreal kRowPaddingMm = 0.8;
constexpr qreal kSpaceAboveHeadingMm = 5;
constexpr qreal kSpaceBelowMm = 2;

// The faces the windows use: Liberation Sans on Linux (the package brings
// it), Arial on Windows, DejaVu Sans where neither is. All have the Polish letters.
QFont printFont(qreal points, bool bold = false)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// "\n" in a cell starts a line, as the text layout knows it.
QString withLineBreaks(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

// Lays `text` out `width` wide, breaking at spaces where it can and anywhere
// where it must; draws it with its top left at `at` when there is a painter.
// Returns its height.
qreal layText(const QString& text, const QFont& font, qreal width, QPaintDevice* device, QPainter* painter,
              QPointF at)
{
    QTextLayout layout(withLineBreaks(text), font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, at);
    return height;
}

// The widths of a table's columns on `available`: each as wide as its widest
// line where all fit, the room left shared among them. Else the widest
// columns give way alike, down to a common width, so that the narrow ones
// (an address, a time) stay on one line; a column never gets narrower than
// its longest word, unless even those do not fit side by side.
QList<qreal> fitColumns(const QList<qreal>& natural, const QList<qreal>& least, qreal available)
{
    const qreal wanted = std::accumulate(natural.begin(), natural.end(), 0.0);
    const qreal floor = std::accumulate(least.begin(), least.end(), 0.0);
    QList<qreal> widths;
    if (wanted <= available || floor >= available) {
        const QList<qreal>& base = wanted <= available ? natural : least;
        for (qreal width : base)
            widths << width * available / (wanted <= available ? wanted : floor);
        return widths;
    }
    const auto widthsUpTo = [&](qreal cap) {
        QList<qreal> capped;
        for (qsizetype i = 0; i < natural.size(); ++i)
            capped << std::clamp(cap, least[i], natural[i]);
        return capped;
    };
    const auto total = [](const QList<qreal>& list) {
        return std::accumulate(list.begin(), list.end(), 0.0);
    };
    qreal low = 0;
    qreal high = *std::max_element(natural.begin(), natural.end());
    for (int step = 0; step < 50; ++step) {
        const qreal cap = (low + high) / 2;
        (total(widthsUpTo(cap)) > available ? high : low) = cap;
    }
    widths = widthsUpTo(low);
    // What the search leaves over goes to the columns that were cut.
    const qreal left = available - total(widths);
    int cut = 0;
    for (qsizetype i = 0; i < widths.size(); ++i)
        cut += widths[i] < natural[i] ? 1 : 0;
    for (qsizetype i = 0; i < widths.size() && cut > 0; ++i) {
        if (widths[i] < natural[i])
            widths[i] += left / cut;
    }
    return widths;
}

} // namespace

// The pages as they are filled, top to bottom. The same layout runs twice:
// once without a painter to count the pages, then painting, when each
// page's foot can say how many there are.
class PageLayout {
public:
    PageLayout(QPdfWriter& writer, QPainter* painter, const PrintedDocument& document, int pageCount)
        : m_writer(writer), m_painter(painter), m_document(document), m_pageCount(pageCount),
          m_mm(writer.resolution() / 25.4), m_title(printFont(16, true)), m_heading(printFont(12, true)),
          m_body(printFont(9)), m_bold(printFont(9, true)), m_footer(printFont(8))
    {
        m_footerHeight = QFontMetricsF(m_footer, &writer).height() + 2 * m_mm;
    }

    int run()
    {
        const auto& blocks = m_document.m_blocks;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const PrintedDocument::Block& block = blocks[i];
            switch (block.kind) {
            case PrintedDocument::Kind::Title:
                placeText(block.text, m_title);
                break;
            case PrintedDocument::Kind::Text:
                placeText(block.text, m_body);
                break;
            case PrintedDocument::Kind::Heading:
                placeHeading(block.text, i + 1 < blocks.size() ? firstPartHeight(blocks[i + 1]) : 0);
                break;
            case PrintedDocument::Kind::Table:
                placeTable(block.table);
                break;
            }
        }
        drawFooter();
        return m_page;
    }

private:
    qreal width() const { return m_writer.width(); }
    qreal bottom() const { return m_writer.height() - m_footerHeight; }
    bool fits(qreal height) const { return m_y + height <= bottom(); }

    void newPage()
    {
        drawFooter();
        if (m_painter)
            m_writer.newPage();
        ++m_page;
        m_y = 0;
    }

    void drawFooter()
    {
        if (!m_painter)
            return;
        const QRectF foot(0, m_writer.height() - m_footerHeight + 2 * m_mm, width(),
                          m_footerHeight - 2 * m_mm);
        m_painter->setPen(QPen(Qt::gray, 0.2 * m_mm));
        m_painter->drawLine(foot.topLeft() - QPointF(0, m_mm), foot.topRight() - QPointF(0, m_mm));
        m_painter->setPen(Qt::black);
        m_painter->setFont(m_footer);
        m_painter->drawText(foot, Qt::AlignLeft | Qt::AlignTop, m_document.m_footer);
        m_painter->drawText(foot, Qt::AlignRight | Qt::AlignTop,
                            QStringLiteral("Strona %1 z %2").arg(m_page).arg(m_pageCount));
    }

    qreal textHeight(const QString& text, const QFont& font) const
    {
        return layText(text, font, width(), &m_writer, nullptr, {});
    }

    void placeText(const QString& text, const QFont& font)
    {
        const qreal height = textHeight(text, font);
        if (!fits(height) && m_y > 0)
            newPage();
        if (m_painter) {
            m_painter->setPen(Qt::black);
            layText(text, font, width(), &m_writer, m_painter, QPointF(0, m_y));
        }
        m_y += height + kSpaceBelowMm * m_mm;
    }

    // A heading goes to the next page with what follows it when both do not fit.
    void placeHeading(const QString& text, qreal following)
    {
        const qreal above = m_y > 0 ? kSpaceAboveHeadingMm * m_mm : 0;
        if (m_y > 0 && !fits(above + textHeight(text, m_heading) + kSpaceBelowMm * m_mm + following))
            newPage();
        else
            m_y += above;
        placeText(text, m_heading);
    }

    qreal firstPartHeight(const PrintedDocument::Block& block) const
    {
        switch (block.kind) {
        case PrintedDocument::Kind::Title:
            return textHeight(block.text, m_title);
        case PrintedDocument::Kind::Heading:
            return textHeight(block.text, m_heading);
        case PrintedDocument::Kind::Text:
            return textHeight(block.text, m_body);
        case PrintedDocument::Kind::Table: {
            const QList<qreal> widths = columnWidths(block.table);
            return rowHeight(block.table.headings, m_bold, widths) +
                   (block.table.rows.isEmpty() ? 0 : rowHeight(block.table.rows.first(), m_body, widths));
        }
        }
        return 0;
    }

    QList<qreal> columnWidths(const PrintedTable& table) const
    {
        const qreal padding = (2 * kCellPaddingMm + kWidthSlackMm) * m_mm;
        const QFontMetricsF body(m_body, &m_writer);
        const QFontMetricsF bold(m_bold, &m_writer);
        QList<qreal> natural(table.headings.size(), 0);
        QList<qreal> least(table.headings.size(), 0);
        const auto measure = [&](const QStringList& cells, const QFontMetricsF& metrics) {
            for (qsizetype c = 0; c < natural.size() && c < cells.size(); ++c) {
                for (const QString& line : cells[c].split(QLatin1Char('\n'))) {
                    natural[c] = std::max(natural[c], metrics.horizontalAdvance(line) + padding);
                    for (const QString& word : line.split(QLatin1Char(' ')))
                        least[c] = std::max(least[c], metrics.horizontalAdvance(word) + padding);
                }
            }
        };
        measure(table.headings, bold);
        for (const QStringList& row : table.rows)
            measure(row, body);
        return fitColumns(natural, least, width());
    }

    // Its tallest cell, and the padding above and below.
    qreal rowHeight(const QStringList& cells, const QFont& font, const QList<qreal>& widths) const
    {
        qreal height = 0;
        for (qsizetype c = 0; c < widths.size(); ++c)
            height = std::max(height, layText(cells.value(c), font, widths[c] - 2 * kCellPaddingMm * m_mm,
                                              &m_writer, nullptr, {}));
        return height + 2 * kRowPaddingMm * m_mm;
    }

    void drawRow(const QStringList& cells, const QFont& font, const QList<qreal>& widths, qreal height,
                 const QColor& shade)
    {
        if (!m_painter)
            return;
        const QRectF row(0, m_y, width(), height);
        if (shade.isValid())
            m_painter->fillRect(row, shade);
        m_painter->setPen(QPen(QColor(160, 160, 160), 0.15 * m_mm));
        m_painter->drawLine(row.bottomLeft(), row.bottomRight());
        m_painter->setPen(Qt::black);
        qreal x = 0;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            layText(cells.value(c), font, widths[c] - 2 * kCellPaddingMm * m_mm, &m_writer, m_painter,
                    QPointF(x + kCellPaddingMm * m_mm, m_y + kRowPaddingMm * m_mm));
            x += widths[c];
        }
    }

    void placeTable(const PrintedTable& table)
    {
        const QList<qreal> widths = columnWidths(table);
        const qreal headingHeight = rowHeight(table.headings, m_bold, widths);
        const auto placeHeadings = [&] {
            drawRow(table.headings, m_bold, widths, headingHeight, QColor(225, 225, 225));
            m_y += headingHeight;
        };
        if (m_y > 0 && !fits(firstPartHeight({PrintedDocument::Kind::Table, QString(), table})))
            newPage();
        placeHeadings();
        // A row taller than a whole page goes under the headings all the same.
        bool headingsAlone = true;
        for (qsizetype r = 0; r < table.rows.size(); ++r) {
            const qreal height = rowHeight(table.rows[r], m_body, widths);
            if (!fits(height) && !headingsAlone) {
                newPage();
                placeHeadings();
            }
            drawRow(table.rows[r], m_body, widths, height, r % 2 ? QColor(245, 245, 245) : QColor());
            m_y += height;
            headingsAlone = false;
        }
        m_y += kSpaceBelowMm * m_mm;
    }

    QPdfWriter& m_writer;
    QPainter* m_painter;
    const PrintedDocument& m_document;
    int m_pageCount;
    qreal m_mm; // device units in a millimetre
    QFont m_title;
    QFont m_heading;
    QFont m_body;
    QFont m_bold;
    QFont m_footer;
    qreal m_footerHeight = 0;
    int m_page = 1;
    qreal m_y = 0;
};

void PrintedDocument::addTitle(const QString& text)
{
    m_blocks << Block{Kind::Title, text, {}};
}

void PrintedDocument::addHeading(const QString& text)
{
    m_blocks << Block{Kind::Heading, text, {}};
}

void PrintedDocument::addText(const QString& text)
{
    m_blocks << Block{Kind::Text, text, {}};
}

void PrintedDocument::addTable(const PrintedTable& table)
{
    m_blocks << Block{Kind::Table, QString(), table};
}

bool PrintedDocument::writePdf(QIODevice& device, const QString& title) const
{
    QPdfWriter writer(&device);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                     QPageLayout::Millimeter));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("checkerconf"));
    const int pageCount = PageLayout(writer, nullptr, *this, 0).run();
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    PageLayout(writer, &painter, *this, pageCount).run();
    return painter.end();
}

} // namespace report
