#include "CheckerList.h"

#include "config/CheckerNotes.h"
#include "platform/InetAddress.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace {
// A dotted text of `count` numbers as one number, the first the most significant.
std::optional<quint64> dottedNumbers(const QString& text, int count)
{
    const std::optional<QList<int>> octets = platform::dottedOctets(text, count);
    if (!octets)
        return std::nullopt;
    quint64 value = 0;
    for (int octet : *octets)
        value = (value << 8) | static_cast<quint64>(octet);
    return value;
}

// Addresses and MACs sort by their numbers (127.0.0.9 before 127.0.0.10), the
// rest as words; what is not a number sorts before all numbers. Rows that
// compare equal keep the table's order.
class CheckerItem : public QTreeWidgetItem {
public:
    explicit CheckerItem(QTreeWidget* list) : QTreeWidgetItem(list) {}

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget()->sortColumn();
        const std::optional<quint64> mine = numbers(column);
        const std::optional<quint64> theirs = static_cast<const CheckerItem&>(other).numbers(column);
        if (mine != theirs)
            return mine < theirs;
        if (!mine) {
            if (const int words = text(column).localeAwareCompare(other.text(column)); words != 0)
                return words < 0;
        }
        return slot() < static_cast<const CheckerItem&>(other).slot();
    }

private:
    std::optional<quint64> numbers(int column) const
    {
        switch (column) {
        case CheckerList::IpColumn:
        case CheckerList::ServerColumn:
        case CheckerList::RouterColumn:
            return dottedNumbers(text(column), 4);
        case CheckerList::MacColumn:
            return dottedNumbers(text(column).section(QLatin1Char(' '), 0, 0), 6);
        default:
            return std::nullopt;
        }
    }
    int slot() const { return data(CheckerList::IpColumn, CheckerList::kSlotRole).toInt(); }
};

// The note's editor: one line of at most a note's length, named for a screen
// reader by the checker it describes. The note goes to the list's owner, who
// keeps it or says why not; the cell changes only when it is kept.
class NoteDelegate : public QStyledItemDelegate {
public:
    explicit NoteDelegate(CheckerList* list) : QStyledItemDelegate(list), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("noteEditor"));
        editor->setFrame(false);
        // Room for a note a character too long, so that its refusal says what the limit is.
        editor->setMaxLength(config::kMaxNoteLength + 1);
        editor->setAccessibleName(QStringLiteral("Opis sprawdzarki %1")
                                      .arg(index.siblingAtColumn(CheckerList::IpColumn).data().toString()));
        editor->setAccessibleDescription(
            QStringLiteral("Enter zapisuje opis, Esc anuluje; najwyżej %1 znaków")
                .arg(config::kMaxNoteLength));
        (void)option;
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        (void)model;
        const QString mac =
            index.siblingAtColumn(CheckerList::IpColumn).data(CheckerList::kMacRole).toString();
        const QString note = static_cast<QLineEdit*>(editor)->text();
        if (note != index.data().toString())
            emit m_list->noteEdited(mac, note);
    }

private:
    CheckerList* m_list;
};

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
// A padlock on a grey square: the module asks for a password the run does not hold.
QPixmap lockOnSquare()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(QRect(2, 2, 28, 28), QColor(200, 200, 200));
    painter.setPen(Qt::black);
    painter.drawRect(QRect(2, 2, 27, 27));
    painter.setPen(QPen(Qt::black, 3));
    painter.drawArc(QRect(10, 5, 12, 14), 0, 180 * 16);
    painter.drawLine(10, 12, 10, 15);
    painter.drawLine(22, 12, 22, 15);
    painter.fillRect(QRect(7, 15, 18, 12), Qt::black);
    painter.fillRect(QRect(15, 19, 2, 5), QColor(200, 200, 200));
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
    setHeaderLabels({QStringLiteral("IP"), QStringLiteral("Server"), QStringLiteral("Type"),
                     QStringLiteral("Router"), QStringLiteral("State"), QStringLiteral("MAC"),
                     QStringLiteral("Opis")});
    setItemDelegateForColumn(NoteColumn, new NoteDelegate(this));
    // Every column can be widened by hand; the refresh only ever widens them to fit.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->resizeSection(TypeColumn, 170);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &CheckerList::sortByHeader);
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
    switch (icon) {
    case 0:
        return signOnSquare(QColor(255, 255, 0), QStringLiteral("!"));
    case 2:
        return lockOnSquare();
    default:
        return signOnSquare(QColor(255, 0, 0), QStringLiteral("E"));
    }
}

QString CheckerList::stateText(int icon)
{
    switch (icon) {
    case 0:
        return QStringLiteral("Sprawdzarka nieosiągalna");
    case 1:
        return QStringLiteral("Błędne ustawienia modułu");
    case 2:
        return QStringLiteral("Moduł chroniony hasłem: podaj jego hasło (Narzędzia → Hasło modułów…)");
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
    setHeaderLabels(report::ListHeadings());
    fitColumnsToWidestTexts();
}

// Wide enough from the start for the longest text each column can show, so
// that a window opened to the columns' width shows them all whole.
void CheckerList::fitColumnsToWidestTexts()
{
    const QString address = QStringLiteral("255.255.255.255");
    auto* widest = new QTreeWidgetItem(this);
    widest->setText(IpColumn, address);
    QPixmap blank(iconSize());
    blank.fill(Qt::transparent);
    widest->setIcon(IpColumn, QIcon(blank));
    widest->setText(ServerColumn, address);
    widest->setText(TypeColumn, QStringLiteral("KTM (tryb 3-liniowy/swobodny)"));
    widest->setText(RouterColumn, address);
    widest->setText(MacColumn, report::MacText(QStringLiteral("255.255.255.255.255.255")));
    // A note as they usually are: a longer one widens its column when it is listed.
    widest->setText(NoteColumn, QStringLiteral("Nabiał, regał 7, przy wejściu"));
    for (int icon = 0; icon < kStateIconCount; ++icon) {
        widest->setText(StateColumn, report::StateWords(static_cast<DeviceRow::Icon>(icon), true));
        for (int column = 0; column < ColumnCount; ++column)
            fitColumnToContents(column, widest);
    }
    delete widest;
}

void CheckerList::setStateIcons(const QPixmap& notReachable, const QPixmap& settingsError)
{
    m_stateIcons[0] = QIcon(notReachable.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_stateIcons[1] = QIcon(settingsError.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_stateIcons[2] = QIcon(statePicture(2).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    m_noStateIcon = QIcon(blank);
}

void CheckerList::clearRows()
{
    clear();
    m_rows.clear();
    m_sortColumn = -1;
    header()->setSortIndicatorShown(false);
}

void CheckerList::appendRow(const DeviceRow& row)
{
    auto* item = new CheckerItem(this);
    item->setData(IpColumn, kSlotRole, rowsListed() + 1);
    item->setData(IpColumn, kMacRole, row.mac);
    const QStringList texts = report::ListRowTexts(row, m_notes.value(row.mac));
    for (int column : {IpColumn, ServerColumn, TypeColumn, RouterColumn, MacColumn, NoteColumn})
        item->setText(column, texts[column]);
    // Only the note is edited, and only when asked for (F2, a double click on it).
    if (!row.mac.isEmpty())
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Rows without a state icon keep its room, so that the addresses line up.
    const int icon = static_cast<int>(row.icon);
    item->setIcon(IpColumn, icon >= 0 ? m_stateIcons[icon] : m_noStateIcon);
    item->setData(IpColumn, kStateIconRole, icon);
    item->setData(IpColumn, kSharedAddressRole, row.sharedAddress);
    m_rows << item;
    showState(item);
    for (int column : {IpColumn, ServerColumn, RouterColumn, StateColumn, MacColumn, NoteColumn})
        fitColumnToContents(column, item);
    // A view sorted while the refresh lists the shop stays sorted.
    if (m_sortColumn >= 0)
        sortItems(m_sortColumn, m_sortOrder);
    // Painted with the next frame: a repaint per row would draw the list once per checker.
    update();
    setEnabled(true);
}

void CheckerList::sortByHeader(int column)
{
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortOrder = Qt::AscendingOrder;
    } else if (m_sortOrder == Qt::AscendingOrder) {
        m_sortOrder = Qt::DescendingOrder;
    } else {
        m_sortColumn = -1;
    }
    showSortedRows();
}

void CheckerList::showSortedRows()
{
    header()->setSortIndicatorShown(m_sortColumn >= 0);
    if (m_sortColumn >= 0) {
        sortItems(m_sortColumn, m_sortOrder);
        return;
    }
    // Back to the table's order; the selection stays with its checker.
    QTreeWidgetItem* selected = selectedItems().value(0);
    QTreeWidgetItem* current = currentItem();
    while (topLevelItemCount() > 0)
        takeTopLevelItem(0);
    addTopLevelItems(m_rows);
    if (current)
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    if (selected)
        selected->setSelected(true);
}

// The state in words: in the state column, read with the row's address by a
// screen reader, and shown over the icon.
void CheckerList::showState(QTreeWidgetItem* item)
{
    const QString ip = item->text(IpColumn);
    const int icon = item->data(IpColumn, kStateIconRole).toInt();
    const bool shared = item->data(IpColumn, kSharedAddressRole).toBool();
    item->setText(StateColumn, report::StateWords(static_cast<DeviceRow::Icon>(icon), shared));
    const QString state = stateText(icon, shared);
    if (state.isEmpty())
        return;
    item->setToolTip(IpColumn, state);
    item->setData(IpColumn, Qt::AccessibleTextRole, QStringLiteral("%1, %2").arg(ip, state));
    for (int column = 0; column < ColumnCount; ++column)
        item->setData(column, Qt::AccessibleDescriptionRole, state);
}

void CheckerList::setRowType(int row, const QString& text)
{
    QTreeWidgetItem* item = m_rows.value(row);
    if (!item)
        return;
    // Qt repaints the one cell, and only while it is in view: most rows of a full shop are not.
    item->setText(TypeColumn, text);
    // The type column keeps its width unless a type would not fit in it.
    fitColumnToContents(TypeColumn, item);
}

void CheckerList::fitColumnToContents(int column, QTreeWidgetItem* item)
{
    // Only the row that changed is measured: the column already fits the others,
    // and measuring them all again for every row would cost the square of the rows.
    const int needed =
        std::max(sizeHintForIndex(indexFromItem(item, column)).width(), header()->sectionSizeHint(column));
    if (needed > columnWidth(column))
        header()->resizeSection(column, needed);
}

int CheckerList::selectedSlot() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return 0;
    return selected.first()->data(IpColumn, kSlotRole).toInt();
}

QString CheckerList::selectedMac() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(IpColumn, kMacRole).toString();
}

bool CheckerList::selectMac(const QString& mac)
{
    if (mac.isEmpty())
        return false;
    const auto found = std::find_if(m_rows.cbegin(), m_rows.cend(), [&mac](const QTreeWidgetItem* item) {
        return item->data(IpColumn, kMacRole).toString() == mac;
    });
    if (found == m_rows.cend())
        return false;
    select(*found);
    return true;
}

void CheckerList::selectFirstRow()
{
    select(topLevelItem(0));
}

void CheckerList::select(QTreeWidgetItem* item)
{
    if (!item)
        return;
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
}

void CheckerList::editNote(QTreeWidgetItem* item)
{
    if (!item)
        item = selectedItems().value(0);
    if (!item || !(item->flags() & Qt::ItemIsEditable))
        return;
    setCurrentItem(item, NoteColumn);
    editItem(item, NoteColumn);
}

void CheckerList::showNote(const QString& mac, const QString& note)
{
    m_notes.insert(mac, note);
    for (QTreeWidgetItem* item : std::as_const(m_rows)) {
        if (item->data(IpColumn, kMacRole).toString() == mac) {
            item->setText(NoteColumn, note);
            fitColumnToContents(NoteColumn, item);
        }
    }
}

void CheckerList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2 && state() != QAbstractItemView::EditingState) {
        event->accept();
        editNote();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter that ends a note's edit comes here too, after the editor has seen it.
    if (enter && state() == QAbstractItemView::EditingState) {
        event->accept();
        return;
    }
    if (enter && selectedSlot() != 0) {
        event->accept();
        emit rowEntered();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CheckerList::showFocus(bool focused)
{
    setPalette(m_palettes[focused ? 1 : 0]);
}
