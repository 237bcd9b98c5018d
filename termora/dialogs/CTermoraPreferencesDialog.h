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
// Controls keep their dialog ids as object names: "1512" the code page, "1513" its Browse, "1827"
// the folder, "1828" its Browse, the check boxes "1514" to "1518", "1520", "1523", "1571", "1579",
// "1769", "1610", "1841", "1" OK, "2" Cancel, "1785" Help.

#include "common/CTermoraCodePage.h"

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
    // A check box and the Preferences bit it holds.
    struct Check
    {
        const char* id;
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
};
