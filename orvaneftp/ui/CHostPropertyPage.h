#pragma once

#include "orvaneftp/ui/CSessionPropertyPage.h"
#include "orvaneftp/ui/HostLoginFields.h"

class QCheckBox;
class QLineEdit;

// Host: the host, port and login of the session, its host type and "Connect at startup".
class CHostPropertyPage : public CSessionPropertyPage
{
public:
    CHostPropertyPage(COrvaneftpApp& app, CFtpPersistentSession* session,
                      QWidget* parent = nullptr);

protected:
    void Load() override;
    bool Validate() override;
    void Store() override;

private:
    void PromptClicked();

    HostLoginFields m_fields;
    QLineEdit* m_account = nullptr;
    QCheckBox* m_connectAtStartup = nullptr;
};
