/*
 * Lets the user pick one of six proxy kinds and fill in the server's details, working on the
 * session profile that m_profile points to. The number of a kind is at once its row in the choice
 * table, the index of its radio button and the value stored in the profile. Loading fills the
 * fields from the profile, a click on a kind swaps in a fitting port and command, and storing
 * checks the fields before writing them back. Until then edits live in the widgets and just mark
 * the page as modified.
 */
#include "termora/dialogs/CTermoraFirewallDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kDefaultCommand = QStringLiteral("$HOST:$PORT<CR><LF>");

} // namespace

// The row order is part of the stored format, because OnChooseType, Load and OnPageStore use the
// row number as ProxyType: moving a row changes what saved profiles mean. Port and command flag
// are the defaults OnChooseType fills in; row 5, for example, gives port 80 and an empty command.
const CTermoraFirewallDialog::ProxyChoice CTermoraFirewallDialog::kChoices[6] = {
    {Control::NoProxy, "None", 23, true, dialogtext::ProxyCommandHelp},
    {Control::Socks4, "Socks 4", 1080, false, dialogtext::ProxySocksHelp},
    {Control::Socks4A, "Socks 4A (proxy can resolve host names)", 1080, false,
     dialogtext::ProxySocksHelp},
    {Control::Socks5, "Socks 5", 23, true, dialogtext::ProxyCommandHelp},
    {Control::TelnetProxy, "Telnet", 23, true, dialogtext::ProxyCommandHelp},
    {Control::Http, "HTTP", 80, false, dialogtext::ProxyCommandHelp},
};

CTermoraFirewallDialog::CTermoraFirewallDialog(CTermoraSessionProfile& profile,
                                               SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::ProxyPage, parent)
{
    auto* typeGroup = new QGroupBox(QStringLiteral("Proxy Type"), this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    auto* exclusive = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        m_types[i] = Make<QRadioButton>(kChoices[i].id, QString::fromLatin1(kChoices[i].text));
        exclusive->addButton(m_types[i]);
        typeLayout->addWidget(m_types[i]);
        // Qt emits clicked for the user's clicks but not for setChecked, so Load can tick a button
        // without OnChooseType replacing the stored port and command.
        connect(m_types[i], &QRadioButton::clicked, this, [this, i] { OnChooseType(i); });
    }
    // The SOCKS 5 button lies hidden: a stored type 3 still shows as chosen.
    m_types[proxytype::Socks5]->setVisible(false);
    m_host = MakeEdit(Control::Host);
    m_port = MakeEdit(Control::Port);
    m_user = MakeEdit(Control::User);
    m_password = MakeEdit(Control::Password);
    m_password->setEchoMode(QLineEdit::Password);
    m_command = MakeEdit(Control::Command);
    m_help = new QLabel(this);
    SetControlId(m_help, Control::Help);
    m_help->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(typeGroup, 0, 0, 1, 2);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Proxy Name/IP:", m_host}, {"Proxy Port:", m_port}, {"Username:", m_user},
        {"Password:", m_password}, {"Connect Command:", m_command}};
    int row = 1;
    for (const auto& [text, edit] : rows) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        m_labels.push_back(label);
        grid->addWidget(label, row, 0);
        // The row number moves on once label and edit are both placed: the five pairs take rows 1
        // to 5, the help text row 6, and the stretch goes to row 7.
        grid->addWidget(edit, row++, 1);
        connect(edit, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    }
    grid->addWidget(m_help, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    Load();
}

// Moves the page to another profile, which later clicks and OnPageStore then use too.
bool CTermoraFirewallDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    Load();
    return true;
}

void CTermoraFirewallDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    // With the UseProxy bit clear, None is shown whatever kind is stored. A number outside 0 to 5
    // also becomes None, as it would index past the buttons and table rows.
    int type = (p.HostOptions & hostopt::UseProxy) ? p.ProxyType : proxytype::None;
    if (type < 0 || type > 5)
        type = proxytype::None;
    m_types[type]->setChecked(true);
    m_host->setText(p.ProxyHostName);
    m_port->setText(QString::number(p.ProxyPort));
    m_user->setText(p.ProxyUserName);
    m_password->setText(p.ProxyPassword);
    m_command->setText(p.ProxyCommand);
    ShowHelp(type);
    EnableFields(type != proxytype::None);
    m_loading = false;
}

int CTermoraFirewallDialog::ChosenType() const
{
    for (int i = 0; i < 6; ++i) {
        if (m_types[i]->isChecked())
            return i;
    }
    return proxytype::None;
}

void CTermoraFirewallDialog::ShowHelp(int type)
{
    m_help->setText(LoadResourceString(kChoices[type].help));
}

void CTermoraFirewallDialog::EnableFields(bool enabled)
{
    for (QLineEdit* edit : {m_host, m_port, m_user, m_password, m_command})
        edit->setEnabled(enabled);
    for (QLabel* label : m_labels)
        label->setEnabled(enabled);
    m_help->setEnabled(enabled);
}

void CTermoraFirewallDialog::OnChooseType(int type)
{
    if (type != proxytype::None) {
        ShowHelp(type);
        const CTermoraSessionProfile& p = *m_profile;
        m_command->clear();
        // Going back to the stored kind brings back its own values. With Telnet stored on port
        // 2323 with a command, a click on HTTP shows port 80 and no command, and a click on Telnet
        // shows 2323 and the stored command again.
        if (type == p.ProxyType && !p.ProxyCommand.isEmpty()) {
            m_port->setText(QString::number(p.ProxyPort));
            m_command->setText(p.ProxyCommand);
        } else {
            m_port->setText(QString::number(kChoices[type].defaultPort));
            m_command->setText(kChoices[type].withCommand ? kDefaultCommand : QString());
        }
    }
    EnableFields(type != proxytype::None);
    MarkModified();
}

bool CTermoraFirewallDialog::OnPageStore()
{
    // The port must be valid even when None is chosen, since it is stored either way. The checks
    // all come before the first write, so a refusal leaves the profile as it was.
    const std::optional<int> port = ReadInteger(*m_port, 1, 65535);
    if (!port)
        return false;
    const int type = ChosenType();
    CTermoraSessionProfile& p = *m_profile;
    if (type != proxytype::None) {
        if (m_host->text().trimmed().isEmpty())
            return Refuse(m_host, dialogtext::ProxyMissing);
    }
    // Host and port, user and password share one value each, split at the first comma.
    if (m_host->text().contains(u','))
        return Refuse(m_host,
                      FormatString(LoadResourceString(dialogtext::ProxyCommaRefused), "host"));
    if (m_user->text().contains(u','))
        return Refuse(m_user,
                      FormatString(LoadResourceString(dialogtext::ProxyCommaRefused), "user name"));
    // None clears the bit, yet the details below are still stored, so Load can show them again,
    // disabled.
    SetBit(p.HostOptions, hostopt::UseProxy, type != proxytype::None);
    p.ProxyType = type;
    p.ProxyHostName = m_host->text();
    p.ProxyPort = *port;
    p.ProxyUserName = m_user->text();
    p.ProxyPassword = m_password->text();
    p.ProxyCommand = m_command->text();
    return true;
}
