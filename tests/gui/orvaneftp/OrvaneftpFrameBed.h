#pragma once
// The Orvaneftp window as the program puts it together, on a test's own application object: the
// session document, the window that carries the engine's messages, the command side and the main
// frame, shown, with the lines its output log shows kept for the test's messages; and session
// slots logged in to a server as a person's Connect would.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/app/CFtpDocWindow.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/commands/CFtpCommandRunner.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/ui/CMainFrame.h"
#include "orvaneftp/ui/FtpUiStrings.h"
#include "platform/MessagePump.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The main frame, keeping the log lines it shows.
class LoggedMainFrame : public CMainFrame
{
public:
    LoggedMainFrame(COrvaneftpApp& app, CFtpDoc& doc, QStringList& log) : CMainFrame(app, doc), m_log(log) {}
    void OnLogLine(int kind, int slot, const QString& text) override
    {
        m_log << text;
        CMainFrame::OnLogLine(kind, slot, text);
    }

private:
    QStringList& m_log;
};

struct OrvaneftpFrameBed
{
    // Starts the application and shows the window (1000 by 700) on the local folder.
    void Open(COrvaneftpApp& app, const QString& localFolder)
    {
        InstallFtpUiStringTables();
        ASSERT_TRUE(app.InitInstance({}, 0));
        doc = std::make_unique<CFtpDoc>(app);
        window = std::make_unique<CFtpDocWindow>(app, *doc);
        commands = std::make_unique<CFtpCommandRunner>(*doc);
        frame = std::make_unique<LoggedMainFrame>(app, *doc, log);
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(platform::pumpUntil([&] { return frame->isVisible(); }, 5000));
        ASSERT_TRUE(doc->SetLocalFolder(localFolder));
    }

    void Close()
    {
        frame.reset();
        commands.reset();
        window.reset();
        doc.reset();
    }

    // A new slot's session to 127.0.0.1 (passive, with the options), made the active one and
    // connecting; the slot, -1 when none is free.
    int Connect(const QString& name, unsigned port, const QString& user, const QString& password,
                uint32_t options)
    {
        const int slot = doc->AllocateSessionSlot();
        if (slot < 0)
            return slot;
        CFtpPersistentSession& session = doc->Session(slot);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = QStringLiteral("127.0.0.1");
        session.Profile().port = uint16_t(port);
        session.Profile().user = user;
        session.SetPassword(password);
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | options);
        doc->SetActiveSession(slot);
        doc->ConnectSession(session, false);
        return slot;
    }

    QStringList log;
    std::unique_ptr<CFtpDoc> doc;
    std::unique_ptr<CFtpDocWindow> window;
    std::unique_ptr<CFtpCommandRunner> commands;
    std::unique_ptr<CMainFrame> frame;
};
