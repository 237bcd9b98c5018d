#pragma once
// The opening of the road tests that run the orvaneftp program itself on the virtual X server: the
// window tools there, a local folder of the test's own, and the program's settings and data in the
// sandbox it is started in; then its session log files read back, and its windows given the
// keyboard by their titles.

#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/engine/tests/FtpSessionLogLines.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PeerProcess.h"

#include <QStringList>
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

    // Waits for a shown window whose title matches the pattern and gives it the keyboard.
    void FocusWindow(const QString& pattern)
    {
        QString failure;
        ASSERT_TRUE(FocusWindowTitled(pattern, kRoadWaitMs, false, failure))
            << failure.toStdString() << "\n" << Describe();
    }

    QTemporaryDir m_local;
    PeerProcess m_program;
};
