#pragma once

#include "comm/Reporter.h"

#include <QList>
#include <QTextStream>

// Reports to a terminal: messages go to standard error as they come, the list
// is printed as a table once it is complete.
class CliReporter : public Reporter {
public:
    CliReporter(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

    void showMessage(const QString& text) override;
    void showSocketWarning(const QString& text) override;
    void terminate() override { m_terminated = true; }
    void clearRows() override { m_rows.clear(); }
    void appendRow(const DeviceRow& row) override { m_rows << row; }
    void setRowType(int row, const QString& text) override;

    bool terminated() const { return m_terminated; }
    void printTable(const DeviceTable& devices) const;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    QList<DeviceRow> m_rows;
    bool m_terminated = false;
};
