#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace report {

// A table on paper: its headings, repeated at the top of every page it runs
// over, and its rows, each kept whole on one page. A cell's text breaks into
// lines at spaces where it can, anywhere where it must; "\n" starts a line.
struct PrintedTable {
    QStringList headings;
    QList<QStringList> rows;
};

// A document for paper: a title, headings, lines of text and tables, laid on
// A4 landscape pages with Qt's own printing into a PDF, its fonts embedded.
// A heading stays on the page of what follows it; each page's foot says what
// the document is and "Strona N z M".
class PrintedDocument {
public:
    void addTitle(const QString& text);
    void addHeading(const QString& text);
    void addText(const QString& text);
    void addTable(const PrintedTable& table);
    // The words at the left of every page's foot.
    void setFooter(const QString& text) { m_footer = text; }

    // The document as a PDF named `title`, written to the open `device`.
    // False when the pages could not be started on it; the device says why.
    bool writePdf(QIODevice& device, const QString& title) const;

private:
    enum class Kind { Title, Heading, Text, Table };
    struct Block {
        Kind kind;
        QString text;
        PrintedTable table;
    };
    QList<Block> m_blocks;
    QString m_footer;

    friend class PageLayout;
};

} // namespace report
