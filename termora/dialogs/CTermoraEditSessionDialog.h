#pragma once
// The session settings dialog: the stored session profiles, one at a time, chosen in a combo box,
// and nine pages of settings chosen in a list (Host, Terminal, Colors, Display, Printer, Keyboard,
// Toolbars, Proxy Server, Security). Every page edits one working copy of the profile; the stored
// profile changes only on Apply, OK, Save As or a "Yes" to saving before another profile is shown.
// Storing a profile re-applies the settings of every open session at once.
//
// Controls keep their dialog ids (Control below) as object names; each page is named by its own
// dialog id (SessionPageIds.h).

#include "common/ControlId.h"
#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraSessionProfile.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CTermoraPersistentData;
class QComboBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class SessionSettingsPage;

class CTermoraEditSessionDialog : public QDialog, public SessionSettingsOwner
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 316,
            Sessions = 1370,
            SaveAs = 1461,
            Delete = 1379,
            Pages = 1355,
            PageFrame = 1386,
            Apply = 1447,
            Help = 1381,
        };
    };

    static constexpr std::uint16_t kHostPage = sessionpage::Host;

    CTermoraEditSessionDialog(CTermoraPersistentData& store, QWidget* parent = nullptr);
    ~CTermoraEditSessionDialog() override;

    // Set before DoModal: the profile and the page to show first (a page id that is no page
    // shows the Host page).
    void SetSessionName(const QString& name) { m_requestedName = name; }
    void SetPageId(std::uint16_t id) { m_requestedPage = id; }
    // How the dialog reaches the rest of the program; each may stay unset.
    void SetHelp(std::function<void(std::uint32_t)> help) { m_help = std::move(help); }
    void SetApplySettings(std::function<void(CTermoraSessionProfile*)> apply)
    {
        m_applySettings = std::move(apply);
    }
    void SetKeyListPrinter(CKeyListDialog::Printer printer) { m_keyListPrinter = std::move(printer); }
    void SetToolbarWindows(ToolbarWindows windows) { m_toolbarWindows = std::move(windows); }
    void SetInstallFolder(const QString& folder) { m_installFolder = folder; }
    void SetMaximumSessions(int count) { m_maximumSessions = count; }
    void SetSecurityChangesDisabled(bool disabled) { m_securityChangesDisabled = disabled; }

    // Runs it modally through platform::runModalDialog; true on OK.
    bool DoModal();

    // After the dialog: the profile's name (meaningful after OK) and the page shown last.
    QString SessionName() const { return m_sessionName; }
    std::uint16_t PageId() const { return m_currentPageId; }
    const CTermoraSessionProfile& WorkingProfile() const { return m_profile; }
    bool IsModified() const { return m_modified; }
    SessionSettingsPage* Page(int index) const;

    // SessionSettingsOwner.
    CTermoraPersistentData& Store() override { return m_store; }
    void SetModified(bool modified) override;
    void EnableApply(bool enabled) override;
    void Help(std::uint32_t topic) override;
    void ApplySettings(CTermoraSessionProfile* profile) override;
    CKeyListDialog::Printer KeyListPrinter() const override { return m_keyListPrinter; }
    QString InstallFolder() const override { return m_installFolder; }
    const ToolbarWindows* Toolbars() const override
    {
        return m_toolbarWindows.customize ? &m_toolbarWindows : nullptr;
    }
    int MaximumSessions() const override { return m_maximumSessions; }
    bool SecurityChangesDisabled() const override { return m_securityChangesDisabled; }
    bool IsCurrentPage(const SessionSettingsPage* page) const override
    {
        return page && page == m_currentPage;
    }

    // Stores the pages, commits what they keep outside the profile and stores the profile;
    // false when a page refused (that page is shown) or, without a profile, no name was given.
    bool Apply();
    // OK: Apply, then the remembered session name; the dialog stays open when Apply fails.
    void accept() override;

private:
    void StartDialog();
    void AddPage(int index, SessionSettingsPage* page, const QString& name);
    // True when every page answered yes; the first refusing page is shown.
    bool SendToPages(const std::function<bool(SessionSettingsPage&)>& message);
    bool StorePages();
    bool ShowPage(int index);
    bool StoreProfile();
    void AskSaveChanges();
    void LoadProfile(const std::shared_ptr<CTermoraSessionProfile>& stored);
    void LoadIntoPages();
    void UpdateDeleteButton();

    void OnSelectSession(int index);
    void OnSelectPage(int row);
    void OnSaveAs();
    void OnDelete();
    void OnHelp();
    void OnApply();

    CTermoraPersistentData& m_store;
    std::map<int, SessionSettingsPage*> m_pages;
    std::shared_ptr<CTermoraSessionProfile> m_selected;
    CTermoraSessionProfile m_profile;
    bool m_modified = false;
    SessionSettingsPage* m_currentPage = nullptr;
    QString m_sessionName;
    QString m_requestedName;
    std::uint16_t m_requestedPage = kHostPage;
    int m_currentIndex = -1;
    std::uint16_t m_currentPageId = kHostPage;
    int m_maximumSessions = 99;
    bool m_securityChangesDisabled = false;
    bool m_loading = false;
    std::function<void(std::uint32_t)> m_help;
    std::function<void(CTermoraSessionProfile*)> m_applySettings;
    CKeyListDialog::Printer m_keyListPrinter;
    ToolbarWindows m_toolbarWindows;
    QString m_installFolder;

    QComboBox* m_sessionBox;
    QPushButton* m_saveAs;
    QPushButton* m_delete;
    QListWidget* m_pageList;
    QGroupBox* m_pageFrame;
    QPushButton* m_apply;
    QPushButton* m_helpButton;
};
