#pragma once
// The Host page of the session settings dialog: the host list with its port, the host code page
// (3270 and 5250) or the ANSI code page (VT, ANSI), the start-up script, the log and clipboard
// files, the preferred session number, keep-alive and reconnect, the HostOptions boxes and the
// WinHLLAPI short name.
//
// The host list is checked before anything is written: every entry must name a host, and a port
// given in an entry must be all digits from 1 to 65535, so no list is stored that the session
// would read otherwise.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

#include <memory>

class CTermoraCodePage;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CTermoraHostDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Host,
            Host = 1366,
            Port = 1367,
            CodePage = 1368,
            AnsiCodePage = 1369,
            CodePageBrowse = 1371,
            Script = 1372,
            Log = 1374,
            Clipboard = 1577,
            SessionNumber = 1413,
            KeepAlive = 1613,
            ReconnectDelay = 1574,
            ShortNameLabel = 1712,
            ShortName = 1711,
            ScriptBrowse = 1373,
            LogBrowse = 1375,
            ClipboardBrowse = 1578,
            ConnectAtStart = 1410,
            AutoReconnect = 1411,
            TopOnUpdate = 1439,
            SuppressHostAlarms = 1718,
            LoggingEnabled = 1763,
            LogAppend = 1764,
            OpenInNewWindow = 1768,
        };
    };

    // The ANSI code pages the character sessions offer.
    struct AnsiCodePage
    {
        int codePage;
        const char* label;
    };
    static const AnsiCodePage kAnsiCodePages[29];

    CTermoraHostDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                       QWidget* parent);
    ~CTermoraHostDialog() override;

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

private:
    // The fields mark the page modified as they change; the browse buttons fill their fields.
    void ConnectControls(QPushButton* scriptBrowse, QPushButton* logBrowse,
                         QPushButton* clipboardBrowse);
    void Load();
    void OnOptionBox(QCheckBox* box, std::uint32_t bit);
    void OnBrowseCodePage();

    std::unique_ptr<CTermoraCodePage> m_codePage;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_codePageName;
    QComboBox* m_ansiCodePage;
    QPushButton* m_codePageBrowse;
    QLineEdit* m_script;
    QLineEdit* m_log;
    QLineEdit* m_clipboard;
    QLineEdit* m_sessionNumber;
    QLineEdit* m_keepAlive;
    QLineEdit* m_delay;
    QCheckBox* m_reconnect;
    QLabel* m_shortNameLabel;
    QComboBox* m_shortName;
};
