#pragma once

#include "platform/MessageWindow.h"

#include <QString>

#include <cstdint>

class CFtpDoc;
class COrvaneftpApp;

namespace platform {
class CommandTarget;
}

// The window the engine's messages go to while the program has no frame of its own: request
// ends, socket work, the start-up action and the one-second tick go to the document; every log
// line goes to the parent (when one drives the program) and to the windows (FtpUserInterface),
// which also learn when a request starts and ends; a command posted to it (ftpcommand::AppExit:
// exit) goes to the program's command target.
class CFtpDocWindow : public platform::MessageWindow
{
public:
    static constexpr uint32_t kMsgStartupAction = 0x0406; // WM_USER+6: lParam the action
    static constexpr uint32_t kMsgCommand = 0x0111;       // WM_COMMAND: wParam the command id
    static constexpr uint32_t kTimerTick = 101;

    CFtpDocWindow(COrvaneftpApp& app, CFtpDoc& doc);
    ~CFtpDocWindow() override;

    // Where a command posted to the window goes (null: nowhere); it is given the command id.
    void SetCommandTarget(platform::CommandTarget* target) { m_commandTarget = target; }
    // The address for start-up action 3.
    QString address;

protected:
    std::intptr_t onMessage(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) override;
    void onTimer(std::uint32_t id) override;

private:
    COrvaneftpApp& m_app;
    CFtpDoc& m_doc;
    platform::CommandTarget* m_commandTarget = nullptr;
};
