#pragma once

#include <QDialog>

namespace config {
struct PlannedNumbering;
}
class QTreeWidget;

// What "Zmień wszystkie IP" will do, shown before anything is sent: each
// checker's MAC, present address and new address, in the order the addresses
// will be given. "Tak" numbers; "Nie" and Esc leave every checker as it is.
// A list rather than a box's text, so that a shop of thirty stays readable
// and a screen reader reads it row by row.
class NumberingPreview : public QDialog {
    Q_OBJECT
public:
    NumberingPreview(const config::PlannedNumbering& plan, QWidget* parent);

    // Shows the plan modally over `parent`; true when the answer is "Tak".
    static bool confirm(const config::PlannedNumbering& plan, QWidget* parent);

    QTreeWidget* list() const { return m_list; }

private:
    QTreeWidget* m_list;
};
