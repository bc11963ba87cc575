// The two things the configuration dialog does on its one form: the profile
// of the main window's selected checker, or the server, mask and router of
// every checker at once. Each fills the form as the dialog opens and sends
// what "Zapisz" asks for; the form, its checks and its way out are the dialog's.
#include "ConfigurationDialog.h"

#include "AddressDialog.h"
#include "comm/Engine.h"
#include "config/AddressAssignment.h"
#include "config/ProfileWriter.h"
#include "config/SaveRules.h"
#include "config/SingleSave.h"
#include "config/WriteJob.h"
#include "controls/AddressEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

class TForm2::OneCheckerFlow : public TForm2::Flow {
public:
    using Flow::Flow;

    // Static: the waits of the mask read may start another filling, which
    // replaces the flow; the form outlives every flow.
    static void fill(TForm2& form, const config::SingleSave& checker)
    {
        // Every way into one checker's configuration shows it in the caption,
        // whatever the dialog was last opened for.
        form.setWindowTitle(QStringLiteral("            Konfiguracja sprawdzarki cen"));
        for (QWidget* single : {static_cast<QWidget*>(form.Button2), static_cast<QWidget*>(form.Label11),
                                static_cast<QWidget*>(form.Label2), static_cast<QWidget*>(form.eMac),
                                static_cast<QWidget*>(form.mIPSpr)})
            single->show();
        for (QCheckBox* change : {form.cbZmien1, form.cbZmien2, form.cbZmien3})
            change->hide();
        form.clearPasswords();
        form.eMac->setText(checker.mac);
        form.eMac->setEnabled(false);
        form.mIPSpr->setText(checker.ip);
        config::SingleSave save = checker;
        config::ReadSingleSaveMask(form.m_engine, save);
        // What could not be read is shown empty, never as a value it is not.
        for (auto [edit, value] :
             {std::pair{form.mIPSerw, save.server}, std::pair{form.mRIP, save.router},
              std::pair{form.mSubnet, save.mask}}) {
            if (value.isEmpty())
                edit->clearAddress();
            else
                edit->setIPString(value);
        }
        form.showModeFor(save.modeCapable);
        if (save.modeCapable)
            form.setRgTrybItemIndex(save.modeIndex);
        form.mIPSpr->setEnabled(false);
    }

    void save() override
    {
        // An empty field was not read: it is neither checked nor written.
        const auto shown = [](const TRIPEdit* edit) {
            return edit->isBlank() ? QString() : edit->IPString();
        };
        const QString ip = m_form.mIPSpr->text();
        const QString mask = shown(m_form.mSubnet);
        const QString server = shown(m_form.mIPSerw);
        const QString router = shown(m_form.mRIP);
        if (const std::optional<QString> refusal = config::SingleSaveRefusal(ip, mask, router, server)) {
            m_form.showMessage(*refusal);
            return;
        }
        std::optional<QString> password;
        if (!m_form.takeNewPassword(&password))
            return;
        const int slot = m_form.m_mainWindow.selectedSlot ? m_form.m_mainWindow.selectedSlot() : 0;
        std::optional<NumerIP> checker;
        if (slot >= 1 && slot <= kSlotCount && m_form.m_engine.Devices[slot].inUse())
            checker = m_form.m_engine.Devices[slot];
        // A new address for the checker is judged as "Zmień IP" judges it.
        if (checker && ip != checker->IP) {
            if (const std::optional<QString> refusal =
                    config::NewCheckerIpRefusal(m_form.m_engine, ip, checker->MAC)) {
                m_form.showMessage(*refusal);
                return;
            }
            if (!MayLeaveThisComputersNetworks(&m_form, m_form.m_engine.settings(), ip))
                return;
        }
        m_form.beginWrite();
        const int code = checker
                             ? config::WriteCheckerSettings(m_form.m_engine, checker->IP, ip, checker->MAC,
                                                            server, mask, router, m_form.rgTrybItemIndex(),
                                                            checker->ModeCapable, password)
                             : -1;
        // A job that could not save its backup sent nothing, and has said why.
        if (code != 0 && code != config::kBackupNotWritten)
            m_form.showMessage(config::kSingleSaveFailed);
        else if (code == 0)
            m_form.adoptNewPassword();
        m_form.finishSave(code == 0);
    }
};

class TForm2::EveryCheckerFlow : public TForm2::Flow {
public:
    using Flow::Flow;

    static void fill(TForm2& form)
    {
        form.setWindowTitle(QStringLiteral("Ustawienia globalne dla wszystkich sprawdzarek w sieci LAN"));
        form.setEnabled(true);
        for (QWidget* single : {static_cast<QWidget*>(form.Label11), static_cast<QWidget*>(form.Label2),
                                static_cast<QWidget*>(form.mIPSpr), static_cast<QWidget*>(form.eMac)})
            single->hide();
        for (QCheckBox* change : {form.cbZmien1, form.cbZmien2, form.cbZmien3}) {
            change->show();
            change->setChecked(true);
        }
        form.clearPasswords();
        form.mIPSerw->setIPAddress(0);
        form.mSubnet->setIPAddress(0);
        form.mRIP->setIPAddress(0);
        // Shown where some listed checker has the modes, with nothing chosen: no
        // mode goes out unless the technician picks one.
        bool anyModeCapable = false;
        for (const NumerIP& checker : form.m_engine.Devices)
            anyModeCapable = anyModeCapable || (checker.inUse() && checker.ModeCapable);
        form.showModeFor(anyModeCapable);
        form.setRgTrybItemIndex(-1);
    }

    void save() override
    {
        const auto wanted = [](QCheckBox* change, TRIPEdit* edit) {
            return change->isChecked() ? std::optional<QString>(edit->IPString()) : std::nullopt;
        };
        const std::optional<QString> server = wanted(m_form.cbZmien1, m_form.mIPSerw);
        const std::optional<QString> mask = wanted(m_form.cbZmien2, m_form.mSubnet);
        const std::optional<QString> router = wanted(m_form.cbZmien3, m_form.mRIP);
        std::optional<QString> password;
        if (!m_form.takeNewPassword(&password))
            return;
        if (const std::optional<QString> refusal =
                config::GlobalSaveRefusal(server, mask, router, password.has_value())) {
            m_form.showMessage(*refusal);
            return;
        }
        // Only a mode the user can see goes out: a hidden group still shows the
        // mode of the checker last configured alone, not one meant for them all.
        const int modeIndex = m_form.rgTryb->isHidden() ? -1 : m_form.rgTrybItemIndex();
        m_form.beginWrite();
        const QList<config::WriteOutcome> outcomes =
            config::WriteEveryChecker(m_form.m_engine, server.value_or(QString()), mask.value_or(QString()),
                                      router.value_or(QString()), modeIndex, password);
        if (std::any_of(outcomes.cbegin(), outcomes.cend(),
                        [](const config::WriteOutcome& outcome) { return outcome.code == 0; }))
            m_form.adoptNewPassword();
        m_form.finishSave(true);
    }
};

std::shared_ptr<TForm2::Flow> TForm2::currentFlow()
{
    // Never filled yet: the form as created, for every checker.
    if (!m_flow)
        m_flow = std::make_shared<EveryCheckerFlow>(*this);
    return m_flow;
}

void TForm2::fillForChecker(const config::SingleSave& checker)
{
    m_flow = std::make_shared<OneCheckerFlow>(*this);
    OneCheckerFlow::fill(*this, checker);
}

void TForm2::fillForEveryChecker()
{
    m_flow = std::make_shared<EveryCheckerFlow>(*this);
    EveryCheckerFlow::fill(*this);
}
