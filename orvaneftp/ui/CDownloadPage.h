#pragma once

#include "orvaneftp/ui/CTransferOptionsPage.h"

// Download: how files are fetched from the server.
class CDownloadPage : public CTransferOptionsPage
{
public:
    CDownloadPage(COrvaneftpApp& app, CFtpPersistentSession* session, QWidget* parent = nullptr);
};
