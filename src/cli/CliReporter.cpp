/*
 * Writes messages and progress as plain lines to one stream. A checker's line stays open while
 * dots are added, and m_lineOpen remembers it so that the next full line starts afresh. Without
 * m_progress only messages are shown.
 */
#include "CliReporter.h"

#include <QDir>

void CliReporter::showMessage(const QString& text)
{
    endProgressLine();
    m_err << text << Qt::endl;
}

void CliReporter::showSocketWarning(const QString& text)
{
    // The window's box breaks its lines with carriage returns; a terminal wants line feeds.
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    showMessage(QStringLiteral("UWAGA: ") + shown);
}

void CliReporter::clearRows()
{
    progress(QStringLiteral("Wyszukiwanie sprawdzarek…"));
}

void CliReporter::stepProgress()
{
    if (!m_progress)
        return;
    m_err << '.' << Qt::flush;
    m_lineOpen = true;
}

void CliReporter::checkerStarted(int number, int count, const QString& ip)
{
    if (!m_progress)
        return;
    endProgressLine();
    m_err << QStringLiteral("[%1/%2] %3 ").arg(number).arg(count).arg(ip) << Qt::flush;
    m_lineOpen = true;
}

void CliReporter::progress(const QString& text)
{
    if (!m_progress)
        return;
    endProgressLine();
    m_err << text << Qt::endl;
}

void CliReporter::endProgressLine()
{
    if (!m_lineOpen)
        return;
    m_err << Qt::endl;
    m_lineOpen = false;
}

// Goes through progress(), so a run without progress does not tell the path.
void CliReporter::tellBackup()
{
    if (!m_backup.isEmpty())
        progress(QStringLiteral("Kopia ustawień: %1").arg(QDir::toNativeSeparators(m_backup)));
}
