#include "CheckerList.h"

#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace {
// A black sign on a coloured square, as the technicians know the states from
// the checkers' own documentation.
QPixmap signOnSquare(const QColor& square, const QString& sign)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(2, 2, 28, 28), square);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(2, 2, 27, 27));
    QFont font;
    font.setBold(true);
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(QRect(2, 2, 28, 28), Qt::AlignCenter, sign);
    return pixmap;
}
} // namespace

CheckerList::CheckerList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("lvIP"));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setColumnCount(ColumnCount);
    setHeaderLabels(
        {QStringLiteral("IP"), QStringLiteral("Server"), QStringLiteral("Type"), QStringLiteral("MAC")});
    // Every column can be widened by hand; the refresh only ever widens them to fit.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->resizeSection(TypeColumn, 170);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { viewport()->repaint(); });
    // Without the focus, the selection takes the window's colours.
    const QPalette windowColours = window()->palette();
    m_palettes[1] = palette();
    m_palettes[0] = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        m_palettes[0].setColor(group, QPalette::Highlight, windowColours.color(QPalette::Window).darker(125));
        m_palettes[0].setColor(group, QPalette::HighlightedText, windowColours.color(QPalette::WindowText));
    }
    setPalette(m_palettes[0]);

    setAccessibleName(QStringLiteral("Lista sprawdzarek"));
}

QPixmap CheckerList::statePicture(int icon)
{
    return icon == 0 ? signOnSquare(QColor(255, 255, 0), QStringLiteral("!"))
                     : signOnSquare(QColor(255, 0, 0), QStringLiteral("E"));
}

QString CheckerList::stateText(int icon)
{
    switch (icon) {
    case 0:
        return QStringLiteral("Sprawdzarka nieosiągalna");
    case 1:
        return QStringLiteral("Błędne ustawienia modułu");
    default:
        return {};
    }
}

QString CheckerList::stateText(int icon, bool sharedAddress)
{
    QStringList parts;
    if (const QString iconText = stateText(icon); !iconText.isEmpty())
        parts << iconText;
    if (sharedAddress)
        parts << QStringLiteral("Ten sam adres IP ma inna sprawdzarka");
    return parts.join(QStringLiteral(". "));
}

void CheckerList::applyRunTimeTexts()
{
    setHeaderLabels({QStringLiteral("IP sprawdzarki"), QStringLiteral("IP serwera"),
                     QStringLiteral("Typ sprawdzarki"), QStringLiteral("MAC")});
    for (int column : {IpColumn, ServerColumn, MacColumn})
        resizeColumnToContents(column);
}

void CheckerList::setStateIcons(const QPixmap& notReachable, const QPixmap& settingsError)
{
    m_stateIcons[0] = QIcon(notReachable.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_stateIcons[1] = QIcon(settingsError.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_noStateIcon = QIcon(blank);
}

void CheckerList::appendRow(const DeviceRow& row)
{
    auto* item = new QTreeWidgetItem(this);
    item->setText(IpColumn, row.ip);
    item->setText(ServerColumn, row.server);
    if (row.hasTypeText)
        item->setText(TypeColumn, row.typeText);
    item->setText(MacColumn, row.mac);
    // Rows without a state icon keep its room, so that the addresses line up.
    const int icon = static_cast<int>(row.icon);
    item->setIcon(IpColumn, icon >= 0 ? m_stateIcons[icon] : m_noStateIcon);
    item->setData(IpColumn, kStateIconRole, icon);
    // The list is sorted, so checkers that share an address stand together.
    const int index = indexOfTopLevelItem(item);
    if (QTreeWidgetItem* previous = index > 0 ? topLevelItem(index - 1) : nullptr;
        previous && previous->text(IpColumn) == row.ip) {
        for (QTreeWidgetItem* sharing : {previous, item})
            sharing->setData(IpColumn, kSharedAddressRole, true);
        showState(previous);
    }
    showState(item);
    for (int column : {IpColumn, ServerColumn, MacColumn})
        fitColumnToContents(column, index);
    // Painted with the next frame: a repaint per row would draw the list once per checker.
    update();
    setEnabled(true);
}

// The state in words: read with the row's address by a screen reader, and
// shown over the icon. The visible texts stay as they are.
void CheckerList::showState(QTreeWidgetItem* item)
{
    const QString ip = item->text(IpColumn);
    const QString state = stateText(item->data(IpColumn, kStateIconRole).toInt(),
                                    item->data(IpColumn, kSharedAddressRole).toBool());
    if (state.isEmpty())
        return;
    item->setToolTip(IpColumn, state);
    item->setData(IpColumn, Qt::AccessibleTextRole, QStringLiteral("%1, %2").arg(ip, state));
    for (int column = 0; column < ColumnCount; ++column)
        item->setData(column, Qt::AccessibleDescriptionRole, state);
}

void CheckerList::setRowType(int row, const QString& text)
{
    // Qt repaints the one cell, and only while it is in view: most rows of a full shop are not.
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(TypeColumn, text);
    // The type column keeps its width unless a type would not fit in it.
    fitColumnToContents(TypeColumn, row);
}

void CheckerList::fitColumnToContents(int column, int row)
{
    // Only the row that changed is measured: the column already fits the others,
    // and measuring them all again for every row would cost the square of the rows.
    const int needed =
        std::max(sizeHintForIndex(model()->index(row, column)).width(), header()->sectionSizeHint(column));
    if (needed > columnWidth(column))
        header()->resizeSection(column, needed);
}

int CheckerList::selectedSlot() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return 0;
    return indexOfTopLevelItem(selected.first()) + 1;
}

void CheckerList::selectRow(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

void CheckerList::showFocus(bool focused)
{
    setPalette(m_palettes[focused ? 1 : 0]);
}
