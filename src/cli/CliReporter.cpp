#include "CliReporter.h"

#include <QStringList>

namespace {
QString stateOf(const DeviceRow& row)
{
    switch (row.icon) {
    case DeviceRow::Icon::NotReachable:
        return QStringLiteral("niedostępna");
    case DeviceRow::Icon::SettingsError:
        return QStringLiteral("błędne ustawienia");
    case DeviceRow::Icon::None:
        break;
    }
    return QStringLiteral("OK");
}
} // namespace

void CliReporter::showMessage(const QString& text)
{
    m_err << text << Qt::endl;
}

void CliReporter::showSocketWarning(const QString& text)
{
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    m_err << QStringLiteral("UWAGA: ") << shown << Qt::endl;
}

void CliReporter::setRowType(int row, const QString& text)
{
    if (row >= 0 && row < m_rows.size()) {
        m_rows[row].hasTypeText = true;
        m_rows[row].typeText = text;
    }
}

void CliReporter::printTable(const DeviceTable& devices) const
{
    const QStringList header{QStringLiteral("IP sprawdzarki"), QStringLiteral("IP serwera"),
                             QStringLiteral("Typ sprawdzarki"), QStringLiteral("Stan"),
                             QStringLiteral("MAC")};
    QList<QStringList> lines{header};
    for (int i = 0; i < m_rows.size(); ++i) {
        const DeviceRow& row = m_rows[i];
        lines << QStringList{row.ip, row.server, row.typeText.trimmed(), stateOf(row), devices[i + 1].MAC};
    }
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList& line : lines) {
        for (int c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    }
    for (const QStringList& line : lines) {
        QString text;
        for (int c = 0; c < line.size(); ++c)
            text += line[c].leftJustified(widths[c] + 2);
        m_out << text.trimmed() << Qt::endl;
    }
    m_out << QStringLiteral("Sprawdzarek: %1").arg(m_rows.size()) << Qt::endl;
}
