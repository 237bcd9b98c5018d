/*
 * Turns posted window messages and a one-second timer into calls on the document, the windows and
 * the command target. Slot numbers and session pointers arrive packed in wParam and lParam and are
 * unpacked here; messages it does not know go on to the base window.
 */
#include "orvaneftp/engine/app/CFtpDocWindow.h"

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"

#include "platform/CommandTarget.h"
#include "platform/MessagePump.h"


CFtpDocWindow::CFtpDocWindow(COrvaneftpApp& app, CFtpDoc& doc) : m_app(app), m_doc(doc)
{
    // The application holds this handle only while the window lives; the destructor sets it back
    // to 0.
    app.SetMainWindow(handle());
    setTimer(kTimerTick, 1000);
}

CFtpDocWindow::~CFtpDocWindow()
{
    m_app.SetMainWindow(0);
}

std::intptr_t CFtpDocWindow::onMessage(std::uint32_t msg, std::uintptr_t wParam,
                                       std::intptr_t lParam)
{
    switch (msg) {
    case CFtpPersistentSession::kMsgRequestEnded:
        // The windows hear of the end before the document acts on it.
        if (FtpUserInterface* windows = m_app.UserInterface())
            windows->RequestEnded(int(wParam));
        m_doc.OnRequestComplete(int(wParam), reinterpret_cast<CFtpPersistentSession*>(lParam));
        return 0;
    case CFtpPersistentSession::kMsgConnectionLost:
        m_doc.OnConnectionLost(int(wParam), reinterpret_cast<CFtpPersistentSession*>(lParam));
        return 0;
    case CFtpPersistentSession::kMsgLogLine: {
        // Only the low 16 bits carry the slot, so 0x10002 means slot 2; numbers past the last slot
        // are dropped.
        const int slot = int(wParam & 0xFFFF);
        if (slot >= CFtpDoc::kSlots)
            return 0;
        m_doc.PassOnLogLines(slot);
        return 0;
    }
    case CFtpPersistentSession::kMsgSocketEvent:
        // The message is not matched to a slot here, so every session is offered it.
        for (int slot = 0; slot < CFtpDoc::kSlots; ++slot)
            m_doc.Session(slot).OnSocketMessage(wParam, lParam);
        return 0;
    case CFtpPersistentSession::kMsgRequestStarted:
        if (FtpUserInterface* windows = m_app.UserInterface())
            windows->RequestStarted(int(lParam));
        return 0;
    case kMsgStartupAction:
        m_doc.OnStartupAction(int(lParam), address);
        return 0;
    case kMsgCommand:
        if (m_commandTarget != nullptr)
            m_commandTarget->onCommand(uint32_t(wParam), platform::kCommandNotify, nullptr);
        return 0;
    default:
        return platform::MessageWindow::onMessage(msg, wParam, lParam);
    }
}

void CFtpDocWindow::onTimer(std::uint32_t id)
{
    if (id == kTimerTick)
        m_doc.OnTimerTick(platform::tickCount());
}
