#pragma once

#include "comm/DeviceTable.h"
#include "report/ListFile.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QPalette>
#include <QTreeWidget>

// The main window's list of checkers (lvIP): a row for each checker of the
// device table, in the table's order, with its state shown by an icon and
// told in words, in its own column and to a screen reader. A click on a
// column's header sorts the view by that column (addresses by their numbers),
// a second click the other way, a third back to the table's order, which every
// refresh restores; each row keeps the slot it shows, so the view's order
// never changes which checker a command acts on. A refresh only ever widens
// the columns. Enter on a row opens it; elsewhere it is the window's. The
// note column is the technician's: F2, or a double click on the note, edits
// it in place, and the owner decides whether the note is kept.
class CheckerList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CheckerList(QWidget* parent);

    // Each row's state icon: -1 none, 0 not reachable, 1 erroneous module settings.
    static constexpr int kStateIconRole = Qt::UserRole;
    // Whether another row shows the same address.
    static constexpr int kSharedAddressRole = Qt::UserRole + 1;
    // The slot of the device table that the row shows.
    static constexpr int kSlotRole = Qt::UserRole + 2;
    // The module's MAC, by which a checker is found again after a refresh.
    static constexpr int kMacRole = Qt::UserRole + 3;
    // The 32x32 picture that a state icon is shrunk from.
    static QPixmap statePicture(int icon);
    // What the state icons mean, for a screen reader and the icons' tooltips.
    static QString stateText(int icon);
    // A row's whole state in words: its icon's meaning, and whether its address is shared.
    static QString stateText(int icon, bool sharedAddress);
    // The columns of the list, as people read it wherever it is shown or saved.
    enum Column {
        IpColumn = report::ListIp,
        ServerColumn = report::ListServer,
        TypeColumn = report::ListType,
        RouterColumn = report::ListRouter,
        StateColumn = report::ListState,
        MacColumn = report::ListMac,
        NoteColumn = report::ListNote,
        ColumnCount = report::ListColumnCount
    };

    void applyRunTimeTexts();
    // The icons of the rows to come, shrunk from the window's 32x32 pictures.
    void setStateIcons(const QPixmap& notReachable, const QPixmap& settingsError);
    // The rows come in the table's order: the next one shows the next slot.
    void clearRows();
    // The notes the rows to come show, by MAC.
    void setNotes(const QMap<QString, QString>& notes) { m_notes = notes; }
    void appendRow(const DeviceRow& row);
    int rowsListed() const { return static_cast<int>(m_rows.size()); }
    // `row` in the table's order: the row of slot row+1.
    void setRowType(int row, const QString& text);

    // The slot of the device table that the selected row shows; 0 when none.
    int selectedSlot() const;
    // The MAC of the selected row's checker; empty when none.
    QString selectedMac() const;
    // Selects the row of the checker with that MAC; false when none is listed.
    bool selectMac(const QString& mac);
    void selectFirstRow();
    // The selection is grey while the list does not have the keyboard focus.
    void showFocus(bool focused);
    // Opens the editor of the note of the row of `item`, or of the selected row.
    void editNote(QTreeWidgetItem* item = nullptr);
    // Shows the note the checker with that MAC now has.
    void showNote(const QString& mac, const QString& note);

signals:
    // Enter on a selected row, which opens it as a double click does.
    void rowEntered();
    // The technician ended an edit of a checker's note with Enter: the list
    // shows the new note only once it is kept (showNote).
    void noteEdited(const QString& mac, const QString& note);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitColumnToContents(int column, QTreeWidgetItem* item);
    void fitColumnsToWidestTexts();
    void select(QTreeWidgetItem* item);
    void sortByHeader(int column);
    void showSortedRows();
    static void showState(QTreeWidgetItem* item);

    static constexpr int kStateIconCount = 3; // not reachable, erroneous settings, protected
    QIcon m_stateIcons[kStateIconCount];
    QIcon m_noStateIcon;
    QPalette m_palettes[2];         // without the focus, with it
    QList<QTreeWidgetItem*> m_rows; // in the table's order: m_rows[n] shows slot n+1
    QMap<QString, QString> m_notes;
    int m_sortColumn = -1; // -1: the table's order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
