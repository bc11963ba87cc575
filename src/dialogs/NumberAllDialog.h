#pragma once

#include "AddressDialog.h"

class QLabel;
class QProgressBar;
namespace controls {
class FramePainter;
}

// Unit5: numbers every checker of the device table upwards from a starting
// address, in the order the last refresh listed them, once the technician has
// seen and agreed to what it will do. The starting address is kept between
// openings. While it numbers, it shows which checker it is at,
// and "Zapisz" cannot start a second numbering.
class TForm5 : public AddressDialog {
    Q_OBJECT
public:
    explicit TForm5(Engine& engine, MainWindowAccess main, QWidget* parent = nullptr);

    QLabel* Label1;
    TRIPEdit* IPPoczatkowe;

    void FormCreate();
    void bZapiszClick() override;
    void bCofnijClick() override;

    // The numbering is at checker `number` of `count`, at present address `ip`.
    void showProgress(int number, int count, const QString& ip);

protected:
    TRIPEdit* addressField() const override { return IPPoczatkowe; }

private:
    // Whether the numbering typed may start: its starting address is one, and
    // the technician agreed to what it will do.
    bool numberingConfirmed();
    // A row under the buttons, there only while a numbering runs.
    void showProgressRow(bool shown);

    QProgressBar* m_progress;
    QLabel* m_progressText;
    // A numbering moves on several times a second; the row is painted at most once a frame.
    controls::FramePainter* m_progressPainter;
    controls::FramePainter* m_progressTextPainter;
    bool m_numbering = false;
};
