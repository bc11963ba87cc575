#pragma once

#include "comm/DeviceTable.h"

#include <QIcon>
#include <QPalette>
#include <QTreeWidget>

// The main window's list of checkers (lvIP): a row for each checker of the
// device table, in the table's order, with its state shown by an icon and
// told in words to a screen reader. A refresh only ever widens its columns.
class CheckerList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CheckerList(QWidget* parent);

    // Each row's state icon: -1 none, 0 not reachable, 1 erroneous module settings.
    static constexpr int kStateIconRole = Qt::UserRole;
    // Whether another row shows the same address.
    static constexpr int kSharedAddressRole = Qt::UserRole + 1;
    // The 32x32 picture that a state icon is shrunk from.
    static QPixmap statePicture(int icon);
    // What the state icons mean, for a screen reader and the icons' tooltips.
    static QString stateText(int icon);
    // A row's whole state in words: its icon's meaning, and whether its address is shared.
    static QString stateText(int icon, bool sharedAddress);
    // The columns of the list; the first three are the program's own.
    enum Column { IpColumn, ServerColumn, TypeColumn, MacColumn, ColumnCount };

    void applyRunTimeTexts();
    // The icons of the rows to come, shrunk from the window's 32x32 pictures.
    void setStateIcons(const QPixmap& notReachable, const QPixmap& settingsError);
    void appendRow(const DeviceRow& row);
    void setRowType(int row, const QString& text);

    // The slot of the device table that the selected row shows (row n is slot n+1); 0 when none.
    int selectedSlot() const;
    void selectRow(int row);
    // The selection is grey while the list does not have the keyboard focus.
    void showFocus(bool focused);

private:
    void fitColumnToContents(int column, int row);
    static void showState(QTreeWidgetItem* item);

    QIcon m_stateIcons[2];
    QIcon m_noStateIcon;
    QPalette m_palettes[2]; // without the focus, with it
};
