#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;

// "Hasło modułów": the one password this run logs protected modules in with.
// The field shows dots; what is typed stays in memory and leaves the dialog
// only through password().
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // Opens with the field empty; true when the technician gave a usable password with OK.
    bool ask();
    QString password() const;

    QLineEdit* passwordField() const { return m_field; }

protected:
    void accept() override;

private:
    QLineEdit* m_field;
    QLabel* m_refusal;
};
