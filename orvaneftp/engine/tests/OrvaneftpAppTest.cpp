// The FTP client's application object: working folders, the password permission, the start-up
// action, numbered log files, the version text, the date format and the exit clean-up.

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class OrvaneftpAppTest : public ::testing::Test, protected FtpAppSandbox
{
protected:
    QString data() const { return dataHome.path() + "/Orvane/Termora/FTP/"; }

    bool start(const QStringList& arguments = {})
    {
        return app.InitInstance(arguments, 0);
    }
};

TEST_F(OrvaneftpAppTest, NewFoldersAreMadeInTheDataFolderAndStoredWithASlash)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(app.SessionsFolder(), data() + "Sessions/");
    EXPECT_EQ(app.TempFolder(), data() + "Temp/");
    for (const char* name : {"Log", "Queues", "Scripts", "Sessions", "Temp"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFileInfo(data() + name).isDir());
        EXPECT_EQ(app.FtpString("Folders", name), data() + name + "/");
    }
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(OrvaneftpAppTest, StoredFoldersKeptOrReplacedByWhetherTheyMayBeReadOnly)
{
    // A folder no one can write in, root included.
    const QString readOnly = "/proc";
    QTemporaryDir elsewhere;
    const QString existing = elsewhere.path() + "/kept";
    ASSERT_TRUE(QDir().mkpath(existing));
    app.WriteFtpString("Folders", "Sessions", readOnly);
    app.WriteFtpString("Folders", "Temp", readOnly);
    app.WriteFtpString("Folders", "Log", existing);
    ASSERT_TRUE(start());
    // Sessions may be read-only: kept as stored, without a slash added.
    EXPECT_EQ(app.SessionsFolder(), readOnly);
    // Temp must be writable: replaced by the data folder's.
    EXPECT_EQ(app.TempFolder(), data() + "Temp/");
    // A writable stored folder stays as it was stored.
    EXPECT_EQ(app.LogFolder(), existing);
}

// A working folder stored in the settings is taken only when it is the user's own and no other
// user may write it (run as nobody, the folders laid out by root): another user's folder, the
// user's own folder that others may write, and the user's own folder reached through another
// user's link where others may write are each refused in a message naming what was refused, once,
// and the data folder's is used instead; the user's own is kept. Set from the Preferences, another
// user's folder is refused with the same cause and changes nothing.
TEST_F(OrvaneftpAppTest, AStoredWorkingFolderOfAnotherUserOrOpenToOthersIsRefused)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            const struct
            {
                const char* name;
                uid_t owner;
                mode_t mode;
            } folders[] = {{"theirs", 4242, 0755}, {"open", 65534, 0777}, {"own", 65534, 0700}, {"shared", 0, 0777}};
            for (const auto& folder : folders) {
                const QByteArray path = QFile::encodeName(root + "/" + folder.name);
                ASSERT_EQ(::mkdir(path.constData(), folder.mode), 0);
                ASSERT_EQ(::chown(path.constData(), folder.owner, folder.owner), 0);
                ASSERT_EQ(::chmod(path.constData(), folder.mode), 0);
            }
            const QByteArray link = QFile::encodeName(root + "/shared/mine");
            ASSERT_EQ(::symlink(QFile::encodeName(root + "/own").constData(), link.constData()), 0);
            ASSERT_EQ(::lchown(link.constData(), 4242, 4242), 0);
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's folders are laid out by root";
    const QString notOwn = " is not a folder of your own, or other users may write it: it is not used";
    const struct
    {
        const char* setting;
        QString stored;
        QString said; // empty: kept
    } cases[] = {
        {"Sessions", root + "/shared/mine/", root + "/shared/mine is another user's link in a folder other users may write: it is not followed"},
        {"Queues", root + "/open/", root + "/open" + notOwn},
        {"Scripts", root + "/own/", QString()},
        {"Log", root + "/theirs", root + "/theirs" + notOwn},
    };
    for (const auto& c : cases)
        app.WriteFtpString("Folders", c.setting, c.stored);
    ASSERT_TRUE(start());
    QStringList said;
    for (const auto& request : boxes.requests())
        said << request.text;
    QStringList expected;
    for (const auto& c : cases) {
        if (!c.said.isEmpty())
            expected << c.said;
    }
    EXPECT_EQ(said, expected);
    EXPECT_EQ(app.SessionsFolder(), data() + "Sessions/");
    EXPECT_EQ(app.QueuesFolder(), data() + "Queues/");
    EXPECT_EQ(app.ScriptsFolder(), root + "/own/");
    EXPECT_EQ(app.LogFolder(), data() + "Log/");

    QString failure;
    EXPECT_EQ(COrvaneftpApp::CreateFolder(root + "/theirs/", &failure), EACCES);
    EXPECT_EQ(failure, root + "/theirs" + notOwn);
    EXPECT_FALSE(app.SetLogFolder(root + "/theirs/"));
    EXPECT_EQ(app.LogFolder(), data() + "Log/");
    EXPECT_EQ(app.FtpString("Folders", "Log"), data() + "Log/");
}

TEST_F(OrvaneftpAppTest, SavePasswordAllowedFromUserThenMachineThenOn)
{
    struct Case
    {
        const char* label;
        const char* machine; // null: no machine value
        int user;            // -2: no user value
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"neither", nullptr, -2, true},
        {"machine only 0", "dword:00000000", -2, false},
        {"user 1 over machine 0", "dword:00000000", 1, true},
        {"user 0", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ConfigSandbox box;
        if (c.machine != nullptr)
            box.writeMachineFile(box.site(), QByteArray("[FTP\\Settings]\nSavePasswordAllowed=")
                                                 + c.machine + "\n");
        COrvaneftpApp local;
        if (c.user != -2)
            local.WriteFtpInt("Settings", "SavePasswordAllowed", c.user);
        ASSERT_TRUE(local.InitInstance({}, 0));
        EXPECT_EQ(local.SavePasswordAllowed(), c.allowed);
    }
}

TEST_F(OrvaneftpAppTest, StartupActionFromTheCommandLine)
{
    struct Case
    {
        QStringList arguments;
        COrvaneftpApp::StartupAction action;
    };
    const std::vector<Case> cases = {
        {{"/Session", "s", "/Script", "x"}, COrvaneftpApp::kStartSession},
        {{"/Script", "x"}, COrvaneftpApp::kStartScript},
        {{"ftp://host:2121"}, COrvaneftpApp::kStartAddress},
        {{"FTP://host"}, COrvaneftpApp::kStartSessions},
        {{}, COrvaneftpApp::kStartSessions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        COrvaneftpApp local;
        ASSERT_TRUE(local.InitInstance(c.arguments, 0));
        EXPECT_EQ(local.GetStartupAction(), c.action);
    }
}

TEST_F(OrvaneftpAppTest, SessionPasswordFromTheEnvironmentIsTakenAndRemoved)
{
    EnvironmentGuard secret("ORVANEFTP_PASSWORD", QByteArray("hidden"));
    ASSERT_TRUE(start({"/Session", "s"}));
    EXPECT_EQ(app.SessionPassword(), "hidden");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANEFTP_PASSWORD"));
}

TEST_F(OrvaneftpAppTest, LogFilesTakeTheNextFreeNumber)
{
    ASSERT_TRUE(start());
    app.WriteFtpString("Settings", "Log File", "00000005");
    testfiles::writeBytes(app.LogFolder() + "00000005.log", "old");
    testfiles::writeBytes(app.LogFolder() + "00000006.log", "old");
    QString failure;
    std::unique_ptr<QFile> file = app.CreateNextLogFile(failure);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName(), app.LogFolder() + "00000007.log");
    EXPECT_EQ(app.FtpString("Settings", "Log File"), "00000008");
    EXPECT_EQ(testfiles::readBytes(app.LogFolder() + "00000005.log"), "old");

    // A folder that cannot take files: the message, no file, the number unchanged.
    ASSERT_TRUE(app.SetLogFolder(dataHome.path() + "/missing/"));
    QDir(dataHome.path() + "/missing").removeRecursively();
    EXPECT_EQ(app.CreateNextLogFile(failure), nullptr);
    EXPECT_TRUE(failure.startsWith("Could not create file '")) << failure.toStdString();
    EXPECT_EQ(app.FtpString("Settings", "Log File"), "00000008");
}

TEST_F(OrvaneftpAppTest, ExitDeletesOnlyTheTemporaryFilesOfThisProgram)
{
    ASSERT_TRUE(start());
    const QString mine = app.TempFolder() + "mine.tmp";
    const QString other = app.TempFolder() + "other.tmp";
    testfiles::writeBytes(mine, "x");
    testfiles::writeBytes(other, "x");
    app.RememberTempFile(mine);
    app.SetExitCode(3);
    EXPECT_EQ(app.ExitInstance(), 3);
    EXPECT_FALSE(QFile::exists(mine));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(OrvaneftpAppTest, TextExtensionsAndOptions)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(app.IsTextExtension("TXT"));
    EXPECT_FALSE(app.IsTextExtension("zip"));
    app.SetOptionList(COrvaneftpApp::kAutomode, "zip,,log");
    EXPECT_EQ(app.TextExtensions(), QStringList({"zip", "log"}));
    EXPECT_EQ(app.FtpString("Options", "Automode"), "zip,,log");
    app.SetOptionList(COrvaneftpApp::kRecentCommands, "SITE X,NOOP");
    EXPECT_EQ(app.RecentCommands(), QStringList({"SITE X", "NOOP"}));
    app.RestoreDefaultTextExtensions();
    EXPECT_TRUE(app.IsTextExtension("xml"));

    app.SetOption(COrvaneftpApp::kEmailAddress, "me@example.org");
    app.SetOption(COrvaneftpApp::kShowConnectionDialog, "0");
    app.SaveOptions();
    EXPECT_EQ(app.FtpString("Options", "Email Address"), "me@example.org");
    EXPECT_EQ(app.FtpInt("Options", "Show Connection Dialog", 1), 0);
}

// Help opens the manual beside the program, for any topic; without one, nothing opens.
TEST_F(OrvaneftpAppTest, HelpIsTheManualBesideTheProgram)
{
    ASSERT_TRUE(start());
    const QString manual = app.InstallFolder() + "orvaneftp.md";
    ASSERT_FALSE(QFile::exists(manual));
    EXPECT_TRUE(app.HelpUrl(0).isEmpty());
    testfiles::writeBytes(manual, "# Orvaneftp\n");
    for (uint32_t topic : {0u, 181000u, 211000u})
        EXPECT_EQ(app.HelpUrl(topic), QUrl::fromLocalFile(manual).toString()) << topic;
    QFile::remove(manual);
}

TEST(OrvaneftpAppText, VersionTextAndDateFormats)
{
    EXPECT_EQ(COrvaneftpApp::GetVersionText(), "4.0.8");
    EXPECT_EQ(COrvaneftpApp::GetVersionText(4.012), "4.0.12");
    struct Case
    {
        const char* pattern;
        const char* format;
    };
    for (const Case& c : std::vector<Case>{{"yyyy-MM-dd", "%y/%m/%d %H:%M"},
                                           {"M/d/yyyy", "%m/%d/%y %H:%M"},
                                           {"dd.MM.yyyy", "%d/%m/%y %H:%M"},
                                           {"d MMM yyyy", "%d/%m/%y %H:%M"},
                                           {"", "%y/%m/%d %H:%M"},
                                           {"hh:mm", "%y/%m/%d %H:%M"}}) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(COrvaneftpApp::ShortDateFormatFor(c.pattern), c.format);
    }
}

} // namespace
