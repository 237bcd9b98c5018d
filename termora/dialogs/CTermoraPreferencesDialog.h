#pragma once
// The Preferences dialog (318): the program-wide settings of the settings store. The default host
// code page, the check boxes of the Preferences word (its other bits are kept as they are), and
// the configuration files folder (the data folder), which takes effect at the next start and can
// first be given the current files by the copy of the configuration.
//
// The folder rule: the typed text names a folder, unless it names an existing file, of which only
// the folder is kept; the folder always ends in '/', so the DataPath value it writes keeps its
// last level when the application reads it back (the application takes what stands before the
// last '/'). A relative folder, "~" and "~/..." stand below the home folder. A folder other than
// the current one (compared as folders on disk, so a link to it or "./" is the same one) must exist
// or be creatable; only then is the user asked whether to copy the files, and DataPath is written
// unless that copy failed.
//
// Controls keep their dialog ids (Control below) as object names.

#include "common/CTermoraCodePage.h"
#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <span>

class CTermoraPersistentData;
class PreferencesEnvironment;
class QCheckBox;
class QLineEdit;

class CTermoraPreferencesDialog : public QDialog
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 318,
            ShowConnectDialogAtStart = 1514,
            TerminateWithLastSession = 1515,
            WarnWhenHostCloses = 1516,
            ConfirmSessionClose = 1517,
            ConfirmTerminateWhileConnected = 1518,
            ShowFullScreenInstructions = 1520,
            FullScreenKeepsSessionBars = 1523,
            FullScreenMenuBar = 1571,
            AlwaysOnTop = 1579,
            SessionInNewWindow = 1769,
            NoSessionTabs = 1610,
            SessionTabsAbove = 1841,
            CodePage = 1512,
            CodePageBrowse = 1513,
            Folder = 1827,
            FolderBrowse = 1828,
            Help = 1785,
        };
    };

    // A check box and the Preferences bit it holds.
    struct Check
    {
        int id;
        std::uint32_t bit;
    };
    static std::span<const Check> Checks();

    CTermoraPreferencesDialog(CTermoraPersistentData& store, PreferencesEnvironment& environment,
                              QWidget* parent = nullptr);

    // Runs it through platform::runModalDialog; true on OK.
    bool DoModal();

    // The folder a typed text stands for (see the folder rule above); empty for an empty text.
    static QString NormalizeFolder(const QString& text);
    // Whether the two paths name one folder: the same text, or the same device and inode.
    static bool SameFolder(const QString& one, const QString& other);

    // Fills the controls from the store (and the folder from the application).
    void LoadPreferenceBits();
    void OnBrowseCodePage();
    void OnBrowseFolder();
    const CTermoraCodePage& CodePage() const { return m_codePage; }

    void accept() override;

private:
    QCheckBox* CheckFor(std::uint32_t bit) const;

    CTermoraPersistentData& m_store;
    PreferencesEnvironment& m_environment;
    CTermoraCodePage m_codePage;
    std::uint32_t m_preferences;
    QLineEdit* m_codePageText;
    QLineEdit* m_folder;
    // The folder the settings name, as the field showed it (empty: none is set).
    QString m_folderSetting;
};
