#pragma once
// The Security page of the session settings dialog: no encryption, TLS with its lowest protocol
// version, or SSH version 2. For TLS: STARTTLS, which invalid server certificates are accepted,
// the trusted certificates (a PEM file, or the system's store), the client certificate and its
// password, and the cipher list. For SSH: the authentication, the user name, the private key file
// and the key regeneration interval.
//
// A protocol or SSH code the page does not offer (an SSH-1 profile, a TLS code of a newer
// version) is shown as no choice and written back unchanged unless the user picks another, so
// opening a profile and pressing OK never turns its security off. Under the policy
// DisableSecurityChanges the protocol stays as it is. TLS 1.0 and 1.1 remain selectable for old
// hosts; choosing one tells how this machine's OpenSSL can be made to speak it.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class CSetupSSLDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Security,
            StartTls = 1754,
            ShowCertificate = 1755,
            AcceptSelfSigned = 1777,
            AcceptExpired = 1778,
            AcceptNotYetValid = 1779,
            AcceptAnyInvalid = 1781,
            SystemCertificateStore = 1833,
            Protocol = 1819,
            Ciphers = 2103,
            ServerGroup = 1780,
            ClientGroup = 1774,
            FileLabel = 1808,
            File = 1801,
            FileBrowse = 1802,
            Refresh = 1834,
            ClientFile = 1770,
            ClientBrowse = 1771,
            ClientPassword = 1773,
            Authentication = 1820,
            User = 1821,
            Interval = 1825,
            ClientFileLabel = 1775,
            PasswordLabel = 1776,
            AuthenticationLabel = 1822,
            UserLabel = 1823,
            IntervalLabel = 1824,
        };
    };

    struct Protocol
    {
        const char* name;
        std::uint32_t code;
    };
    static const Protocol kProtocols[6];
    static const Protocol kAuthentications[3];
    static constexpr std::uint32_t kSsh = 32;

    CSetupSSLDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner, QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

    // The file written by Refresh, in the data folder.
    static constexpr const char* kExportName = "Termora.pem";

private:
    void Load();
    // The chosen code; nothing while the profile's own unshown code stands.
    std::optional<std::uint32_t> ChosenCode() const;
    void ShowTls(bool on);
    void ShowSsh(bool on);
    void ShowGroups();
    void OnSelectProtocol(int index);
    void OnBox(QCheckBox* box, std::uint32_t bit);
    void OnFileEdited();
    void OnCiphers();

    QComboBox* m_protocol;
    QPushButton* m_ciphers;
    QGroupBox* m_serverGroup;
    QGroupBox* m_clientGroup;
    QLabel* m_fileLabel;
    QLineEdit* m_file;
    QPushButton* m_fileBrowse;
    QCheckBox* m_systemStore;
    QPushButton* m_refresh;
    QLineEdit* m_clientFile;
    QLineEdit* m_clientPassword;
    QComboBox* m_authentication;
    QLineEdit* m_user;
    QLineEdit* m_interval;
    std::vector<QWidget*> m_sshControls;
};
