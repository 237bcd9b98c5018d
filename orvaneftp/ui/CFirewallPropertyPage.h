#pragma once

#include "orvaneftp/ui/CSessionPropertyPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// Firewall: the computer's default settings, or a firewall of one of three types with its host,
// port and, for "USER after login", its own login.
class CFirewallPropertyPage : public CSessionPropertyPage
{
public:
    CFirewallPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                          QWidget* parent = nullptr);

    // A firewall port as typed: digits only, at most 65535 (0 allowed).
    static bool IsFirewallPort(const QString& text);

protected:
    void Load() override;
    bool Validate() override;
    void Store() override;

private:
    void UpdateEnabling();

    QCheckBox* m_useDefault = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_prompt = nullptr;
    QCheckBox* m_savePassword = nullptr;
};
