#pragma once
// The FTP client's application object started in a sandbox: its settings in a temporary
// configuration folder, its data folder in a temporary XDG_DATA_HOME, and message boxes answered
// by script (through the scripted windows it is given).

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/tests/FtpScriptedWindows.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>

struct FtpAppSandbox
{
    ConfigSandbox sandbox;
    QTemporaryDir dataHome;
    EnvironmentGuard dataVariable{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())};
    testsupport::ScriptedMessageBoxes boxes;
    FtpScriptedWindows windows;
    COrvaneftpApp app;

    FtpAppSandbox() { app.SetUserInterface(&windows); }
};
