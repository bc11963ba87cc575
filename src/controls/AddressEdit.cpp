#include "AddressEdit.h"

#include "platform/InetAddress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kPanelWidth = 120;
constexpr int kPanelHeight = 20;
constexpr int kFieldPitch = 30;

// To assistive technology the control is a group around its four fields, not
// the bare frame its base class would make it.
QAccessibleInterface* addressEditAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TRIPEdit") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

QString octetName(const QString& addressName, int n)
{
    if (addressName.isEmpty())
        return QStringLiteral("Oktet %1").arg(n);
    return QStringLiteral("%1, oktet %2").arg(addressName).arg(n);
}

// A focus move that cannot be made is dropped. Qt would otherwise remember a
// hidden window's target and hand it the focus when the window shows again.
void moveFocusTo(QWidget* target)
{
    if (target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace

using controls::octetFont;

TRIPEdit::TRIPEdit(QWidget* parent) : QFrame(parent)
{
    static const bool accessibleAsGroup = (QAccessible::installFactory(addressEditAccessible), true);
    (void)accessibleAsGroup;
    // Two lowered one-pixel bevels around a white face.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(kPanelWidth, kPanelHeight);

    // Places and sizes come from the size above, once: a later resize moves the
    // panel's edge only, as the dialogs that use other sizes expect.
    const QFont font = octetFont();
    for (int n = 1; n <= 4; ++n) {
        auto* edit = new TIPMaskEdit(this);
        edit->setObjectName(QStringLiteral("inRIP%1").arg(n));
        edit->setGeometry(3 + kFieldPitch * (n - 1), 3, width() / 4 - 5, height() - 4);
        edit->setFont(font);
        edit->setText(QStringLiteral("0"));
        edit->setAccessibleName(octetName(QString(), n));
        connect(edit, &TIPMaskEdit::changed, this, [this, edit] { SecChange(fieldNumber(edit)); });
        connect(edit, &TIPMaskEdit::exited, this, [this, edit] { SecExit(fieldNumber(edit)); });
        connect(edit, &TIPMaskEdit::octetEnded, this, [this, edit] { goToNextField(fieldNumber(edit)); });
        connect(edit, &TIPMaskEdit::addressPasted, this, &TRIPEdit::setIPAddress);
        m_fields[n - 1] = edit;
    }
    for (int j = 1; j <= 3; ++j) {
        auto* dot = new QLabel(QStringLiteral("."), this);
        dot->setFont(font);
        dot->move(25 + kFieldPitch * (j - 1), height() - 17);
        dot->adjustSize();
        // The fields overlap the dots' left edge and stay on top there.
        dot->lower();
        m_separators[j - 1] = dot;
    }
}

TRIPEdit::~TRIPEdit()
{
    // Deleting a focused field moves the focus; no reaction may run on a control
    // that is half gone.
    for (TIPMaskEdit* edit : m_fields)
        edit->disconnect(this);
    for (TIPMaskEdit* edit : m_fields)
        delete edit;
    for (QLabel* dot : m_separators)
        delete dot;
}

void TRIPEdit::paintEvent(QPaintEvent*)
{
    // The sunken panel is drawn as the style draws an edit box's frame, so the
    // control looks like the edit boxes beside it (with the classic Windows
    // style, that is the two lowered bevels themselves).
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = lineWidth();
    if (isAncestorOf(QApplication::focusWidget()))
        option.state |= QStyle::State_HasFocus;
    if (frameShadow() == QFrame::Sunken)
        option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
}

QSize TRIPEdit::sizeHint() const
{
    return {kPanelWidth, kPanelHeight};
}

void TRIPEdit::setAccessibleAddressName(const QString& name)
{
    setAccessibleName(name);
    for (int n = 1; n <= 4; ++n)
        field(n)->setAccessibleName(octetName(name, n));
}

TIPMaskEdit* TRIPEdit::field(int n) const
{
    return m_fields.at(n - 1);
}

int TRIPEdit::fieldNumber(const QObject* field)
{
    return field->objectName().back().digitValue();
}

bool TRIPEdit::IsValidSec(QStringView text)
{
    const std::optional<int> number = controls::readInteger(text);
    return !number || *number <= 255;
}

QString TRIPEdit::IPString() const
{
    QStringList texts;
    for (const TIPMaskEdit* edit : m_fields)
        texts << edit->text();
    return texts.join(u'.');
}

void TRIPEdit::setIPString(const QString& text)
{
    setIPAddress(platform::inetAddr(text));
}

std::optional<quint32> TRIPEdit::IPAddress() const
{
    quint32 value = 0;
    for (int n = 1; n <= 4; ++n) {
        const std::optional<int> number = IPSec(n);
        if (!number)
            return std::nullopt;
        value |= (static_cast<quint32>(*number) & 0xFFu) << (8 * (n - 1));
    }
    return value;
}

void TRIPEdit::setIPAddress(quint32 value)
{
    for (int n = 1; n <= 4; ++n)
        setFieldText(n, QString::number(platform::octet(value, n - 1)));
}

void TRIPEdit::clearAddress()
{
    for (int n = 1; n <= 4; ++n)
        setFieldText(n, QString());
}

bool TRIPEdit::isBlank() const
{
    return std::all_of(m_fields.begin(), m_fields.end(),
                       [](const TIPMaskEdit* edit) { return edit->text().isEmpty(); });
}

std::optional<int> TRIPEdit::IPSec(int n) const
{
    return controls::readInteger(field(n)->text());
}

void TRIPEdit::setIPSec(int n, int value)
{
    setFieldText(n, QString::number(std::min(value, 255)));
}

void TRIPEdit::setFieldText(int n, const QString& text)
{
    // An equal text is not written at all: setText would move the caret, drop
    // the selection and run the field's reaction.
    TIPMaskEdit* edit = field(n);
    if (edit->text() != text)
        edit->setText(text);
}

void TRIPEdit::SecChange(int n)
{
    TIPMaskEdit* edit = field(n);
    if (edit->text().size() != TIPMaskEdit::kMaxChars)
        return;
    if (IsValidSec(edit->text()))
        moveFocusTo(field(n % 4 + 1));
    else
        edit->selectAll();
}

void TRIPEdit::goToNextField(int n)
{
    // Unlike the move at three characters, a dot in the last field does not
    // wrap: there is no octet after the fourth.
    if (n < 4)
        moveFocusTo(field(n + 1));
}

void TRIPEdit::SecExit(int n)
{
    try {
        // Writing 255 gives the field three valid characters, so SecChange moves
        // the focus on, replacing the move that caused this exit.
        if (!IsValidSec(field(n)->text()))
            setIPSec(n, 255);
    } catch (...) {
        QMessageBox::information(window(), QGuiApplication::applicationDisplayName(), QStringLiteral("x"));
    }
}
