#include "ChangeIpDialog.h"

#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "controls/AddressEdit.h"

#include <QLabel>
#include <QPushButton>

namespace {
QString macText(const QString& mac)
{
    return QStringLiteral("MAC: %1").arg(mac);
}
} // namespace

TForm3::TForm3(Engine& engine, MainWindowAccess main, QWidget* parent)
    : AddressDialog(engine, std::move(main), parent)
{
    setObjectName(QStringLiteral("Form3"));
    // Taller than it was made by the line of the MAC above the field.
    constexpr int kMacLine = 12;
    setFixedSize(286, 101 + kMacLine);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setText(macText(QStringLiteral("255.255.255.255.255.255")));
    Label2->setGeometry(8, 10, width() - 16, Label2->sizeHint().height());
    Label2->clear();
    reIP = makeAddressField("reIP", QRect(77, 24 + kMacLine, 120, 20));
    // No label stands beside the field; a screen reader still says what it is for.
    reIP->setAccessibleAddressName(QStringLiteral("Nowy numer IP"));
    placeButtons(64 + kMacLine, 45, 165);

    FormCreate();
}

void TForm3::FormCreate()
{
    setWindowTitle(QStringLiteral("Zmiana numeru IP"));
    setButtonTexts();
}

void TForm3::openFor(const QString& ip, const QString& mac)
{
    // On the screen while it is filled, as the program has always opened it;
    // hiding it again gives the activation back to the main window.
    show();
    fillFor(ip, mac);
    if (m_main.hideAfterSetup)
        m_main.hideAfterSetup(this);
    else
        hide();
    exec();
}

void TForm3::fillFor(const QString& ip, const QString& mac)
{
    reIP->setIPString(ip);
    m_mac = mac;
    Label2->setText(macText(mac));
}

void TForm3::bZapiszClick()
{
    const QString newIp = reIP->IPString();
    // Refused before anything is asked: a question about an address that cannot be had is no question.
    if (const std::optional<QString> refusal = config::NewCheckerIpRefusal(m_engine, newIp, m_mac)) {
        showMessage(*refusal);
        return;
    }
    if (!mayLeaveThisComputersNetworks(newIp))
        return;
    const config::AssignmentOutcome outcome = config::ChangeCheckerIp(m_engine, newIp, m_mac);
    if (!outcome.message.isEmpty()) {
        showMessage(outcome.message);
        return;
    }
    config::WaitForReaddressedModule(m_engine);
    refreshMainWindowThenClose(outcome);
}

void TForm3::bCofnijClick()
{
    close();
    if (QWidget* window = m_main.window) {
        window->setEnabled(true);
        window->show();
    }
}

void TForm3::FormClose()
{
    // Closing by the window frame only closes: nothing is sent and nothing refreshed.
}

void TForm3::closeEvent(QCloseEvent* event)
{
    FormClose();
    AddressDialog::closeEvent(event);
}
