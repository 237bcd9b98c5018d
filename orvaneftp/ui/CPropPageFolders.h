#pragma once

#include "orvaneftp/ui/CProgramPropertyPage.h"

#include <QString>

#include <array>
#include <functional>

class QLineEdit;

// Folders: the Log, Queues, Scripts, Sessions and Temp folders. Apply makes each folder (one
// level) or refuses with a message and the focus in the field; only when all five pass are they
// handed to the application, which stores them. A folder the run has none of (none was left at
// start) stays so while its field is left empty.
class CPropPageFolders : public CProgramPropertyPage
{
public:
    enum Folder { kLog = 0, kQueues = 1, kScripts = 2, kSessions = 3, kTemp = 4 };

    explicit CPropPageFolders(COrvaneftpApp& app, QWidget* parent = nullptr);

    // The five folders from the application.
    void TakeFolders();
    bool OnApply() override;
    bool Applied() const { return m_applied; }
    // Makes the folder when it is missing; else shows string 933 and puts the focus on the edit.
    bool CheckFolder(const QString& text, QLineEdit* control);
    // A folder typed relatively ("logs", "~/logs") as one below the home folder.
    static QString AbsoluteFolder(const QString& text);
    // A "..." button: browse for the folder.
    void Browse(Folder folder);

    QLineEdit* Edit(Folder folder) const { return m_edits[size_t(folder)]; }
    // The folder picker (title, start folder): the folder ending in '/', or empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;

    std::array<QString, 5> m_folders;

protected:
    void OnInitDialog() override;

private:
    void UpdateData(bool fromControls);

    std::array<QLineEdit*, 5> m_edits{};
    bool m_applied = false;
};
