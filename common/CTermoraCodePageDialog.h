#pragma once
// The dialog that chooses a host code page: the built-in default, one of the code page files of
// the code page folder, or any file picked with the file dialog; it shows the chosen code page's
// table. The Preferences dialog (default code page), the Host settings page (session code page) and
// the file-transfer dialog (transfer code page) open it and read the chosen code page after OK.
//
// The creator sets the initial file and the default code page folder before showing it; the folder
// setting Configuration/CodePageFolder, when present, wins over the default folder. Controls keep
// their dialog ids (Control below) as object names.

#include "common/CTermoraCodePage.h"
#include "common/ControlId.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CTermoraCodePageDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 302,
            CodePages = 1321, // the combo box of code pages
            FileName = 1318,
            Browse = 1319,
            HostLabel = 1301,
            TextLabel = 1302,
            Table = 1300, // host code, character, character code
        };
    };

    CTermoraCodePageDialog(QWidget* parent, bool dbcsCapable);
    ~CTermoraCodePageDialog() override;

    // Set before the dialog is shown.
    void SetInitialPath(const QString& path) { m_initialPath = path; }
    void SetDefaultFolder(const QString& folder) { m_defaultFolder = folder; }

    // The chosen code page: its file path (empty for the built-in default) and description.
    const CTermoraCodePage& GetCodePage() const { return *m_codePage; }

    // Lists "Default Code Page" and every code page file of the code page folder that loads;
    // a file that does not load shows its load error and is left out.
    void FillCodePageList();
    // Makes the file the current code page (an empty path: the built-in default) and shows it.
    // True when it already was current or loaded; false after the load error was shown.
    bool SelectCodePage(const QString& path);
    // Fills the list with the current code page's table.
    void ShowTable();

    // OK takes the typed file; a file that does not load keeps the dialog open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The file dialog of the Browse button: the chosen file, or empty when cancelled.
    virtual QString AskForCodePageFile(const QString& initialName, const QString& filter,
                                       const QString& title);

private:
    void OnInitDialog();
    void OnSelChangeCodePage(int index);
    void OnKillFocusFileName();
    void OnBrowse();
    // Explicit data exchange: members to controls and back.
    void LoadControls();
    void StoreControls();
    // The index of the first combo item whose text begins with the description, or -1.
    int FindDescription(const QString& description) const;
    // The folder of the code page files; empty when none is known.
    QString CodePageFolder() const;

    bool m_dbcsCapable;
    QString m_initialPath;
    QString m_defaultFolder;
    std::unique_ptr<CTermoraCodePage> m_codePage;
    QString m_fileName; // the file name edit
    int m_selection = -1; // the combo box selection
    bool m_initialised = false;

    QComboBox* m_codePageList;
    QLineEdit* m_fileNameEdit;
    QPushButton* m_browseButton;
    QLabel* m_hostLabel;
    QLabel* m_textLabel;
    QTreeWidget* m_table;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
