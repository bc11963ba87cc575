#pragma once

#include "OctetField.h"

#include <QFrame>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

class QLabel;

// The IPv4 address edit control of every dialog. A sunken white
// panel holds four octet fields with a dot between neighbours; the texts of the
// fields are the only store of the address.
class TRIPEdit : public QFrame {
    Q_OBJECT
    // IPString is the one property whose read cannot fail; IPAddress and the
    // octets are read through std::optional (see below).
    Q_PROPERTY(QString IPString READ IPString WRITE setIPString)

public:
    explicit TRIPEdit(QWidget* parent = nullptr);
    ~TRIPEdit() override;

    // The four texts joined by "." exactly as they stand: "010", "" and "1.5"
    // come through untouched; the reader checks the address itself.
    QString IPString() const;
    // Through inet_addr: short forms and octal parts are expanded, and a text
    // it rejects shows 255.255.255.255.
    void setIPString(const QString& text);

    // Read in the order that the write takes and that inet_addr returns: field 1
    // in the lowest byte, field 4 in the highest, each number cut to its low
    // eight bits. No value when a field does not read as a number.
    std::optional<quint32> IPAddress() const;
    void setIPAddress(quint32 value);
    // Every field empty: no address at all, as where a value is unknown.
    void clearAddress();
    bool isBlank() const;

    // Field n's number without a range check ("300" reads 300); no value when
    // the text does not read as a number.
    std::optional<int> IPSec(int n) const;
    // Values above 255 are written as 255; negative ones stay as they are.
    void setIPSec(int n, int value);

    std::optional<int> IP1Sec() const { return IPSec(1); }
    std::optional<int> IP2Sec() const { return IPSec(2); }
    std::optional<int> IP3Sec() const { return IPSec(3); }
    std::optional<int> IP4Sec() const { return IPSec(4); }
    void setIP1Sec(int value) { setIPSec(1, value); }
    void setIP2Sec(int value) { setIPSec(2, value); }
    void setIP3Sec(int value) { setIPSec(3, value); }
    void setIP4Sec(int value) { setIPSec(4, value); }

    // Field n, 1 to 4 ("inRIP1" to "inRIP4").
    TIPMaskEdit* field(int n) const;

    // The name a screen reader gives the control, usually the text of the label
    // beside it; each field is named after it with the octet it holds
    // ("IP routera sieci, oktet 1").
    void setAccessibleAddressName(const QString& name);

    // A text is valid unless it reads as a number above 255.
    static bool IsValidSec(QStringView text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SecChange(int n);
    void SecExit(int n);
    void goToNextField(int n);
    void setFieldText(int n, const QString& text);
    static int fieldNumber(const QObject* field);

    std::array<TIPMaskEdit*, 4> m_fields{};
    std::array<QLabel*, 3> m_separators{};
};
