#pragma once
// The dialog that chooses a host code page: the built-in default, one of the code page files of
// the code page folder, or any file picked with the file dialog; it shows the chosen code page's
// table. The Preferences dialog (default code page), the Host settings page (session code page) and
// the file-transfer dialog (transfer code page) open it and read the chosen code page after OK.
//
// The creator sets the initial file and the default code page folder before showing it; the folder
// setting Configuration/CodePageFolder, when present, wins over the default folder. Controls keep
// their dialog ids as object names: combo box "1321" (code pages), edit "1318" (file name), button
// "1319" (Browse), labels "1301" and "1302", list "1300" (the table: host code, character,
// character code).

#include "common/CTermoraCodePage.h"

#include <QDialog>
#include <QString>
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
