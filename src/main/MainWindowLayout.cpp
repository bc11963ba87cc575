// How the main window is laid out: its controls where the window was made to
// have them, the list and the frame growing with it, the buttons keeping to
// its right edge and widening for this platform's fonts, and the size it opens at.
#include "MainWindow.h"

#include "StatusLine.h"
#include "controls/ClassicFont.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace {
// The client area the window was made for: its smallest size.
constexpr int kClientWidth = 505;
constexpr int kClientHeight = 253;
constexpr int kButtonColumnX = 397;
constexpr int kListWidth = 380;
constexpr int kButtonRows[] = {24, 64, 104, 144, 184};
// Rows the window opens with room for beyond those of its smallest size.
constexpr int kMoreRows = 12;

QPushButton* makeButton(QWidget* parent, const char* name, int x, int y)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, 97, 33);
    return button;
}
} // namespace

QSize TForm1::openingSize() const
{
    const int listWidth =
        lvIP->header()->length() + lvIP->frameWidth() * 2 + lvIP->verticalScrollBar()->sizeHint().width();
    const int rowHeight = lvIP->fontMetrics().height() + 4;
    const QSize client =
        centralWidget()->minimumSize() + QSize(std::max(0, listWidth - kListWidth), kMoreRows * rowHeight);
    return {client.width(),
            client.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height()};
}

void TForm1::buildControls()
{
    setFont(controls::classicSansSerif(8));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The size the window was made for is its smallest; the empty labels only extend that area.
    client->setMinimumSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    Bevel1 = new QFrame(client);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 8, 505, 225);

    lvIP = new CheckerList(client);
    lvIP->setGeometry(5, 16, kListWidth, 209);

    bPobierzIP = makeButton(client, "bPobierzIP", kButtonColumnX, kButtonRows[0]);
    bPobierzIP->setDefault(true);
    bPobierzIP->setFont(controls::classicSansSerif(9));
    bZmienIP = makeButton(client, "bZmienIP", kButtonColumnX, kButtonRows[1]);
    Button2 = makeButton(client, "Button2", kButtonColumnX, kButtonRows[2]);
    bUstaw = makeButton(client, "bUstaw", kButtonColumnX, kButtonRows[3]);
    bUstawWsz = makeButton(client, "bUstawWsz", kButtonColumnX, kButtonRows[4]);
    // Enter acts on the button that has the focus; elsewhere it is the refresh.
    for (QPushButton* button : {bZmienIP, Button2, bUstaw, bUstawWsz})
        button->setAutoDefault(true);
    bPobierzIP->setText(QStringLiteral("Refresh"));
    bZmienIP->setText(QStringLiteral("Change IP"));
    Button2->setText(QStringLiteral("Change all IP"));
    bUstaw->setText(QStringLiteral("Set"));
    bUstawWsz->setText(QStringLiteral("Set all"));
    connect(bPobierzIP, &QPushButton::clicked, this, &TForm1::bPobierzIPClick);
    connect(bZmienIP, &QPushButton::clicked, this, &TForm1::lbIPClick);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(bUstaw, &QPushButton::clicked, this, &TForm1::bUstawClick);
    connect(bUstawWsz, &QPushButton::clicked, this, &TForm1::bUstawWszClick);
    // A double click on a note edits it; anywhere else on a row it opens the row.
    connect(lvIP, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == CheckerList::NoteColumn)
            lvIP->editNote(item);
        else
            lvIPDblClick();
    });
    // After the editor has closed: a refusal's box must not stand over an open editor.
    connect(lvIP, &CheckerList::noteEdited, this, &TForm1::keepNote, Qt::QueuedConnection);
    connect(lvIP, &CheckerList::rowEntered, this, &TForm1::lvIPDblClick);

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(357, 176, 36, 33);
    Image1->setPixmap(CheckerList::statePicture(0));
    Image1->hide();
    Image2 = new QLabel(client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(397, 176, 36, 33);
    Image2->setPixmap(CheckerList::statePicture(1));
    Image2->hide();

    Label5 = new QLabel(client);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(0, 0, 3, 13);
    Label1 = new QLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(456, 240, 3, 13);

    m_statusLine = new StatusLine(statusBar());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layOutClient();
}

void TForm1::layOutClient()
{
    const QSize client = centralWidget()->size();
    const int dx = std::max(0, client.width() - kClientWidth - m_extraWidth);
    const int dy = std::max(0, client.height() - kClientHeight);
    Bevel1->setGeometry(0, 8, kClientWidth + m_extraWidth + dx, 225 + dy);
    lvIP->setGeometry(5, 16, kListWidth + dx, 209 + dy);
    const QList<QPushButton*> buttons{bPobierzIP, bZmienIP, Button2, bUstaw, bUstawWsz};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->move(kButtonColumnX + dx, kButtonRows[i]);
}

void TForm1::applyRunTimeTexts()
{
    setWindowTitle(caption());
    bPobierzIP->setText(QStringLiteral("Odśwież listę"));
    bZmienIP->setText(QStringLiteral("Zmień IP"));
    Button2->setText(QStringLiteral("Zmień wszystkie IP"));
    bUstaw->setText(QStringLiteral("Ustaw"));
    bUstawWsz->setText(QStringLiteral("Ustaw wszystkie"));
    fitButtonsToTexts();
    lvIP->applyRunTimeTexts();
}

// The button column was made for a narrower font than this platform has. Where
// a caption would not fit, the buttons widen alike and the window with them.
void TForm1::fitButtonsToTexts()
{
    const QList<QPushButton*> buttons{bPobierzIP, bZmienIP, Button2, bUstaw, bUstawWsz};
    int width = 0;
    for (const QPushButton* button : buttons)
        width = std::max({width, button->width(), button->sizeHint().width()});
    const int extra = width - bPobierzIP->width();
    if (extra <= 0)
        return;
    for (QPushButton* button : buttons)
        button->resize(width, button->height());
    m_extraWidth += extra;
    centralWidget()->setMinimumWidth(kClientWidth + m_extraWidth);
    resize(minimumSizeHint());
    layOutClient();
}

// The keyboard focus must show where it is. The list's selection is grey while
// the list does not have the focus; the button that has it is the one shown as
// the default, as in a dialog, since Enter presses it; elsewhere the refresh is.
void TForm1::showWhereTheFocusIs(QWidget* focused)
{
    const bool onOtherButton = focused != bPobierzIP && qobject_cast<QPushButton*>(focused) &&
                               focused->parentWidget() == centralWidget();
    bPobierzIP->setDefault(!onOtherButton);
    lvIP->showFocus(focused == lvIP);
}
