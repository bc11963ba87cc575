/*
 * Shows a planned numbering as a table and asks whether to carry it out. The constructor builds
 * everything from the plan in one go: the rows, a minimum size worked out from them, notes on
 * skipped or missing addresses, and the two answers. The plan is read only there and not kept.
 * confirm() is the way in for callers: it runs the dialog and turns its result into a bool.
 * Nothing here changes a checker.
 */
#include "NumberingPreview.h"

#include "config/AddressAssignment.h"
#include "controls/ClassicFont.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Rows shown at once; a larger shop scrolls.
constexpr int kRowsShown = 24;

// The label is made without a parent; adding it to a layout already installed on the dialog gives
// it one, and with it an owner.
QLabel* addLabel(QVBoxLayout* layout, const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}
} // namespace

NumberingPreview::NumberingPreview(const config::PlannedNumbering& plan, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NumberingPreview"));
    setFont(controls::classicSansSerif(8));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Nowe adresy IP sprawdzarek"));
    auto* layout = new QVBoxLayout(this);

    QLabel* intro =
        addLabel(layout, "intro", QStringLiteral("Sprawdzarki otrzymają nowe adresy IP w tej kolejności:"));
    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("plan"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This also sets the number of columns, which the resizing loop below relies on.
    m_list->setHeaderLabels({QStringLiteral("Lp."), QStringLiteral("MAC"), QStringLiteral("Obecny adres IP"),
                             QStringLiteral("Nowy adres IP")});
    // A stretched last column would make the header's length follow the widget's width instead of
    // the texts, and the minimum width below is taken from that length.
    m_list->header()->setStretchLastSection(false);
    for (qsizetype i = 0; i < plan.changes.size(); ++i) {
        const config::AddressChange& change = plan.changes[i];
        auto* item =
            new QTreeWidgetItem(m_list, {QString::number(i + 1), change.mac, change.oldIp, change.newIp});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Done once the rows are in, because the widths are measured from their texts.
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    intro->setBuddy(m_list);
    m_list->setAccessibleName(QStringLiteral("Nowe adresy IP sprawdzarek"));
    layout->addWidget(m_list, 1);
    // Every column whole, and as many rows as a shop has, up to a screenful.
    const int rows = std::clamp(static_cast<int>(plan.changes.size()), 1, kRowsShown);
    // Row 0 can stand for all since the rows share one height; an empty list has none to measure,
    // so the font's height plus 4 takes its place.
    const int rowHeight =
        m_list->topLevelItemCount() > 0 ? m_list->sizeHintForRow(0) : m_list->fontMetrics().height() + 4;
    const int frame = m_list->frameWidth() * 2;
    // The scroll bar's width is counted even when all rows fit, so that its appearing does not
    // push the last column out of view.
    m_list->setMinimumSize(m_list->header()->length() + m_list->verticalScrollBar()->sizeHint().width() +
                               frame,
                           m_list->header()->sizeHint().height() + rows * rowHeight + frame);

    if (!plan.passedOver.isEmpty()) {
        QStringList passed;
        for (const config::PassedOverAddress& address : plan.passedOver)
            passed << QStringLiteral("%1 (%2)").arg(address.address, address.reason);
        addLabel(layout, "passedOver",
                 QStringLiteral("Pominięte adresy, zajęte: ") + passed.join(QStringLiteral(", ")) +
                     QLatin1Char('.'));
    }
    // The plan can still be agreed to; this only tells the technician that it does not reach
    // everyone.
    if (!plan.complete)
        addLabel(
            layout, "incomplete",
            QStringLiteral("Dla pozostałych sprawdzarek zabraknie wolnych adresów: zostaną przy swoich."));
    addLabel(layout, "question", QStringLiteral("Czy nadać te adresy?"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
    // Whether or not Qt's own Polish texts are installed.
    buttons->button(QDialogButtonBox::Yes)->setText(QStringLiteral("&Tak"));
    buttons->button(QDialogButtonBox::No)->setText(QStringLiteral("&Nie"));
    buttons->button(QDialogButtonBox::Yes)->setDefault(true);
    // Yes and No carry roles that the button box reports as accepted and rejected, so no button
    // needs a connection of its own.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The answer is the question's to give: the focus starts on it, not in the list.
    buttons->button(QDialogButtonBox::Yes)->setFocus();
}

// Blocks until answered. Esc and the window's close button end in Rejected, so anything but "Tak"
// gives false.
bool NumberingPreview::confirm(const config::PlannedNumbering& plan, QWidget* parent)
{
    NumberingPreview preview(plan, parent);
    return preview.exec() == QDialog::Accepted;
}
