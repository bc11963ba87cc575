#pragma once

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

// "Hasło modułów": adds a password to those this run logs protected modules in
// with, each module with the one it accepts; or forgets them all. The field
// shows dots; what is typed stays in memory and leaves the dialog only through
// password().
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Cancelled, Added, Forgotten };

    explicit PasswordDialog(QWidget* parent = nullptr);

    // Opens with the field empty, saying how many passwords are held.
    Choice ask(int held);
    QString password() const;

    QLineEdit* passwordField() const { return m_field; }
    QPushButton* forgetButton() const { return m_forget; }

protected:
    void accept() override;

private:
    QLineEdit* m_field;
    QLabel* m_held;
    QLabel* m_refusal;
    QPushButton* m_forget;
    bool m_forgotten = false;
};
