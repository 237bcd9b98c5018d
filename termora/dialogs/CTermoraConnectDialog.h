#pragma once
// The Connect dialog: the quick way to open a session. The user picks a stored session profile by
// name or types a new name, and sets what it takes to reach the host: host names and ports,
// terminal type, plain Telnet, TLS or SSH, IPv4 or IPv6.
//
// The dialog edits a working copy of the profile; every choice goes into the copy as it is made.
// Connect checks the host list, stores the copy as the named profile (made when the name is new)
// and saves the settings; the caller then finds the profile by SessionName() and opens it. A
// profile made for another host than the one it was copied from leaves out the start-up script,
// the WinHLLAPI session letter, the saved SSH host key and the certificate errors accepted: all
// belong to the other host's session.
// "Show Connect Dialog at startup" changes the Preferences word at once, even when the dialog is
// cancelled.
//
// The connection type writes codes the session engine and the security settings both read: TLS
// takes the profile's own protocol code when it has one, else TLS 1.3 (never TLS 1.0 by
// default); SSH takes SSH-2 with password authentication unless the profile names its own
// authentication. Loading a profile and connecting unchanged never changes these codes.
//
// Controls keep their dialog ids (Control below) as object names; "CodePage" is the code page
// shown.

#include "common/ControlId.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class CTermoraPersistentData;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CTermoraConnectDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 306,
            Session = 1059,
            Host = 1002,
            Port = 1003,
            TerminalTypes = 1452,
            Advanced = 1430,
            Telnet = 1847,
            Tls = 1848,
            Ssh = 1849,
            IpV4 = 1982,
            IpV6 = 1983,
            ShowAtStartup = 1431,
            Help = 1309,
        };
    };

    enum ConnectionType { Telnet = 0, Tls = 1, Ssh = 2 };

    CTermoraConnectDialog(CTermoraPersistentData& store, QWidget* parent = nullptr);
    ~CTermoraConnectDialog() override;

    // Set before DoModal. The policies DisableSessionChanges and DisableSecurityChanges.
    void SetSessionChangesDisabled(bool disabled) { m_sessionChangesDisabled = disabled; }
    void SetSecurityChangesDisabled(bool disabled) { m_securityChangesDisabled = disabled; }
    // Without IPv6 name resolution the IP-version buttons are hidden and IPv6 is cleared.
    void SetIpv6Available(bool available) { m_ipv6Available = available; }
    // The session settings dialog for "Advanced...": gets the session name, returns true on OK
    // with the name it chose. Without it the button is disabled.
    void SetSessionsDialog(std::function<bool(QString& name)> run) { m_sessionsDialog = std::move(run); }
    // Opens the help topic helptopic::Connect; without it the Help button is hidden.
    void SetHelp(std::function<void()> help) { m_help = std::move(help); }

    // Runs it modally through platform::runModalDialog; true on Connect.
    bool DoModal();

    QString SessionName() const { return m_sessionName; }
    // Connect made the profile (its name was new): a caller that cannot open it removes it.
    bool MadeProfile() const { return m_madeProfile; }
    const CTermoraSessionProfile& WorkingProfile() const { return m_profile; }

    // The seven terminal types of the list, in order, and what each sets.
    struct TerminalChoice
    {
        const char* text;
        std::uint32_t family;
        std::uint16_t rows;
        std::uint16_t columns;
    };
    static const TerminalChoice kTerminalChoices[7];
    // The list row of a family (-1: none).
    static int TerminalRowOf(std::uint32_t family);

    // Connect: check and build the host list (stays open on failure), store, close with OK.
    void accept() override;

private:
    void StartDialog();
    QString CodePageText() const;
    void FillLists(bool pushToControls);
    void LoadFromProfile();
    void PushToControls();
    // Reads the controls back; false (the user was told) on a failure.
    bool ReadControls();
    bool CheckAndBuildHostList();
    void StoreProfile();
    void SelectProfile(const QString& name);
    // The working profile becomes an unchanged copy of a stored one.
    void TakeStoredProfile(const CTermoraSessionProfile& stored);
    void SelectTerminalType();

    void OnSessionChosen(int index);
    void OnSessionEdited();
    void OnTerminalTypeChosen(int row);
    void OnConnectionType(ConnectionType type);
    void OnIpVersion(bool ipv6);
    void OnShowAtStartup(bool on);
    void OnAdvanced();

    CTermoraPersistentData& m_store;
    CTermoraSessionProfile m_profile;
    QString m_sessionName;
    // The host list of the stored profile the working one was last copied from.
    QString m_sourceHost;
    bool m_madeProfile = false;
    QString m_hosts;
    int m_port = 23;
    bool m_showAtStartup = false;
    int m_connectionType = -1;
    int m_ipVersion = 0;
    bool m_sessionChangesDisabled = false;
    bool m_securityChangesDisabled = false;
    bool m_ipv6Available = true;
    // Controls are being filled: their signals are not the user's.
    bool m_loading = false;
    std::function<bool(QString&)> m_sessionsDialog;
    std::function<void()> m_help;

    QComboBox* m_sessionBox;
    QLineEdit* m_hostBox;
    QLineEdit* m_portBox;
    QListWidget* m_typeList;
    // The code page the session reads and sends text in (the host code page of a 3270 or 5250
    // session, the ANSI code page of a character session).
    QLabel* m_codePageLabel;
    QPushButton* m_advanced;
    QRadioButton* m_connectionButtons[3];
    QRadioButton* m_ipButtons[2];
    QCheckBox* m_showAtStartupBox;
    QPushButton* m_helpButton;
};
