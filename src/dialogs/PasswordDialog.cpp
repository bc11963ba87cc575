/*
 * Asks for one more module password, or for all held ones to be forgotten, and reports which as a
 * Choice. ask() resets what the last opening left behind, runs the dialog and reads the answer
 * from the exec() result, m_forgotten and the field. OK passes through accept(), which can refuse
 * the text and keep the dialog open. The caller fetches the text with password() after ask()
 * returns.
 */
#include "PasswordDialog.h"

#include "config/ModulePassword.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("Hasło modułów"));
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("&Hasło, którym program loguje się do modułów chronionych hasłem\n"
                                  "(dochodzi do haseł w pamięci; każdy moduł dostaje to, które "
                                  "przyjmuje):"),
                   this);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("password"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(config::kMaxModulePasswordLength);
    m_field->setAccessibleName(QStringLiteral("Hasło modułów"));
    // Makes the label's "&H" work: Alt+H puts the focus in the field.
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    m_held = new QLabel(this);
    m_held->setObjectName(QStringLiteral("held"));
    layout->addWidget(m_held);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->hide();
    layout->addWidget(m_refusal);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    m_forget = buttons->addButton(QStringLiteral("&Zapomnij hasła"), QDialogButtonBox::DestructiveRole);
    m_forget->setObjectName(QStringLiteral("forget"));
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so this runs the override below with its check, although it names
    // QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the destructive role sets off neither accepted nor rejected, so it needs its
    // own connection. It calls QDialog::accept() directly to skip the password check: what is in
    // the field does not matter when forgetting.
    connect(m_forget, &QPushButton::clicked, this, [this] {
        m_forgotten = true;
        QDialog::accept();
    });
    layout->addWidget(buttons);
}

PasswordDialog::Choice PasswordDialog::ask(int held)
{
    // The same dialog can be asked again, and the field keeps its text after closing, so each
    // opening starts by clearing it.
    m_field->clear();
    m_refusal->hide();
    m_forgotten = false;
    m_held->setText(held == 0
                        ? QStringLiteral("W pamięci nie ma żadnego hasła: działają tylko moduły bez hasła.")
                        : QStringLiteral("Haseł w pamięci tego uruchomienia programu: %1.").arg(held));
    m_forget->setVisible(held > 0);
    m_field->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    if (!accepted)
        return Choice::Cancelled;
    // Tested before the field, so a password typed before "Zapomnij hasła" was pressed is not
    // reported as Added.
    if (m_forgotten)
        return Choice::Forgotten;
    // If accept() lets an empty field through, there is nothing to add and the answer counts as
    // Cancelled.
    return m_field->text().isEmpty() ? Choice::Cancelled : Choice::Added;
}

// Meant to be read after Added; after a cancel the field may still hold what was typed.
QString PasswordDialog::password() const
{
    return m_field->text();
}

void PasswordDialog::accept()
{
    // A refusal returns without closing, so exec() in ask() goes on running and the text stays to
    // be corrected.
    if (const std::optional<QString> refusal = config::ModulePasswordRefusal(m_field->text())) {
        m_refusal->setText(*refusal);
        m_refusal->show();
        m_field->setFocus();
        return;
    }
    QDialog::accept();
}
