// The start-up continuation: the profiles marked to connect at start-up, then the command line's
// session, profile file, script or host.
#include "FrameTestBed.h"

#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/ShellMessages.h"

#include <QFile>
#include <gtest/gtest.h>

using frametest::FrameBed;

namespace {

void writeStartupFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(MainFrameStartup, MarkedProfilesOpenFirstThenTheCommandLineSession)
{
    for (const bool noStartupConnections : {false, true}) {
        FrameBed bed;
        bed.AddProfile("Beta", hostopt::ConnectAtStart);
        bed.AddProfile("Alpha", hostopt::ConnectAtStart);
        bed.AddProfile("Gamma");
        TermoraCommandLine commandLine;
        commandLine.session = QStringLiteral("Gamma");
        commandLine.noStartupConnections = noStartupConnections;
        auto& frame = bed.MakeFrame(commandLine);
        ASSERT_TRUE(bed.PumpUntil([&] { return frame.FindSessionByName("Gamma"); }));
        const QStringList expected = noStartupConnections
            ? QStringList {"Gamma"}
            : QStringList {"Alpha", "Beta", "Gamma"};
        EXPECT_EQ(frame.created, expected);
        EXPECT_TRUE(frame.hasTimer(shellmsg::kClockTimerId));
        // Start-up continues once only.
        frame.onMessage(shellmsg::WM_STARTUP_CONTINUE, 0, 0);
        EXPECT_EQ(frame.created, expected);
    }
}

TEST(MainFrameStartup, CommandLineFilesOpenTheirProfileOrRunAsScriptsByExtension)
{
    FrameBed bed;
    bed.AddProfile("Payroll");
    const QString profileFile = bed.sandbox.root() + QStringLiteral("/payroll.tsp");
    writeStartupFile(profileFile, "[Session Profile]\nName=Payroll\n");
    const QString script = bed.sandbox.root() + QStringLiteral("/logon.TXT");
    writeStartupFile(script, "Type \"x\"\n");
    const QString other = bed.sandbox.root() + QStringLiteral("/tool.sh");
    writeStartupFile(other, "echo\n");
    auto& frame = bed.MakeFrame();

    TermoraCommandLine commandLine;
    commandLine.session = profileFile;
    frame.OpenCommandLine(commandLine);
    EXPECT_EQ(frame.created, QStringList {"Payroll"});

    commandLine.session = script;
    frame.OpenCommandLine(commandLine);
    EXPECT_EQ(frame.scripts, QStringList {script});

    // Any other file is neither run nor taken for a host name.
    commandLine.session = other;
    frame.OpenCommandLine(commandLine);
    EXPECT_EQ(frame.scripts, QStringList {script});
    EXPECT_EQ(frame.created, QStringList {"Payroll"});

    // A script alone on the command line.
    frame.OpenCommandLine(TermoraCommandLine {QString(), QStringLiteral("/tmp/alone.txt")});
    EXPECT_EQ(frame.scripts.last(), QStringLiteral("/tmp/alone.txt"));
}

TEST(MainFrameStartup, HostOnTheCommandLineBecomesAStoredProfile)
{
    FrameBed bed;
    const QString text = QStringLiteral("Telnet 127.0.0.1 %1").arg(bed.farEnd.port());
    const QString name = QStringLiteral("127.0.0.1:%1").arg(bed.farEnd.port());
    auto& frame = bed.MakeFrame();
    frame.OpenCommandLine(TermoraCommandLine {text});
    ASSERT_EQ(frame.created, QStringList {name});
    const auto profile = bed.store->FindSessionProfile(name);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->Host, name);
    EXPECT_EQ(profile->ModelName, QStringLiteral("VT100"));
    EXPECT_TRUE(IsCharacterFamily(profile->Family));
    // Saved with the store: a new store finds it.
    CTermoraPersistentData reread(bed.folder);
    reread.Load();
    EXPECT_NE(reread.FindSessionProfile(name), nullptr);

    // The same text again opens the stored profile.
    frame.OpenCommandLine(TermoraCommandLine {text});
    EXPECT_EQ(frame.created, (QStringList {name, name}));
    EXPECT_EQ(bed.store->FindSessionProfile(name), profile);
}
