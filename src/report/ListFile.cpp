#include "ListFile.h"

#include "ScanRecords.h"
#include "comm/Engine.h"
#include "config/CheckerNotes.h"
#include "config/FileErrors.h"

#include <QDir>
#include <QSaveFile>
#include <QTextStream>

namespace report {

bool SaveCheckerList(const Engine& engine, const QString& path, QString* error)
{
    const Format format =
        path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? Format::Json : Format::SpreadsheetCsv;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        QTextStream out(&file);
        QString notice;
        const config::CheckerNotes notes =
            config::CheckerNotes::load(config::NotesPath(engine.settings()), &notice);
        printRecords(out, ScanColumns() << NoteColumn(), ScanRecords(engine, notes), format);
        out.flush();
        if (out.status() == QTextStream::Ok && file.commit())
            return true;
    }
    *error = QStringLiteral("Nie można zapisać listy do pliku %1: %2")
                 .arg(QDir::toNativeSeparators(path), config::FileErrorText(file));
    return false;
}

} // namespace report
