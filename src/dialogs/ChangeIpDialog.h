#pragma once

#include "AddressDialog.h"

class QLabel;

// Unit3: gives one checker the address the technician types, by a broadcast
// to its MAC, so that even a checker whose present address this computer cannot
// reach can be re-addressed. Before each opening the main window writes the
// checker's present address into reIP and its MAC into the hidden Label2.
class TForm3 : public AddressDialog {
    Q_OBJECT
public:
    explicit TForm3(Engine& engine, MainWindowAccess main, QWidget* parent = nullptr);

    TRIPEdit* reIP;
    QLabel* Label2; // never shown: holds the MAC of the checker being changed

    void FormCreate();
    void bZapiszClick() override;
    void bCofnijClick() override;
    void FormClose();

protected:
    TRIPEdit* addressField() const override { return reIP; }
    void closeEvent(QCloseEvent* event) override;
};
