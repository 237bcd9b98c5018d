#pragma once

#include "orvaneftp/ui/CTransferOptionsPage.h"

// Upload: how files are sent to the server.
class CUploadPage : public CTransferOptionsPage
{
public:
    CUploadPage(COrvaneftpApp& app, CFtpPersistentSession* session, QWidget* parent = nullptr);
};
