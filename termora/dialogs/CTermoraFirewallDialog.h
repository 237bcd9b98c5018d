#pragma once
// The Proxy Server page of the session settings dialog: whether and through which kind of proxy
// the session connects (SOCKS 4, SOCKS 4A, a Telnet proxy logged into with a command, HTTP
// CONNECT), and the proxy's host, port, user, password and connect command.
//
// The profile keeps host and port in one value, and user and password in another, separated by a
// comma: a comma in the proxy host or user name is refused, so the pair is read back as typed.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QLabel;
class QRadioButton;

class CTermoraFirewallDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Proxy,
            NoProxy = 1670,
            Socks4 = 1671,
            Socks4A = 1672,
            Socks5 = 1673,
            TelnetProxy = 1674,
            Http = 1675,
            Host = 1601,
            Port = 1602,
            User = 1677,
            Password = 1679,
            Command = 1603,
            Help = 1609,
        };
    };

    struct ProxyChoice
    {
        int id;
        const char* text;
        int defaultPort;
        bool withCommand;
        std::uint16_t help;
    };
    static const ProxyChoice kChoices[6];

    CTermoraFirewallDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                           QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

private:
    void Load();
    int ChosenType() const;
    void OnChooseType(int type);
    void EnableFields(bool enabled);
    void ShowHelp(int type);

    QRadioButton* m_types[6];
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_command;
    QLabel* m_help;
    std::vector<QLabel*> m_labels;
};
