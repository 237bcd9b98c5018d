/*
 * Edits the host and login part of a session's profile. Load copies the profile into the fields,
 * Validate asks the shared login fields for a fault, and Store writes the fields back into the
 * session. Store checks nothing itself, so it counts on Validate having returned true first.
 */
#include "orvaneftp/ui/CHostPropertyPage.h"

#include "common/ResourceText.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

CHostPropertyPage::CHostPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                                     QWidget* parent)
    : CSessionPropertyPage(app, session, parent)
{
    setObjectName(QStringLiteral("CHostPropertyPage"));
    auto* form = new QFormLayout(this);
    m_fields.Create(this, *form, "Anonymous", "Prompt");
    m_account = NamedEdit(this, 1005);
    m_connectAtStartup = NamedCheck(this, "&Connect at startup", 1080);
    form->addRow(QStringLiteral("&Account:"), m_account);
    form->addRow(QString(), m_connectAtStartup);
    connect(m_fields.anonymous, &QCheckBox::clicked, this,
            [this](bool on) { m_fields.AnonymousClicked(m_app, on); });
    connect(m_fields.prompt, &QCheckBox::clicked, this, [this] { PromptClicked(); });
    WatchEdits();
}

void CHostPropertyPage::Load()
{
    const CFtpPersistentSession& session = *m_session;
    m_fields.Show(m_app, session, m_app.IsSavePasswordAllowed());
    m_account->setText(session.Profile().account);
    m_connectAtStartup->setChecked(session.Profile().optionFlags
                                   & CFtpPersistentSession::kOptionConnectAtStartup);
    // Setting a check box from code emits no clicked signal, so the password field's enabled state
    // has to be brought in line with the prompt box here.
    PromptClicked();
}

void CHostPropertyPage::PromptClicked()
{
    m_fields.password->setEnabled(!m_fields.prompt->isChecked());
}

bool CHostPropertyPage::Validate()
{
    QWidget* field = nullptr;
    // Zero means no fault; another value is the string id of the warning, and field then names the
    // control it concerns.
    const int fault = m_fields.Fault(&field);
    if (fault != 0)
        WarnAbout(LoadResourceString(uint16_t(fault)), field);
    return fault == 0;
}

void CHostPropertyPage::Store()
{
    CFtpPersistentSession& session = *m_session;
    // Without stored passwords the field starts empty: left so, it keeps the session's password
    // for this run rather than wiping it.
    QString password = m_fields.password->text();
    // Where saving is allowed, an emptied field does clear the password.
    if (!m_app.IsSavePasswordAllowed() && password.isEmpty())
        password = session.Password();
    // The page has no field for the session name, so the profile's own name is passed back
    // unchanged. Host is trimmed; user, password and account go through exactly as typed.
    session.SetHostSettings(session.Profile().name, m_fields.host->text().trimmed(),
                            HostPortOf(m_fields.port->text()), m_fields.user->text(), password,
                            m_account->text());
    uint32_t bits = m_fields.LoginBits();
    if (m_connectAtStartup->isChecked())
        bits |= CFtpPersistentSession::kOptionConnectAtStartup;
    session.SetOptionFlags(0x02000058, bits);
    session.SetHostType(SelectedHostType(*m_fields.hostType));
}
