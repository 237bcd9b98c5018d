#pragma once
// The Host page of the session settings dialog: the host list with its port, the host code page
// (3270 and 5250) or the ANSI code page (VT, ANSI), the start-up script, the log and clipboard
// files, the preferred session number, keep-alive and reconnect, the HostOptions boxes and the
// WinHLLAPI short name.
//
// The host list is checked before anything is written: every entry must name a host, and a port
// given in an entry must be all digits from 1 to 65535, so no list is stored that the session
// would read otherwise.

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
