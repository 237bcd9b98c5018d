#pragma once

#include "platform/MessageWindow.h"

#include <QString>

#include <cstdint>
#include <functional>

class CFtpDoc;
class COrvaneftpApp;

// The window the engine's messages go to while the program has no frame of its own: request
// ends, socket work, the start-up action and the one-second tick go to the document; every log
// line goes to the parent (when one drives the program) and to the log sink.
class CFtpDocWindow : public platform::MessageWindow
{
public:
    static constexpr uint32_t kMsgStartupAction = 0x0406; // WM_USER+6: lParam the action
    static constexpr uint32_t kMsgCommand = 0x0111;       // WM_COMMAND: wParam the command id
    static constexpr uint32_t kTimerTick = 101;

    CFtpDocWindow(COrvaneftpApp& app, CFtpDoc& doc);
    ~CFtpDocWindow() override;

    // Every log line: kind (1 status, 2 transfer, 3 script, 4 command, 5 reply, 6 error), slot.
    std::function<void(int kind, int slot, const QString& text)> onLogLine;
    // A request of the slot started (WM_USER+7) or ended (WM_USER, before the document learns it).
    std::function<void(int slot)> onRequestStarted;
    std::function<void(int slot)> onRequestEnded;
    // A command posted to the window (ftpcommand::AppExit: exit).
    std::function<void(uint32_t command)> onCommand;
    // The address for start-up action 3.
    QString address;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    void onTimer(std::uint32_t id) override;

private:
    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
};
