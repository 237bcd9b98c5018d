// The start-up continuation: the profiles marked to connect at start-up, then the command line's
// session, profile file, script or host.
#include "FrameTestBed.h"

#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/FramePlacement.h"
#include "termora/shell/ShellMessages.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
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
    // Saved once its first connection is made: a new store finds it.
    CTermoraSession* session = frame.FindSessionByName(name);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(bed.PumpUntil([&] { return session->HasConnected(); }));
    CTermoraPersistentData reread(bed.folder);
    reread.Load();
    EXPECT_NE(reread.FindSessionProfile(name), nullptr);

    // The same text again opens the stored profile.
    frame.OpenCommandLine(TermoraCommandLine {text});
    EXPECT_EQ(frame.created, (QStringList {name, name}));
    EXPECT_EQ(bed.store->FindSessionProfile(name), profile);
}

// The command line's script is the start-up script of the session it names (a stored profile or
// a host), run once the connection is made instead of the profile's own.
TEST(MainFrameStartup, TheCommandLineScriptStartsWithTheCommandLineSession)
{
    for (const bool byProfile : {true, false}) {
        SCOPED_TRACE(byProfile ? "profile" : "host");
        FrameBed bed;
        bed.AddProfile("Payroll")->ScriptFile = QStringLiteral("/srv/profile.scr");
        auto& frame = bed.MakeFrame();
        const QString session = byProfile
            ? QStringLiteral("Payroll")
            : QStringLiteral("127.0.0.1 %1").arg(bed.farEnd.port());
        frame.OpenCommandLine(TermoraCommandLine {session, QStringLiteral("/srv/logon.scr")});
        ASSERT_EQ(frame.created.size(), 1);
        ASSERT_TRUE(bed.PumpUntil([&] { return !frame.scripts.isEmpty(); }));
        EXPECT_EQ(frame.scripts, QStringList {QStringLiteral("/srv/logon.scr")});
    }
}

// A mistyped or unreachable host leaves nothing behind: no profile in the store or on disk and no
// window placement, once its session closes without ever having connected.
TEST(MainFrameStartup, HostThatNeverConnectedLeavesNoProfile)
{
    FrameBed bed;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString name = QStringLiteral("127.0.0.1:%1").arg(port);
    auto& frame = bed.MakeFrame();
    frame.OpenCommandLine(TermoraCommandLine {QStringLiteral("127.0.0.1 %1").arg(port)});
    CTermoraSession* session = frame.FindSessionByName(name);
    ASSERT_NE(session, nullptr);
    // Refused: the user is told, and the session stays without a connection.
    ASSERT_TRUE(bed.PumpUntil([&] {
        return !bed.boxes.requests().empty()
            && session->GetConnectionState() != ConnectionState::Connecting;
    }));
    EXPECT_FALSE(session->HasConnected());
    // A save of the store meanwhile does not write it either.
    bed.store->Save();
    EXPECT_FALSE(QFile::exists(bed.folder + bed.store->FindSessionProfile(name)->GetFileName()));

    frame.CloseSession(session);
    EXPECT_EQ(bed.store->FindSessionProfile(name), nullptr);
    bed.store->Save();
    CTermoraPersistentData reread(bed.folder);
    reread.Load();
    EXPECT_EQ(reread.FindSessionProfile(name), nullptr);
    QByteArray placement;
    EXPECT_EQ(bed.app.GetProfileBinaryEx(QString::fromLatin1(FramePlacement::kSection), name,
                                         placement),
              0);
    EXPECT_TRUE(placement.isEmpty());
}
