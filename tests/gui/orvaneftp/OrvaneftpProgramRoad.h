#pragma once
// The opening of the road tests that run the orvaneftp program itself on the virtual X server: the
// window tools there, a local folder of the test's own, and the program's settings and data in the
// sandbox it is started in; then its session log files read back, and its windows given the
// keyboard by their titles.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpSessionLogLines.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PeerProcess.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QStyleHints>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class OrvaneftpProgramRoad : public ::testing::Test, protected FtpAppSandbox
{
protected:
    // How long the person waits for the program: a window, a server's answer, its end.
    static constexpr std::uint32_t kRoadWaitMs = 20000;

    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_TRUE(m_local.isValid());
        ASSERT_TRUE(app.InitInstance({}, 0));
    }

    // A start with a session asks nothing before its window (no Connect dialog, no offer to
    // handle ftp: links).
    void AskNothingBeforeTheWindow()
    {
        app.SetOption(COrvaneftpApp::kShowConnectionDialog, "0");
        app.SetOption(COrvaneftpApp::kShowDefaultClientDialog, "0");
        app.SaveOptions();
    }

    // What the program and its peers did, for a failure's message.
    virtual std::string Describe() = 0;

    // The lines of the program's session log files, without their time stamps.
    QStringList Log() const { return FtpSessionLogLines(app.LogFolder()); }
    // The session log's lines that match.
    QStringList Sent(const QRegularExpression& pattern) const { return Log().filter(pattern); }
    // The log, the program's state and the server's (described by it), for a failure's message.
    std::string DescribeWith(const QString& server)
    {
        return (Log().join(u'\n') + "\n--- program: " + m_program.describe() + "\n--- server: " + server)
            .toStdString();
    }

    // Waits for a shown window whose title matches the pattern and gives it the keyboard.
    void FocusWindow(const QString& pattern)
    {
        QString failure;
        ASSERT_TRUE(FocusWindowTitled(pattern, kRoadWaitMs, false, failure))
            << failure.toStdString() << "\n" << Describe();
    }

    // Stores the session "road" for the user of the server at the port, its password kept,
    // passive and binary with the options given; its file's path goes into filePath when one is given.
    void SaveRoadSession(unsigned port, const QString& user, const QString& password, uint32_t options,
                         QString* filePath = nullptr)
    {
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = "road";
        session.Profile().host = "127.0.0.1";
        session.Profile().port = uint16_t(port);
        session.Profile().user = user;
        session.SetPassword(password);
        session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | CFtpPersistentSession::kOptionSavePassword
                                      | CFtpPersistentSession::kOptionTransferBinary | options);
        ASSERT_TRUE(session.Save());
        if (filePath != nullptr)
            *filePath = session.FilePath();
    }

    // The window of the session "road" the program was started for, given the keyboard once the
    // remote list shows the server's folder.
    void WaitForRoadWindow()
    {
        ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
        ASSERT_TRUE(platform::pumpUntil([&] { return !Sent(QRegularExpression("^226")).isEmpty(); }, kRoadWaitMs))
            << Describe();
    }

    bool Shown(const QString& pattern) { return XdoTool::run({"search", "--onlyvisible", "--name", pattern}); }

    // In the remote list of the session "road" the entry whose name is typed is picked; Ctrl+D
    // downloads it. With enterList the window is given the keyboard and the list entered first
    // (the focus ring's last pane, one Shift+Tab back from the first, where the window starts);
    // otherwise the list has the keyboard already, as a person's next keys find it.
    void DownloadByKeys(const QString& name, bool enterList)
    {
        if (enterList) {
            ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "shift+Tab"}));
        }
        ASSERT_NO_FATAL_FAILURE(PickAndPress(name, "ctrl+d"));
    }

    // In the local list of the session "road" the entry whose name is typed is picked; Ctrl+U
    // uploads it. The window is given the keyboard; with enterList the list is entered first (the
    // window starts in the local tree; the local list is the next pane), otherwise the list still
    // has it, as after a run.
    void UploadByKeys(const QString& name, bool enterList)
    {
        ASSERT_NO_FATAL_FAILURE(FocusWindow("^road \\(connected\\) - Orvane FTP"));
        if (enterList) {
            ASSERT_NO_FATAL_FAILURE(XdoAct({"key", "Tab"}));
        }
        ASSERT_NO_FATAL_FAILURE(PickAndPress(name, "ctrl+u"));
    }

    // The name typed into the list that has the keyboard, then the key pressed.
    void PickAndPress(const QString& name, const QString& key)
    {
        // A list joins the letters typed within the keyboard input interval into one name: a
        // new name is typed after it.
        platform::pumpUntil([] { return false; }, 2 * QGuiApplication::styleHints()->keyboardInputInterval());
        ASSERT_NO_FATAL_FAILURE(XdoAct({"type", "--delay", "20", name}));
        ASSERT_NO_FATAL_FAILURE(XdoAct({"key", key}));
    }

    QTemporaryDir m_local;
    PeerProcess m_program;
};
