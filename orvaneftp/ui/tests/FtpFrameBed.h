#pragma once
// Orvaneftp's main window with its session document and message window, made and dropped on
// demand (the settings and folders of the sandbox are kept between two frames, as between two
// runs of the program).

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/ui/CMainFrame.h"

#include <memory>

struct FtpFrameBed
{
    ~FtpFrameBed() { drop(); }

    CMainFrame& makeFrame(COrvaneftpApp& app)
    {
        doc = std::make_unique<CFtpDoc>(app);
        window = std::make_unique<CFtpDocWindow>(app, *doc);
        frame = std::make_unique<CMainFrame>(app, *doc);
        return *frame;
    }
    void drop()
    {
        frame.reset();
        window.reset();
        doc.reset();
    }

    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    std::unique_ptr<CMainFrame> frame;
};
