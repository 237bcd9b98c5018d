#pragma once
// The program started for a stored session with a parent on the other end of its channel. The
// parent is a process of its own (a sleeping one), so that a test can end it; the test reads and
// writes the channel in its place. The password goes through the environment, not the command
// line others can read.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/tests/FtpParentSide.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

struct FtpDrivenProgram
{
    QProcess parentProcess;
    std::unique_ptr<FtpParentSide> parent;
    QProcess program;
};

// Saves the session NAME (user name given or left empty) for the server at the port and starts
// the program for it, offscreen, with the extra arguments after "/Session NAME".
inline void StartFtpDrivenProgram(COrvaneftpApp& app, unsigned port, const QString& name,
                                  const QString& user, const QString& password,
                                  FtpDrivenProgram& driven, const QStringList& extra = {})
{
    CFtpPersistentSession session(&app);
    session.ResetToDefaults();
    session.Profile().name = name;
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(port);
    session.Profile().user = user;
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive);
    ASSERT_TRUE(session.Save());

    driven.parentProcess.start("sleep", {"60"});
    ASSERT_TRUE(driven.parentProcess.waitForStarted());
    const pid_t parentPid = pid_t(driven.parentProcess.processId());
    driven.parent = std::make_unique<FtpParentSide>(parentPid);
    ASSERT_TRUE(driven.parent->ok);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANEFTP_PARENT_PID", QString::number(parentPid));
    environment.insert("ORVANEFTP_PASSWORD", password);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    driven.program.setProcessEnvironment(environment);
    driven.program.setProcessChannelMode(QProcess::ForwardedChannels);
    driven.program.start(ORVANEFTP_PROGRAM, QStringList {"/Session", name} + extra);
    ASSERT_TRUE(driven.program.waitForStarted());
}
