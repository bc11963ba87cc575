#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// "Przywróć z kopii": the backups of the backup folder, newest first, each
// named by its date and time, its job and how many checkers it holds; a file
// that is not a readable backup is listed with the reason and cannot be chosen.
class BackupListDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupListDialog(const QString& folder, QWidget* parent = nullptr);

    // The backup chosen with "Przywróć"; empty when the dialog was cancelled.
    QString chosenFile() const { return m_chosen; }

    QListWidget* list() const { return m_list; }
    QPushButton* restoreButton() const { return m_restore; }

protected:
    void accept() override;

private:
    void fill(const QString& folder);

    QListWidget* m_list;
    QPlainTextEdit* m_contents;
    QLabel* m_empty;
    QPushButton* m_restore;
    QString m_chosen;
};
