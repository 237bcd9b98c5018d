/*
 * Shows and stores the firewall part of a session's profile. Load fills the controls,
 * UpdateEnabling opens those that the chosen type needs, Validate checks just the values in use,
 * and Store writes everything back in one call. The index in the type box is the stored type
 * number: 0 none, 1 host and port, 2 host, port and login. When saving passwords is not allowed,
 * the password field starts empty, and both Validate and Store then count an empty field as the
 * password the session already has.
 */
#include "orvaneftp/ui/CFirewallPropertyPage.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/ui/HostLoginFields.h"
#include "orvaneftp/engine/text/FtpStringIds.h"
#include "orvaneftp/ui/FtpUiStringIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>

using Session = CFtpPersistentSession;

CFirewallPropertyPage::CFirewallPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                             QWidget* parent)
    : CSessionPropertyPage(app, session, parent)
{
    setObjectName(QStringLiteral("CFirewallPropertyPage"));
    auto* form = new QFormLayout(this);
    m_useDefault = NamedCheck(this, "Use default settings for this computer", 1011);
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("1067"));
    // The order is part of the stored data, since Load and Store use the index as the type; a new
    // entry in between would change the meaning of saved profiles.
    m_type->addItems({LoadResourceString(ftpuitext::NoneWord), LoadResourceString(ftptext::UserWithUserAtHost), LoadResourceString(ftptext::UserAfterLogin)});
    m_host = NamedEdit(this, 1009);
    m_port = NamedEdit(this, 1010);
    m_user = NamedEdit(this, 1013);
    m_password = NamedEdit(this, 1015);
    m_password->setEchoMode(QLineEdit::Password);
    m_prompt = NamedCheck(this, "Prompt", 1073);
    m_savePassword = NamedCheck(this, "Save password", 1079);
    form->addRow(QString(), m_useDefault);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Host:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("User name:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    form->addRow(QString(), m_prompt);
    form->addRow(QString(), m_savePassword);
    connect(m_useDefault, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(m_prompt, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    WatchEdits();
}

// The length limit also keeps toUInt from overflowing. 65535 and 00080 pass; 65536, 000080 with
// its six digits, and text with a sign or a space do not.
bool CFirewallPropertyPage::IsFirewallPort(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return text.size() <= 5 && text.toUInt() <= 65535;
}

void CFirewallPropertyPage::Load()
{
    const Session& session = *m_session;
    m_useDefault->setChecked(session.Profile().optionFlags & Session::kOptionSystemProxy);
    // A stored type of 3, for which the box has no entry, is shown as none.
    m_type->setCurrentIndex(int(session.Profile().firewallType) <= 2 ? int(session.Profile().firewallType) : 0);
    m_host->setText(session.Profile().firewallHost);
    m_port->setText(QString::number(session.Profile().firewallPort));
    m_user->setText(session.Profile().firewallUser);
    m_prompt->setChecked(session.Profile().optionFlags & Session::kOptionPromptFirewallPassword);
    const bool allowed = m_app.IsSavePasswordAllowed();
    m_password->setText(allowed ? session.FirewallPassword() : QString());
    OfferSavePassword(*m_savePassword, allowed,
                      (session.Profile().optionFlags & Session::kOptionSaveFirewallPassword) != 0);
    // Called directly because toggled and currentIndexChanged are sent only on a change, and the
    // loaded values may equal those already shown.
    UpdateEnabling();
}

// The rules build on each other: the computer's defaults lock every field, type 1 opens host and
// port, and type 2 opens the login too. Prompt locks the password alone. Locked fields keep their
// contents.
void CFirewallPropertyPage::UpdateEnabling()
{
    const bool own = !m_useDefault->isChecked();
    const int type = m_type->currentIndex();
    m_type->setEnabled(own);
    m_host->setEnabled(own && type != 0);
    m_port->setEnabled(own && type != 0);
    const bool login = own && type == 2;
    m_user->setEnabled(login);
    m_prompt->setEnabled(login);
    m_savePassword->setEnabled(login && m_app.IsSavePasswordAllowed());
    m_password->setEnabled(login && !m_prompt->isChecked());
}

bool CFirewallPropertyPage::Validate()
{
    const int type = m_type->currentIndex();
    // With the defaults or no firewall the other fields are not in use, so leftovers in them do
    // not stop the user.
    if (m_useDefault->isChecked() || type == 0)
        return true;
    if (m_host->text().trimmed().isEmpty()) {
        WarnAbout(LoadResourceString(ftpuitext::ProxyHostMissing), m_host);
        return false;
    }
    if (!IsFirewallPort(m_port->text())) {
        WarnAbout(LoadResourceString(ftpuitext::ProxyPortInvalid), m_port);
        return false;
    }
    // A user name is required. An empty password passes if Prompt is checked, or if saving is not
    // allowed and the session already holds one, because Load has then left the field empty on
    // purpose.
    if (type == 2 && (m_user->text().isEmpty()
                      || (m_password->text().isEmpty() && !m_prompt->isChecked()
                          && (m_app.IsSavePasswordAllowed()
                              || m_session->FirewallPassword().isEmpty())))) {
        WarnAbout(LoadResourceString(ftpuitext::FirewallLoginMissing), m_user);
        return false;
    }
    return true;
}

void CFirewallPropertyPage::Store()
{
    Session& session = *m_session;
    uint32_t flags = 0;
    // The boxes count even while they are disabled, so choosing the defaults does not lose the
    // other two options.
    if (m_useDefault->isChecked())
        flags |= Session::kOptionSystemProxy;
    if (m_prompt->isChecked())
        flags |= Session::kOptionPromptFirewallPassword;
    if (m_savePassword->isChecked())
        flags |= Session::kOptionSaveFirewallPassword;
    QString password = m_password->text();
    // Load did not show the session's password in this case; without this line, storing the page
    // untouched would erase it.
    if (!m_app.IsSavePasswordAllowed() && password.isEmpty())
        password = session.FirewallPassword();
    // The index is -1 when nothing is selected. The cast alone would make 4294967295 of it, so it
    // is raised to 0 first.
    session.SetFirewallSettings(flags, m_host->text().trimmed(), m_port->text(),
                                uint32_t(std::max(0, m_type->currentIndex())), m_user->text(),
                                password);
}
