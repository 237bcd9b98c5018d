// The command line of the FTP client: switch abbreviations, values completed from the folders,
// and what becomes the file to open.

#include "orvaneftp/engine/app/CFtpCmdLineInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Looks the parameters up without a leading dash or slash; the marks themselves are left to the
// next test.
TEST(FtpCmdLineInfo, SwitchAbbreviations)
{
    struct Case
    {
        const char* parameter;
        const char* name; // null: no switch
    };
    // Case does not matter ("Se", "REMOTEDIR"). "sc" is enough for Script, while "s" fits both
    // Script and Session and so yields none. "pass" is taken but "pas" is not, and "Sessions" runs
    // past the switch's name, so it matches nothing.
    const std::vector<Case> cases = {
        {"sc", "Script"},   {"Se", "Session"},   {"s", nullptr},        {"pass", "Password"},
        {"pas", nullptr},   {"l", "Localdir"},   {"REMOTEDIR", "RemoteDir"},
        {"v", "Verbose"},   {"d", "Debug"},      {"Sessions", nullptr}, {"x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        const CFtpCmdLineInfo::Switch* found = CFtpCmdLineInfo::FindSwitch(c.parameter);
        // EXPECT_STREQ counts two null pointers as equal and a null against a text as different,
        // so a row with a null name passes only if no switch was found.
        EXPECT_STREQ(found != nullptr ? found->name : nullptr, c.name);
    }
}

TEST(FtpCmdLineInfo, CommandLines)
{
    struct Case
    {
        QStringList arguments;
        QString fileName;
        bool opens;
        uint32_t flags;
        QString script;
        QString localdir;
        QString password;
    };
    const QString sessions = "/data/Sessions/";
    // A session value is completed with the folder and ".fps" ("mysite"), but a full path is kept.
    // A script value gets ".txt" only if it has no extension: "run" becomes run.txt, "a.b" stays.
    // A script alone opens no file.
    const std::vector<Case> cases = {
        {{}, "", false, 0, "", "", ""},
        {{"/Session", "mysite"}, sessions + "mysite.fps", true, CFtpCmdLineInfo::kSession, "", "",
         ""},
        {{"-se", "/x/y.fps"}, "/x/y.fps", true, CFtpCmdLineInfo::kSession, "", "", ""},
        {{"/Script", "a.b"}, "", false, CFtpCmdLineInfo::kScript, "/data/Scripts/a.b", "", ""},
        {{"/sc", "run"}, "", false, CFtpCmdLineInfo::kScript, "/data/Scripts/run.txt", "", ""},
        {{"/Verbose", "file.fps"}, "file.fps", true, CFtpCmdLineInfo::kVerbose, "", "", ""},
        {{"-l", "/home/me", "/pass", "pw", "/se", "s"}, sessions + "s.fps", true,
         CFtpCmdLineInfo::kLocaldir | CFtpCmdLineInfo::kPassword | CFtpCmdLineInfo::kSession, "",
         "/home/me", "pw"},
        {{"ftp://host:2121"}, "ftp://host:2121", true, 0, "", "", ""},
        // A path is no switch; the first plain parameter is the file.
        {{"/home/me/site.fps", "second"}, "/home/me/site.fps", true, 0, "", "", ""},
        {{"-s", "plain"}, "plain", true, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Parse fills the members, so each row starts from a fresh object. The scripts folder
        // comes first, then the sessions folder.
        CFtpCmdLineInfo info("/data/Scripts/", sessions);
        info.Parse(c.arguments);
        EXPECT_EQ(info.m_fileName, c.fileName);
        EXPECT_EQ(info.m_shellCommand == CFtpCmdLineInfo::ShellCommand::FileOpen, c.opens);
        // The whole word is compared: the unmatched "-s" must leave 0, with "plain" still becoming
        // the file.
        EXPECT_EQ(info.m_flags, c.flags);
        EXPECT_EQ(info.m_script, c.script);
        EXPECT_EQ(info.m_localdir, c.localdir);
        EXPECT_EQ(info.m_password, c.password);
    }
}

TEST(FtpCmdLineInfo, AddressNeedsTheSchemeInLowerCase)
{
    CFtpCmdLineInfo lower("/s/", "/t/");
    lower.Parse({"ftp://h"});
    EXPECT_TRUE(lower.IsAddress());
    CFtpCmdLineInfo upper("/s/", "/t/");
    // The upper-case form is still kept as the file name; it just does not count as an address.
    upper.Parse({"FTP://h"});
    EXPECT_FALSE(upper.IsAddress());
    EXPECT_EQ(upper.m_fileName, "FTP://h");
}

} // namespace
