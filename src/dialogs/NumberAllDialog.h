#pragma once

#include "AddressDialog.h"

class QLabel;

// Unit5: numbers every checker of the device table upwards from a starting
// address, in the order of the main window's list. The starting address is
// kept between openings.
class TForm5 : public AddressDialog {
    Q_OBJECT
public:
    explicit TForm5(Engine& engine, MainWindowAccess main, QWidget* parent = nullptr);

    QLabel* Label1;
    TRIPEdit* IPPoczatkowe;

    void FormCreate();
    void bZapiszClick() override;
    void bCofnijClick() override;

protected:
    TRIPEdit* addressField() const override { return IPPoczatkowe; }
};
