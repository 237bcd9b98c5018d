#pragma once
// The window that print jobs in the tests report to: it records every status message (the
// status and the page of the record it came with) and lets a test act on one as a job's window
// would (cancel, say). Shared by the printer thread's tests and the CUPS peer tests.

#include "common/printing/PrinterJobStatus.h"
#include "common/printing/PrinterThreadJob.h"
#include "platform/MessageWindow.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class PrintJobRecorderWindow : public platform::MessageWindow
{
public:
    static constexpr std::uint32_t kMessage = 1254;

    // Status and page, in the order they came.
    std::vector<std::pair<int, int>> seen;
    std::function<void(PrinterThreadJob&, int)> onStatus;

    // Makes the job report here.
    void Address(PrinterThreadJob& job) const
    {
        job.notifyWindow = handle();
        job.notifyMessage = kMessage;
    }

    std::vector<int> statuses() const
    {
        std::vector<int> result;
        for (const auto& [status, page] : seen)
            result.push_back(status);
        return result;
    }

    // The pages of the "printing page" messages.
    std::vector<int> pagesSeen() const
    {
        std::vector<int> pages;
        for (const auto& [status, page] : seen) {
            if (status == PrinterJobStatus::PrintingPage)
                pages.push_back(page);
        }
        return pages;
    }

    // The last status is a final one.
    bool ended() const { return !seen.empty() && PrinterJobStatus::isFinal(seen.back().first); }
    // The last status, or 0 before the first.
    int lastStatus() const { return seen.empty() ? 0 : seen.back().first; }

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        if (msg != kMessage)
            return MessageWindow::onMessage(msg, wParam, lParam);
        auto& job = *reinterpret_cast<PrinterThreadJob*>(lParam);
        seen.emplace_back(static_cast<int>(wParam), job.page);
        if (onStatus)
            onStatus(job, static_cast<int>(wParam));
        return 0;
    }
};
