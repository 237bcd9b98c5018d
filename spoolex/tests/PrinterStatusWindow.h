#pragma once
// The main frame's part in printing, for tests without windows: it receives the printer thread's
// status messages (1254) and passes them to the application, and counts the final ones so a test
// can wait until every request it caused has ended.

#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/MessageWindow.h"
#include "spoolex/CSpoolexApp.h"

class PrinterStatusWindow : public platform::MessageWindow
{
public:
    explicit PrinterStatusWindow(CSpoolexApp& app) : m_app(app) { app.SetMainWindow(handle()); }
    ~PrinterStatusWindow() override { m_app.SetMainWindow(0); }

    int finished = 0;
    int printed = 0;
    // The most bytes a pipe's reader had taken, as the progress reports told it; -1: none told.
    std::int64_t pipeTaken = -1;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (msg != CSpoolexApp::WM_PRINT_STATUS || lParam == 0)
            return platform::MessageWindow::onMessage(msg, wParam, lParam);
        const int status = static_cast<int>(wParam);
        const auto& request = *reinterpret_cast<const PrinterThreadJob*>(lParam);
        if (status == PrinterJobStatus::PrintingPage && request.outputTaken > pipeTaken)
            pipeTaken = request.outputTaken;
        if (PrinterJobStatus::isFinal(status)) {
            ++finished;
            if (status == PrinterJobStatus::Printed)
                ++printed;
        }
        m_app.OnPrinterStatus(*reinterpret_cast<PrinterThreadJob*>(lParam), status);
        return 0;
    }

private:
    CSpoolexApp& m_app;
};
