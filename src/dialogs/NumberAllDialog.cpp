#include "NumberAllDialog.h"

#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "controls/ClassicFont.h"
#include "controls/RIPEdit.h"

#include <QLabel>
#include <QPushButton>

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
    const config::AssignmentOutcome outcome = config::NumberEveryChecker(m_engine, IPPoczatkowe->IPString());
    if (!outcome.message.isEmpty()) {
        showMessage(outcome.message);
        return;
    }
    refreshMainWindowThenClose(outcome);
}

void TForm5::bCofnijClick()
{
    close();
    if (QWidget* window = m_main.window)
        window->repaint();
}
