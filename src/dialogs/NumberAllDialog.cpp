#include "NumberAllDialog.h"

#include "comm/Engine.h"
#include "comm/TibboProtocol.h"
#include "config/AddressRules.h"
#include "controls/ClassicFont.h"
#include "controls/RIPEdit.h"
#include "platform/InetAddress.h"

#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <optional>

namespace {
const QString kBadStartingAddress = QStringLiteral("Błędny początkowy adres IP");

// The next address of the numbering: the last octet goes up by one, 255 wraps to 0.
std::uint32_t nextInLastOctet(std::uint32_t value)
{
    const std::uint32_t last = (static_cast<std::uint32_t>(platform::octet(value, 3)) + 1) & 0xFFu;
    return (value & 0x00FFFFFFu) | (last << 24);
}

// Stepping the last octet alone runs into the subnet's broadcast and network
// addresses, which no checker can use: they are passed over. The last octet
// has 256 values, so a search that comes back to where it began gives up.
std::optional<std::uint32_t> firstAcceptableFrom(std::uint32_t value)
{
    for (int step = 0; step < 256; ++step) {
        if (config::IsAcceptableCheckerIp(platform::inetNtoa(value)))
            return value;
        value = nextInLastOctet(value);
    }
    return std::nullopt;
}
} // namespace

TForm5::TForm5(Engine& engine, MainWindowAccess main, QWidget* parent)
    : AddressDialog(engine, std::move(main), parent)
{
    setObjectName(QStringLiteral("Form5"));
    setFixedSize(314, 114);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(controls::classicSansSerif(10));
    Label1->move(104, 18);
    IPPoczatkowe = makeAddressField("IPPoczatkowe", QRect(96, 40, 128, 20));
    IPPoczatkowe->setIPString(QStringLiteral("0.0.0.0"));
    placeButtons(80, 45, 197);

    FormCreate();
}

void TForm5::FormCreate()
{
    setWindowTitle(QStringLiteral("Ustawienia IP wszystkim sprawdzarkom"));
    Label1->setText(QStringLiteral("Początkowy numer IP:"));
    Label1->adjustSize();
    labelAddressField(Label1);
    setButtonTexts();
}

void TForm5::bZapiszClick()
{
    const QString start = IPPoczatkowe->IPString();
    std::uint32_t value = platform::inetAddr(start);
    if (!config::IsAcceptableCheckerIp(start)) {
        showMessage(kBadStartingAddress);
        return;
    }
    // Slot 255 is never numbered; a failure stops the pass where it happened,
    // and the checkers numbered before it keep their new addresses.
    for (int slot = 1; slot < kSlotCount && m_engine.Devices[slot].inUse(); ++slot) {
        const std::optional<std::uint32_t> acceptable = firstAcceptableFrom(value);
        if (!acceptable) {
            showMessage(kBadStartingAddress);
            return;
        }
        value = *acceptable;
        // Copied: a refresh started during the wait refills the table.
        const QString mac = m_engine.Devices[slot].MAC;
        const int code = m_engine.AssignIpByMac(platform::inetNtoa(value), mac, kAssignRepeats);
        if (code != tibbo::kSuccess) {
            showMessage(tibbo::ErrorText(code));
            return;
        }
        value = nextInLastOctet(value);
    }
    refreshMainWindowThenClose();
}

void TForm5::bCofnijClick()
{
    close();
    if (QWidget* window = m_main.window)
        window->repaint();
}
