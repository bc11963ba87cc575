/*
 * Lists the settings backups of a folder, previews the checkers in the selected one and hands back
 * the path of the one accepted. The constructor builds the widgets and connects the signals before
 * it calls fill(), because the row selected there fills the preview through currentItemChanged.
 * Each row carries its path and preview text as item data, so no file is read again when the
 * selection moves. The enabled flag of a row marks it as restorable, and the button state, the
 * first selection and accept() all go by it.
 */
#include "BackupListDialog.h"

#include "config/Backup.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kContentsRole = Qt::UserRole + 1;
} // namespace

BackupListDialog::BackupListDialog(const QString& folder, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BackupListDialog"));
    setWindowTitle(QStringLiteral("Przywróć z kopii"));
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("&Kopie ustawień, od najnowszej (zapisywane przed każdą zmianą):"), this);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbBackups"));
    m_list->setAccessibleName(QStringLiteral("Kopie ustawień"));
    m_list->setMinimumWidth(m_list->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    label->setBuddy(m_list);
    layout->addWidget(m_list);
    // What the chosen backup holds: which checkers it would put back, and where.
    auto* contentsLabel = new QLabel(QStringLiteral("&Sprawdzarki w kopii (MAC – adres IP):"), this);
    layout->addWidget(contentsLabel);
    m_contents = new QPlainTextEdit(this);
    m_contents->setObjectName(QStringLiteral("backupContents"));
    m_contents->setAccessibleName(QStringLiteral("Sprawdzarki w kopii"));
    m_contents->setReadOnly(true);
    m_contents->setMaximumHeight(m_contents->fontMetrics().lineSpacing() * 7);
    contentsLabel->setBuddy(m_contents);
    layout->addWidget(m_contents);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("noBackups"));
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    auto* buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(QStringLiteral("&Przywróć"), QDialogButtonBox::AcceptRole);
    m_restore->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so the button and an activated row both end in this class's override,
    // which records the path first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // `item` is null when no row is current; the button is then disabled and the preview
        // emptied.
        m_restore->setEnabled(item && (item->flags() & Qt::ItemIsEnabled));
        m_contents->setPlainText(item ? item->data(kContentsRole).toString() : QString());
    });
    layout->addWidget(buttons);
    fill(folder);
}

void BackupListDialog::fill(const QString& folder)
{
    for (const QString& path : config::BackupFiles(folder)) {
        const config::ReadBackup read = config::ReadBackupFile(path);
        const QString name = QFileInfo(path).fileName();
        // Giving m_list as the parent appends the item and makes the list its owner. The refusal
        // text is used only when there is no backup to describe.
        auto* item = new QListWidgetItem(read.backup ? config::DescribeBackup(*read.backup)
                                                     : name + QStringLiteral(": ") + read.refusal,
                                         m_list);
        item->setData(kPathRole, path);
        if (read.backup)
            item->setData(kContentsRole, config::DescribeCheckers(*read.backup).join(QLatin1Char('\n')));
        item->setToolTip(QDir::toNativeSeparators(path));
        if (!read.backup)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    // Selects the first restorable row: with row 0 refused and rows 1 and 2 readable, row 1
    // becomes current.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->flags() & Qt::ItemIsEnabled) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    // True for an empty folder and also for one whose files were all refused; those rows stay
    // listed with their reasons. The button is set here as well, since without a current row
    // currentItemChanged has not fired to disable it.
    const bool none = m_list->currentItem() == nullptr;
    m_restore->setEnabled(!none);
    m_empty->setVisible(none);
    m_empty->setText(QStringLiteral("W folderze %1 nie ma kopii ustawień do przywrócenia.")
                         .arg(QDir::toNativeSeparators(folder)));
    m_list->setFocus();
}

// Without an enabled current row the dialog stays open and m_chosen is left as it was. The path is
// stored before QDialog::accept() ends the dialog, so the caller finds it in chosenFile().
void BackupListDialog::accept()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_chosen = item->data(kPathRole).toString();
    QDialog::accept();
}
