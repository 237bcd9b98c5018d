// Session files: fixtures of several versions read, written back as version 7 byte for byte; the
// stored passwords; the file name made from a session name; the enumeration of the folder.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/protocol/CFtpSessionFinder.h"
#include "orvaneftp/engine/protocol/FtpSessionFile.h"
#include "orvaneftp/engine/protocol/FtpSessionServices.h"
#include "orvaneftp/engine/app/FtpStrings.h"
#include "platform/Windows1252.h"
#include "testsupport/RunAsNobody.h"
#include "testsupport/TestFiles.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

namespace {

class SessionFolderServices : public FtpSessionServices
{
public:
    QString SessionsFolder() override { return folder; }
    bool SavePasswordAllowed() override { return passwordsAllowed; }
    void ReportSessionFileError(uint32_t prompt, const QString& path, const QString& cause) override
    {
        errors.push_back({prompt, path});
        causes.push_back(cause);
    }

    QString folder;
    bool passwordsAllowed = true;
    std::vector<std::pair<uint32_t, QString>> errors;
    QStringList causes;
};

class FtpSessionFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFtpStringTables();
        services.folder = dir.path() + u'/';
        session.SetServices(&services);
    }

    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = services.folder + name;
        testfiles::writeBytes(path, bytes);
        return path;
    }

    QTemporaryDir dir;
    SessionFolderServices services;
    CFtpPersistentSession session;
};

// Version 1 as an old writer made it: fields 1 to 20, plain passwords, no filters.
const QByteArray kVersion1 = QByteArray::fromHex(
    "04 686f6d65"                 // name "home"
    "0f 6674702e6578616d706c65 2e6f7267" // host "ftp.example.org"
    "1500"                        // port 21
    "27010110"                    // options 0x10010127
    "05 616c696365"               // user "alice"
    "06 736563726574"             // password "secret" (plain before 3)
    "00"                          // account
    "06 2f686f6d65 2f"            // local folder "/home/"
    "05 2f707562 2f"              // remote folder "/pub/"
    "00"                          // firewall host
    "00"                          // script
    "1500"                        // firewall port
    "1e000000" "01000000" "1e000000" "00000000" // time-outs, retries, keep-alive
    "01000000"                    // version 1
    "00000000"                    // firewall type
    "02 6677"                     // firewall user "fw"
    "03 667770");                 // firewall password "fwp" (plain before 7)

TEST_F(FtpSessionFileTest, Version1LoadsWithDefaultsForLaterFieldsAndPlainPasswords)
{
    session.SetFolderOptions(session.Profile().scriptFile, "*.old", session.Profile().remoteFilter);
    session.Profile().tlsMode = 3;
    put("home.fps", kVersion1);
    ASSERT_TRUE(session.Load("home"));
    EXPECT_EQ(session.Profile().name, "home");
    EXPECT_EQ(session.Profile().host, "ftp.example.org");
    EXPECT_EQ(session.Profile().port, 21);
    EXPECT_EQ(session.Profile().user, "alice");
    EXPECT_EQ(session.Password(), "secret");
    EXPECT_EQ(session.FirewallPassword(), "fwp");
    EXPECT_EQ(session.m_currentFolder, "/pub/");
    EXPECT_TRUE(session.Profile().localFilter.isEmpty());
    EXPECT_EQ(session.Profile().tlsMode, 0u);
    EXPECT_EQ(session.Profile().hostType, -1);
    // Plain passwords of an old file set the options that keep them, so saving keeps them.
    EXPECT_EQ(session.Profile().optionFlags, 0x10010127u | 0x2000000u | 0x1000000u);
    EXPECT_TRUE(session.IsChanged());
    EXPECT_EQ(session.FilePath(), services.folder + "home.fps");
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(FtpSessionFileTest, EveryVersionWrittenBackAsVersion7AndThatReadsBackByteForByte)
{
    // Each older version, then the version 7 file the save makes: read and written back, the
    // bytes stay the same.
    struct Case
    {
        const char* label;
        QByteArray bytes;
        uint32_t tlsMode;
        int32_t hostType;
    };
    QByteArray version3 = kVersion1;
    version3[version3.indexOf(QByteArray::fromHex("01000000 00000000 02"))] = 3;
    // Version 3: the password is scrambled; replace the plain one.
    version3.replace(QByteArray::fromHex("06 736563726574"),
                     QByteArray(1, char(7)) + CFtpPersistentSession::ScramblePassword("secret"));
    version3 += QByteArray::fromHex("03 2a2e63 00"); // filters "*.c" and ""
    QByteArray version6 = version3;
    version6[version6.indexOf(QByteArray::fromHex("03000000 00000000 02"))] = 6;
    version6 += QByteArray::fromHex("06000000 01000000 04000000"); // TLS 6, sync 1, host type 4
    const std::vector<Case> cases = {
        {"version 1", kVersion1, 0, -1},
        {"version 3", version3, 0, -1},
        {"version 6", version6, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CFtpPersistentSession first(&services);
        put("s.fps", c.bytes);
        ASSERT_TRUE(first.Load("s.fps"));
        EXPECT_EQ(first.Password(), "secret");
        EXPECT_EQ(first.Profile().tlsMode, c.tlsMode);
        EXPECT_EQ(first.Profile().hostType, c.hostType);
        ASSERT_TRUE(first.Save());
        EXPECT_EQ(first.Profile().version, 7u);
        const QByteArray written = testfiles::readBytes(first.FilePath());
        FtpSessionFile stored;
        ASSERT_EQ(stored.Read(written), FtpSessionFile::ReadResult::Complete);
        EXPECT_EQ(stored.version, 7u);
        EXPECT_EQ(CFtpPersistentSession::UnscramblePassword(stored.firewallPassword), "fwp");

        CFtpPersistentSession second(&services);
        ASSERT_TRUE(second.Load(first.FilePath()));
        EXPECT_FALSE(second.IsChanged());
        second.SetFilePath(services.folder + "again.fps");
        ASSERT_TRUE(second.Save());
        EXPECT_EQ(testfiles::readBytes(second.FilePath()), written);
    }
}

TEST_F(FtpSessionFileTest, StoredFileWithEveryFieldSetIsSavedBackByteForByte)
{
    // Every field holds a value of its own (no default), so a field the session drops or mixes
    // up on its way from the file and back changes the bytes.
    FtpSessionFile file;
    file.name = QString::fromUtf8("Büro Ω");
    file.host = "ftp.example.org";
    file.port = 2121;
    file.optionFlags = 0x10010127u | CFtpPersistentSession::kOptionSavePassword
                       | CFtpPersistentSession::kOptionSaveFirewallPassword;
    file.user = "alice";
    file.password = CFtpPersistentSession::ScramblePassword("secret");
    file.account = "acct";
    file.localFolder = "/home/alice/";
    file.remoteFolder = "/pub/";
    file.firewallHost = "proxy.example.org";
    file.scriptFile = "/home/alice/start.scr";
    file.firewallPort = 1080;
    file.connectTimeout = 31;
    file.retries = 4;
    file.dataTimeout = 32;
    file.keepAliveInterval = 60;
    file.firewallType = 2;
    file.firewallUser = "fwuser";
    file.firewallPassword = CFtpPersistentSession::ScramblePassword("fwpass");
    file.localFilter = "*.c";
    file.remoteFilter = "*.h";
    file.tlsMode = 6;
    file.syncOptions = 5;
    file.hostType = 3;
    const QByteArray bytes = file.Write();
    put("all.fps", bytes);

    ASSERT_TRUE(session.Load("all"));
    EXPECT_EQ(session.Profile().name, file.name);
    EXPECT_EQ(session.Profile().firewallUser, "fwuser");
    EXPECT_EQ(session.Profile().hostType, 3);
    EXPECT_EQ(session.Password(), "secret");
    EXPECT_EQ(session.FirewallPassword(), "fwpass");
    // The profile the callers read holds no stored password bytes.
    EXPECT_TRUE(session.Profile().password.isEmpty());
    EXPECT_TRUE(session.Profile().firewallPassword.isEmpty());

    session.SetFilePath(services.folder + "again.fps");
    ASSERT_TRUE(session.Save());
    EXPECT_EQ(testfiles::readBytes(session.FilePath()), bytes);
}

TEST_F(FtpSessionFileTest, SavedFileWithPasswordIsPrivateAndWithoutIsNot)
{
    session.ResetToDefaults();
    session.Profile().name = "site";
    session.SetPassword("pw");
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionSavePassword);
    ASSERT_TRUE(session.Save());
    EXPECT_EQ(testfiles::modeOf(session.FilePath()), 0600u);

    session.SetOptionFlags(CFtpPersistentSession::kOptionSavePassword, 0);
    ASSERT_TRUE(session.Save());
    EXPECT_EQ(testfiles::modeOf(session.FilePath()), 0644u);
}

TEST_F(FtpSessionFileTest, PasswordsNotAllowedAreNeitherWrittenNorTaken)
{
    session.ResetToDefaults();
    session.Profile().name = "site";
    session.SetPassword("pw");
    session.SetFirewallSettings(session.Profile().optionFlags, session.Profile().firewallHost,
                                QString::number(session.Profile().firewallPort), session.Profile().firewallType,
                                session.Profile().firewallUser, "fw");
    session.SetOptionFlags(0, 0x3000000);
    services.passwordsAllowed = false;
    ASSERT_TRUE(session.Save());
    FtpSessionFile stored;
    ASSERT_EQ(stored.Read(testfiles::readBytes(session.FilePath())),
              FtpSessionFile::ReadResult::Complete);
    EXPECT_TRUE(stored.password.isEmpty());
    EXPECT_TRUE(stored.firewallPassword.isEmpty());

    // A file that keeps them: the passwords are left and the options that kept them cleared.
    services.passwordsAllowed = true;
    ASSERT_TRUE(session.Save());
    services.passwordsAllowed = false;
    CFtpPersistentSession reader(&services);
    ASSERT_TRUE(reader.Load(session.FilePath()));
    EXPECT_TRUE(reader.Password().isEmpty());
    EXPECT_EQ(reader.Profile().optionFlags & 0x3000000u, 0u);
    EXPECT_TRUE(reader.IsChanged());
}

// The save bits rule loading as they rule saving: a password a file holds without its bit is not
// taken, so what the session uses is what its next save keeps.
TEST_F(FtpSessionFileTest, StoredPasswordsAreTakenOnlyWhenMarkedToBeSaved)
{
    struct Case
    {
        uint32_t bits;
        QString password;
        QString firewallPassword;
    };
    const Case cases[] = {
        {0, QString(), QString()},
        {CFtpPersistentSession::kOptionSavePassword, "pw", QString()},
        {CFtpPersistentSession::kOptionSaveFirewallPassword, QString(), "fw"},
        {CFtpPersistentSession::kOptionSavePassword | CFtpPersistentSession::kOptionSaveFirewallPassword,
         "pw", "fw"},
    };
    for (const Case& c : cases) {
        FtpSessionFile file;
        file.name = "site";
        file.optionFlags = c.bits;
        file.password = CFtpPersistentSession::ScramblePassword("pw");
        file.firewallPassword = CFtpPersistentSession::ScramblePassword("fw");
        const QString path = put("marked.fps", file.Write());
        CFtpPersistentSession reader(&services);
        ASSERT_TRUE(reader.Load(path));
        EXPECT_EQ(reader.Password(), c.password) << c.bits;
        EXPECT_EQ(reader.FirewallPassword(), c.firewallPassword) << c.bits;
        EXPECT_FALSE(reader.IsChanged()) << c.bits;
    }
}

TEST(FtpSessionPasswordScramble, RoundTripsEveryPasswordIncludingARunningSumOfZero)
{
    // "/" is the scrambling constant: its running sum is zero, which must not end the password.
    for (const QString& password : {QString(), QString("a"), QString("/x"), QString("p@ss wörd"),
                                    QString("//")}) {
        const QByteArray stored = CFtpPersistentSession::ScramblePassword(password);
        EXPECT_EQ(stored.size(), platform::encodeWindows1252(password).size() + 1);
        EXPECT_TRUE(stored.endsWith('\0'));
        EXPECT_EQ(CFtpPersistentSession::UnscramblePassword(stored), password);
    }
    EXPECT_NE(CFtpPersistentSession::ScramblePassword("secret").left(6), QByteArray("secret"));
}

TEST_F(FtpSessionFileTest, BrokenFilesFailWithOrWithoutAReport)
{
    // Empty: the version field cannot be read, no report. Cut within the first sixteen fields:
    // the failed-to-open report. Cut after the version: false, no report.
    put("empty.fps", QByteArray());
    EXPECT_FALSE(session.Load("empty"));
    EXPECT_TRUE(services.errors.empty());

    put("cut.fps", kVersion1.left(20));
    EXPECT_FALSE(session.Load("cut"));
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].first, 0xF101u);

    put("late.fps", kVersion1.left(kVersion1.size() - 2));
    EXPECT_FALSE(session.Load("late"));
    EXPECT_EQ(services.errors.size(), 1u);

    EXPECT_FALSE(session.Load("missing"));
    ASSERT_EQ(services.errors.size(), 2u);
    EXPECT_EQ(services.errors[1].second, services.folder + "missing.fps");
}

// A save into a Sessions folder that cannot take the file fails with the system's cause (not a
// bad name) and keeps the session's changes: a file standing where the folder goes, and a folder
// of another user's, the save made as nobody (in a child process, as root runs the tests).
TEST_F(FtpSessionFileTest, ASaveThatCannotWriteSaysWhyAndKeepsTheChanges)
{
    const QString blocker = put("not-a-folder", "a file");
    session.ResetToDefaults();
    session.Profile().name = "kept";
    session.SetFilePath(blocker + "/kept.fps");
    session.SetChanged(true);
    EXPECT_FALSE(session.Save());
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0].first, 0xF100u);
    EXPECT_EQ(services.errors[0].second, blocker + "/kept.fps");
    EXPECT_EQ(services.causes.value(0), "Not a directory");
    EXPECT_TRUE(session.IsChanged());

    const QString locked = services.folder + "locked";
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    session.SetFilePath(locked + "/kept.fps");
    // Root may write any folder: the save is made as an ordinary user.
    QByteArray said;
    ASSERT_TRUE(testsupport::runAsNobody(
        [this] {
            const bool saved = session.Save();
            return services.causes.value(1).toUtf8() + (!saved && session.IsChanged() ? "; kept" : "; lost");
        },
        said));
    EXPECT_EQ(said, "Permission denied; kept");
    EXPECT_FALSE(QFile::exists(locked + "/kept.fps"));
}

TEST_F(FtpSessionFileTest, LoadingTheSessionsOwnFileReadsNothing)
{
    put("home.fps", kVersion1);
    ASSERT_TRUE(session.Load("home"));
    session.Profile().host = "changed";
    put("home.fps", QByteArray("broken"));
    EXPECT_TRUE(session.Load(services.folder + "home.fps"));
    EXPECT_EQ(session.Profile().host, "changed");
}

TEST_F(FtpSessionFileTest, UnicodeTextsAreReadAndKeptInTheUtf16Form)
{
    FtpSessionFile stored;
    stored.name = QString::fromUtf8("Сервер");
    stored.host = "h";
    const QByteArray bytes = stored.Write();
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("fffeff06")));
    FtpSessionFile back;
    ASSERT_EQ(back.Read(bytes), FtpSessionFile::ReadResult::Complete);
    EXPECT_EQ(back.name, stored.name);
    // A long text takes the 16-bit length.
    stored.name = QString(300, u'x');
    EXPECT_TRUE(stored.Write().startsWith(QByteArray::fromHex("ff2c01")));
    ASSERT_EQ(back.Read(stored.Write()), FtpSessionFile::ReadResult::Complete);
    EXPECT_EQ(back.name.size(), 300);
}

TEST_F(FtpSessionFileTest, FileNamesFromSessionNamesAndTheirEnumeration)
{
    struct Case
    {
        QString name;
        QString fileName;
    };
    put("ab_1.fps", QByteArray("\x05taken"));
    const std::vector<Case> cases = {
        {"My Site", "My Site.fps"},
        {"a/b", "ab_2.fps"},
        {"~#%;", "Session_1.fps"},
        {QString(260, u'n'), QString(249, u'n') + "_1.fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        session.ResetToDefaults();
        session.Profile().name = c.name;
        ASSERT_TRUE(session.Save());
        EXPECT_EQ(session.FilePath(), services.folder + c.fileName);
    }

    session.Profile().name = QString();
    session.SetFilePath(QString());
    EXPECT_FALSE(session.Save());

    // The enumeration names each file by its title, or by the name inside when the file name
    // was made from another one.
    CFtpSessionFinder finder;
    QStringList names;
    QString name;
    QString fileName;
    while (session.FindNextSessionFile(finder, name, fileName))
        names << name + u'=' + fileName;
    names.sort();
    EXPECT_EQ(names, QStringList({"My Site=My Site.fps", "a/b=ab_2.fps",
                                  QString(260, u'n') + u'=' + QString(249, u'n') + "_1.fps",
                                  "taken=ab_1.fps", "~#%;=Session_1.fps"}));
    // A finished pass starts again.
    EXPECT_TRUE(session.FindNextSessionFile(finder, name, fileName));
}

} // namespace
