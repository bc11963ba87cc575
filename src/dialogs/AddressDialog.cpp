/*
 * Carries what dialogs that give a checker a new address have in common: buttons, focus, message
 * boxes, the out-of-reach question and the closing refresh. A derived dialog first creates its
 * field with makeAddressField, since placeButtons, labelAddressField and the focus handling reach
 * it through the virtual addressField(). A message or a refused question ends in backToTheAddress.
 * After a change, refreshMainWindowThenClose runs the refresh, reports checkers left unanswered
 * and then accepts.
 */
#include "AddressDialog.h"

#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "config/AddressRules.h"
#include "config/JobSummary.h"
#include "controls/AddressEdit.h"
#include "controls/ClassicFont.h"
#include "controls/InformationBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

bool MayLeaveThisComputersNetworks(QWidget* owner, const EngineSettings& settings, const QString& address)
{
    const std::optional<QString> warning = config::LeavesThisComputersNetworks(settings, address);
    return !warning || controls::askYesNo(owner, *warning + QStringLiteral("\nCzy mimo to nadać ten adres?"));
}

// The lambdas call the virtual handlers at click time, when the derived object is complete.
// addressField() is still pure virtual here, so geometry and tab order wait for placeButtons.
AddressDialog::AddressDialog(Engine& engine, MainWindowAccess main, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_main(std::move(main))
{
    setFont(controls::classicSansSerif(8));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    bCofnij = new QPushButton(this);
    bCofnij->setObjectName(QStringLiteral("bCofnij"));
    bZapisz = new QPushButton(this);
    bZapisz->setObjectName(QStringLiteral("bZapisz"));
    bZapisz->setDefault(true);
    connect(bCofnij, &QPushButton::clicked, this, [this] { bCofnijClick(); });
    connect(bZapisz, &QPushButton::clicked, this, [this] { bZapiszClick(); });
}

TRIPEdit* AddressDialog::makeAddressField(const char* objectName, const QRect& geometry)
{
    auto* field = new TRIPEdit(this);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setGeometry(geometry);
    return field;
}

// Needs the derived class's field to exist, because the tab order is chained from its last octet:
// field 4, then bCofnij, then bZapisz.
void AddressDialog::placeButtons(int y, int cofnijX, int zapiszX)
{
    bCofnij->setGeometry(cofnijX, y, 75, 25);
    bZapisz->setGeometry(zapiszX, y, 75, 25);
    setTabOrder(addressField()->field(4), bCofnij);
    setTabOrder(bCofnij, bZapisz);
}

void AddressDialog::setButtonTexts()
{
    bCofnij->setText(QStringLiteral("Cofnij"));
    bZapisz->setText(QStringLiteral("Zapisz"));
}

void AddressDialog::labelAddressField(QLabel* label)
{
    label->setBuddy(addressField()->field(1));
    // Blanks go first so that a colon before them is found: "Adres IP: " becomes "Adres IP".
    QString name = label->text().trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    addressField()->setAccessibleAddressName(name);
}

void AddressDialog::showMessage(const QString& text)
{
    controls::showInformationBox(this, text);
    backToTheAddress();
}

bool AddressDialog::mayLeaveThisComputersNetworks(const QString& address)
{
    if (MayLeaveThisComputersNetworks(this, m_engine.settings(), address))
        return true;
    backToTheAddress();
    return false;
}

void AddressDialog::backToTheAddress()
{
    if (isVisible()) {
        activateWindow();
        addressField()->field(1)->setFocus(Qt::OtherFocusReason);
    }
}

void AddressDialog::refreshMainWindowThenClose(const config::AssignmentOutcome& outcome)
{
    if (m_main.refresh) {
        m_main.refresh();
        // `outcome` is const, so the check gets a copy, and the summary is built from that same
        // copy after the check.
        config::AssignmentOutcome checked = outcome;
        const QString unanswered = config::UnansweredAssignments(checked, m_engine.Devices);
        if (!unanswered.isEmpty()) {
            m_engine.jobProgress().jobEnded(config::AssignmentSummary(checked));
            // The box is modal, so accept() below runs only once it has been closed.
            showMessage(unanswered);
        }
    }
    accept();
}

void AddressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // As a dialog box gives its first control the focus with the text selected, so typing replaces it.
    addressField()->field(1)->setFocus(Qt::OtherFocusReason);
}

void AddressDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc is the "Cofnij" button, with all that button does, not a bare reject.
    if (event->matches(QKeySequence::Cancel)) {
        bCofnij->click();
        event->accept();
        return;
    }
    // Enter reaches the default button through QDialog's own handling.
    QDialog::keyPressEvent(event);
}
