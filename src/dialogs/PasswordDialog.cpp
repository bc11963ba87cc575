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
    auto* label = new QLabel(QStringLiteral("&Hasło, którym program loguje się do modułów chronionych "
                                            "hasłem\n(puste: tylko moduły bez hasła):"),
                             this);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("password"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(config::kMaxModulePasswordLength);
    m_field->setAccessibleName(QStringLiteral("Hasło modułów"));
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->hide();
    layout->addWidget(m_refusal);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool PasswordDialog::ask()
{
    m_field->clear();
    m_refusal->hide();
    m_field->setFocus();
    return exec() == QDialog::Accepted;
}

QString PasswordDialog::password() const
{
    return m_field->text();
}

void PasswordDialog::accept()
{
    if (const std::optional<QString> refusal = config::ModulePasswordRefusal(m_field->text())) {
        m_refusal->setText(*refusal);
        m_refusal->show();
        m_field->setFocus();
        return;
    }
    QDialog::accept();
}
