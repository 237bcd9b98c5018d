#pragma once

#include "orvaneftp/ui/CSessionPropertyPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// Options: the local and remote start folders (or the last opened ones), the session's script,
// the file filters, automatic refresh and folder descriptions from index.txt.
class CFoldersPropertyPage : public CSessionPropertyPage
{
public:
    CFoldersPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                         QWidget* parent = nullptr);

protected:
    void Load() override;
    bool Validate() override;
    void Store() override;

private:
    void UpdateFolderFields();

    QCheckBox* m_lastLocal = nullptr;
    QCheckBox* m_lastRemote = nullptr;
    QCheckBox* m_autoRefresh = nullptr;
    QCheckBox* m_useIndex = nullptr;
    QLineEdit* m_localFolder = nullptr;
    QLineEdit* m_remoteFolder = nullptr;
    QLineEdit* m_script = nullptr;
    QLineEdit* m_localFilter = nullptr;
    QLineEdit* m_remoteFilter = nullptr;
    QPushButton* m_browseLocal = nullptr;
};
