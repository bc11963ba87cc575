#pragma once

#include "AddressDialog.h"

class QLabel;

// Unit3: gives one checker the address the technician types, by a broadcast
// to its MAC, so that even a checker whose present address this computer cannot
// reach can be re-addressed. It opens with the checker's present address in
// reIP and its MAC shown in Label2 above it, so the technician sees which
// device is being changed.
class TForm3 : public AddressDialog {
    Q_OBJECT
public:
    explicit TForm3(Engine& engine, MainWindowAccess main, QWidget* parent = nullptr);

    // Opens modally for the checker at `ip` with `mac`.
    void openFor(const QString& ip, const QString& mac);
    // What opening writes into the dialog, without opening it.
    void fillFor(const QString& ip, const QString& mac);

    TRIPEdit* reIP;
    QLabel* Label2;
    // The MAC of the checker being changed, which the assignment is addressed to.
    const QString& mac() const { return m_mac; }

    void FormCreate();
    void bZapiszClick() override;
    void bCofnijClick() override;
    void FormClose();

protected:
    TRIPEdit* addressField() const override { return reIP; }
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_mac;
};
