/*
 * Checks ProfileStore against real files on disk: which file each hive uses, how typed values are
 * written and decoded, what deletes and failed writes do, and which folders or files are refused
 * because of who owns them. The store is reached through ProfileStore::instance(), a shared
 * object, so a test that changes an XDG variable itself calls ProfileStore::reset() before asking
 * for the instance again. Results are judged by return codes (0 or an errno value), by values read
 * back, and by the bytes and mode bits left on disk. The ownership tests lay out folders in a
 * lambda and end at once when the Run helper returns true; otherwise the body goes on with the
 * prepared folder, or skips.
 */
#include "platform/ProfileStore.h"

#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

using namespace platform;
using namespace testfiles;
using Hive = ProfileStore::Hive;
using Type = ProfileStore::Type;

namespace {

class ProfileStoreTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the sandbox is set up before the test body
    // runs and torn down after it, and no settings carry over between tests.
    ConfigSandbox m_sandbox;
};

TEST_F(ProfileStoreTest, FilesComeFromTheXdgVariables)
{
    ProfileStore& store = ProfileStore::instance();
    EXPECT_EQ(store.userFile(), m_sandbox.userFile());
    // No configuration folder holds the file: the first one is named.
    EXPECT_EQ(store.machineFile(), m_sandbox.site() + "/Orvane/Termora.ini");

    // The first folder that holds it wins.
    const QString vendorFile = m_sandbox.writeMachineFile(m_sandbox.vendor(), "[Configuration]\n");
    // The site folder was named above only because no folder held the file. Now the vendor folder
    // holds one and site still does not, so the answer moves to vendor.
    EXPECT_EQ(ProfileStore::instance().machineFile(), vendorFile);

    // Unset or relative variables fall back to the defaults.
    EnvironmentGuard home("XDG_CONFIG_HOME", QByteArray("relative/folder"));
    // std::nullopt leaves the variable unset, while the guard above sets a relative path, so the
    // two ways to reach a default are covered by one variable each.
    EnvironmentGuard dirs("XDG_CONFIG_DIRS", std::nullopt);
    // The reset has to follow both guards, so that the next instance() works from the changed
    // variables.
    ProfileStore::reset();
    EXPECT_EQ(ProfileStore::instance().userFile(), QDir::homePath() + "/.config/Orvane/Termora.ini");
    EXPECT_EQ(ProfileStore::instance().machineFile(), "/etc/xdg/Orvane/Termora.ini");
}

TEST_F(ProfileStoreTest, TypedValuesRoundTrip)
{
    ProfileStore& store = ProfileStore::instance();
    // Each text could be damaged by a line-based file: the empty one could pass for a missing
    // value, outer blanks could be trimmed, quotes could be taken for delimiters, and a line break
    // would split the entry in two.
    const QString texts[] = {
        "plain",
        "",
        "  blanks kept  ",
        "say \"hi\"",
        "'single'",
        "dword:00000001",   // a text that looks like a number stays a text
        "line one\r\nline two",
        QString::fromUtf8("Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC"),
    };
    for (const QString& text : texts) {
        ASSERT_EQ(store.writeString("Texts", "Value", text), 0) << text.toStdString();
        // Section and name are spelled in another case than in the write, so this also checks that
        // lookups ignore case.
        const ProfileStore::Value value = store.read(Hive::User, "texts", "VALUE");
        EXPECT_EQ(value.type, Type::Text) << text.toStdString();
        EXPECT_EQ(value.text, text);
    }
    // The last two numbers lie above the signed 32-bit range and would come back wrong if they
    // passed through a signed parse.
    for (const std::uint32_t number : {0u, 42u, 0x80000000u, 0xFFFFFFFFu}) {
        ASSERT_EQ(store.writeNumber("Numbers", "Value", number), 0);
        EXPECT_EQ(store.readNumber(Hive::User, "Numbers", "Value"), number);
        EXPECT_EQ(store.read(Hive::User, "Numbers", "Value").type, Type::Number);
    }
    // The length 3 is needed because the bytes start with a zero, which would otherwise end the
    // array at once. An empty array must come back as a present but empty value, not as
    // std::nullopt. The 300 bytes need 899 characters of hex pairs and commas, so a long entry is
    // covered too.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x00\xFF\x10", 3), QByteArray(300, 'x')}) {
        ASSERT_EQ(store.writeBinary("Bytes", "Value", bytes), 0);
        EXPECT_EQ(store.readBinary(Hive::User, "Bytes", "Value"), bytes);
    }
}

TEST_F(ProfileStoreTest, FileHoldsValuesInTheirWrittenForms)
{
    ProfileStore& store = ProfileStore::instance();
    // The doubled backslash is one character in the name. The section is stored under its full
    // path and is not nested in the file.
    ASSERT_EQ(store.writeString("FTP\\Folders", "Home", "/srv"), 0);
    ASSERT_EQ(store.writeNumber("Configuration", "Count", 42), 0);
    ASSERT_EQ(store.writeBinary("Configuration", "Blob", QByteArray("\x00\xAB", 2)), 0);
    ASSERT_EQ(store.writeString("Configuration", "Lines", "a\nb"), 0);
    // The bytes are compared whole, so line ends, order and letter case all count. 42 is 0x2a,
    // padded to eight digits. The text "a\nb" cannot stand on one line, so it is stored as UTF-16
    // with the low byte first: 61,00 for a, 0a,00 for the line break, 62,00 for b, with no closing
    // zero.
    EXPECT_EQ(readBytes(m_sandbox.userFile()), QByteArray("[FTP\\Folders]\r\n"
                                                          "Home=\"/srv\"\r\n"
                                                          "[Configuration]\r\n"
                                                          "Count=dword:0000002a\r\n"
                                                          "Blob=hex:00,ab\r\n"
                                                          "Lines=hex(1):61,00,0a,00,62,00\r\n"));
}

TEST_F(ProfileStoreTest, StoredTextsDecodeByTheirForm)
{
    // The fields that do not belong to the expected type stay empty or 0. All of them are
    // compared, so a form that is rejected halfway must not leave a partly parsed number or bytes
    // behind.
    struct Case
    {
        const char* stored;
        Type type;
        const char* text;
        std::uint32_t number;
        QByteArray bytes;
    };
    // A prefix alone does not decide the type: when what follows does not parse, the whole stored
    // string stays a text. In "hex:0a, 1B ,c" blanks around commas are skipped and the single
    // digit c is 0x0C, while "hex:100" fails because 0x100 does not fit in a byte. The hex(1) case
    // holds A, B and a closing zero, and the zero is dropped from the text.
    const Case cases[] = {
        {"\"quoted\"", Type::Text, "quoted", 0, {}},
        {"'single'", Type::Text, "single", 0, {}},
        {"bare words", Type::Text, "bare words", 0, {}},
        {"1", Type::Text, "1", 0, {}},
        {"", Type::Text, "", 0, {}},
        {"DWORD:0000000A", Type::Number, "", 10, {}},
        {"dword:ffffffff", Type::Number, "", 0xFFFFFFFF, {}},
        {"dword:123456789", Type::Text, "dword:123456789", 0, {}},   // more than 32 bits
        {"dword:zz", Type::Text, "dword:zz", 0, {}},
        {"hex:", Type::Binary, "", 0, {}},
        {"hex:0a, 1B ,c", Type::Binary, "", 0, QByteArray("\x0A\x1B\x0C")},
        {"hex:0g", Type::Text, "hex:0g", 0, {}},
        {"hex:100", Type::Text, "hex:100", 0, {}},
        {"hex(1):41,00,42,00,00,00", Type::Text, "AB", 0, {}},
    };
    for (const Case& c : cases) {
        // decode() is called on the class with just the string, so these cases need no settings
        // file.
        const ProfileStore::Value value = ProfileStore::decode(QString::fromLatin1(c.stored));
        EXPECT_EQ(value.type, c.type) << c.stored;
        EXPECT_EQ(value.text, QString::fromLatin1(c.text)) << c.stored;
        EXPECT_EQ(value.number, c.number) << c.stored;
        EXPECT_EQ(value.bytes, c.bytes) << c.stored;
    }
}

TEST_F(ProfileStoreTest, ReadsGiveOnlyTheirTypeButHandWrittenNumbersCount)
{
    m_sandbox.writeUserFile("[Configuration]\n"
                            "Bare=1\n"
                            "Hex=0x10\n"
                            "Minus=-1\n"
                            "Quoted=\"7\"\n"
                            "Word=abc\n"
                            "Partly=12abc\n"
                            "Huge=4294967296\n"
                            "Number=dword:00000005\n"
                            "Blob=hex:01\n");
    ProfileStore& store = ProfileStore::instance();
    struct Case
    {
        const char* name;
        // An empty optional means that readNumber must report no number, which differs from
        // reporting 0.
        std::optional<std::uint32_t> number;
    };
    // "-1" wraps to 0xFFFFFFFF, and "0x10" is read as hexadecimal 16. "12abc" gives nothing
    // because the whole text must be a number. 4294967296 is 2^32, one more than 32 bits can hold,
    // and is turned down instead of being cut to 0.
    const Case cases[] = {
        {"Bare", 1u},     {"Hex", 16u},           {"Minus", 0xFFFFFFFFu}, {"Quoted", 7u},
        {"Word", {}},     {"Partly", {}},         {"Huge", {}},           {"Number", 5u},
        {"Blob", {}},     {"Missing", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.readNumber(Hive::User, "configuration", c.name), c.number) << c.name;

    EXPECT_EQ(store.readString(Hive::User, "Configuration", "Bare"), QString("1"));
    // The leniency runs one way: a text that spells a number can be read as a number, but a stored
    // dword is not handed out as a text.
    EXPECT_EQ(store.readString(Hive::User, "Configuration", "Number"), std::nullopt);
    EXPECT_EQ(store.readString(Hive::User, "Configuration", "Blob"), std::nullopt);
    EXPECT_EQ(store.readBinary(Hive::User, "Configuration", "Bare"), std::nullopt);
    EXPECT_EQ(store.read(Hive::User, "Configuration", "Missing").type, Type::None);
}

TEST_F(ProfileStoreTest, MachineFileIsReadAndNeverWritten)
{
    const QByteArray machineBytes = "; installed by the administrator\n"
                                    "[Configuration]\n"
                                    "DisableMenuBar=1\n"
                                    "[FTP]\n"
                                    "Host=\"machine.example\"\n";
    const QString machineFile = m_sandbox.writeMachineFile(m_sandbox.site(), machineBytes);
    ProfileStore& store = ProfileStore::instance();
    ASSERT_EQ(store.machineFile(), machineFile);

    EXPECT_EQ(store.readNumber(Hive::Machine, "Configuration", "DisableMenuBar"), 1u);
    EXPECT_EQ(store.readString(Hive::Machine, "ftp", "host"), QString("machine.example"));
    // The hives are kept apart: a value found only in the machine file does not show through a
    // user read. Code that wants a fallback has to ask both hives.
    EXPECT_EQ(store.readString(Hive::User, "FTP", "Host"), std::nullopt);

    // These writes and deletes use names that the machine file also holds, so a change going to
    // the wrong file would show in the checks below. None of them takes a hive: they act on the
    // user file.
    EXPECT_EQ(store.writeString("FTP", "Host", "user.example"), 0);
    EXPECT_EQ(store.writeNumber("Configuration", "DisableMenuBar", 0), 0);
    EXPECT_EQ(store.deleteSection("FTP"), 0);
    EXPECT_EQ(store.deleteValue("Configuration", "DisableMenuBar"), 0);

    EXPECT_EQ(readBytes(machineFile), machineBytes);
    // The mode is checked besides the bytes, because a file rewritten with equal content could
    // still come back with other permissions.
    EXPECT_EQ(modeOf(machineFile), 0444u);
    EXPECT_EQ(store.readString(Hive::Machine, "FTP", "Host"), QString("machine.example"));
    EXPECT_FALSE(store.hasSection(Hive::User, "FTP"));
    EXPECT_TRUE(store.hasSection(Hive::Machine, "FTP"));
}

TEST_F(ProfileStoreTest, FirstWriteCreatesAPrivateFolderAndFile)
{
    ProfileStore& store = ProfileStore::instance();
    // Deleting from a store that does not exist yet makes nothing.
    EXPECT_EQ(store.deleteValue("Configuration", "Anything"), 0);
    EXPECT_EQ(store.deleteSection("Configuration"), 0);
    // Both deletes succeed with nothing to delete, and even the configuration home is still
    // absent. That also shows that the modes checked below belong to a folder and file the write
    // itself made.
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.home()));

    EXPECT_EQ(store.writeString("Configuration", "DataPath", "/data"), 0);
    EXPECT_EQ(modeOf(m_sandbox.home() + "/Orvane"), 0700u);
    EXPECT_EQ(modeOf(m_sandbox.userFile()), 0600u);
}

TEST_F(ProfileStoreTest, UnwritableStoreReportsErrno)
{
    // The configuration home is a file, so the folder cannot be made.
    ASSERT_TRUE(writeBytes(m_sandbox.home(), "not a folder"));
    // The path to the store's folder leads through a regular file, and the system's error for that
    // is passed on unchanged.
    EXPECT_EQ(ProfileStore::instance().writeNumber("Configuration", "X", 1), ENOTDIR);
    // Names that cannot stand in the file are refused.
    ConfigSandbox other;
    // A "]" would end the section header early, and in the next call a "=" would end the value
    // name early, so either name would read back as a different one.
    EXPECT_EQ(ProfileStore::instance().writeString("A]B", "X", "1"), EINVAL);
    EXPECT_EQ(ProfileStore::instance().writeString("A", "X=Y", "1"), EINVAL);
    EXPECT_EQ(ProfileStore::instance().writeString("", "X", "1"), EINVAL);
    // The names are refused before anything is made on disk. This needs the second sandbox: in the
    // first one the home path exists already, as a file.
    EXPECT_FALSE(QFileInfo::exists(other.home()));
}

// As a user who is not root, with the configuration home in a folder everyone may write: the
// store's folder is the program's own, so another user's folder there, or their link in its
// place leading to one of the user's folders, is refused (nothing is written, nothing made in
// the user's folder); a folder the user makes there is the user's alone.
TEST_F(ProfileStoreTest, TheStoresFolderMustBeTheUsersOwn)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + "/home", 0700, planted::kNobody));
            for (const char* shared : {"/theirs", "/linked", "/open"})
                ASSERT_TRUE(planted::folder(root + shared, 0777, 0));
            // Mode 0777 would let the user write here, so the expected EACCES can only come from
            // looking at the owner, not from the file system.
            ASSERT_TRUE(planted::folder(root + "/theirs/Orvane", 0777, planted::kOther));
            // The link leads to a folder the user does own. Following it and checking only the
            // target's owner would accept it, so the link itself has to be turned down.
            ASSERT_TRUE(planted::link(root + "/home", root + "/linked/Orvane", planted::kOther));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    for (const char* home : {"/theirs", "/linked"}) {
        SCOPED_TRACE(home);
        EnvironmentGuard configHome("XDG_CONFIG_HOME", root + home);
        // The guard lives for one pass of the loop, and the reset makes the store look at this
        // pass's home instead of the previous one.
        ProfileStore::reset();
        EXPECT_EQ(ProfileStore::instance().writeString("Configuration", "DataPath", "/data"), EACCES);
    }
    EXPECT_TRUE(QDir(root + "/home").isEmpty());
    EXPECT_TRUE(QDir(root + "/theirs/Orvane").isEmpty());
    EnvironmentGuard configHome("XDG_CONFIG_HOME", root + "/open");
    ProfileStore::reset();
    EXPECT_EQ(ProfileStore::instance().writeString("Configuration", "DataPath", "/data"), 0);
    EXPECT_EQ(modeOf(root + "/open/Orvane"), 0700u);
    EXPECT_EQ(ProfileStore::instance().readString(Hive::User, "Configuration", "DataPath").value_or(QString()),
              QStringLiteral("/data"));
    // Drops the instance that is tied to this test's folder, so that a later test does not get it.
    ProfileStore::reset();
}

// The store's folder an earlier version made for a desktop user (umask 002): with the user's group
// of one it is the user's own as it is; with a group other users are in, it is closed to them and
// used. Another user's is refused.
TEST_F(ProfileStoreTest, ADesktopUsersEarlierFolderIsTakenOrClosed)
{
    using Run = testsupport::UnprivilegedRun;
    if (Run::RanAsDesktopUser([](const QString& root) {
            for (const auto& [home, owner, group] :
                 {std::tuple{"/own", Run::kDesk, Run::kDeskGroup}, std::tuple{"/team", Run::kDesk, Run::kTeamGroup},
                  std::tuple{"/theirs", Run::kOther, Run::kTeamGroup}}) {
                // The outer folder is the desktop user's own in all three cases, so only the owner
                // and group of the inner folder can make the results differ.
                ASSERT_TRUE(planted::folder(root + home, 0755, Run::kDesk, Run::kDeskGroup));
                ASSERT_TRUE(planted::folder(root + home + "/Orvane", 0775, owner, group));
            }
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders can be laid out only by root";
    const QString root = Run::PreparedFolder();
    const struct
    {
        const char* home;
        int written;
        // The mode expected after the write. For /team 0775 loses the group's write bit and
        // becomes 0755; /own keeps 0775, and the refused /theirs is left as it was.
        unsigned mode;
    } cases[] = {{"/own", 0, 0775}, {"/team", 0, 0755}, {"/theirs", EACCES, 0775}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        EnvironmentGuard configHome("XDG_CONFIG_HOME", root + c.home);
        ProfileStore::reset();
        EXPECT_EQ(ProfileStore::instance().writeString("Configuration", "DataPath", "/data"), c.written);
        EXPECT_EQ(modeOf(root + c.home + "/Orvane"), c.mode);
    }
    ProfileStore::reset();
}

// The store as a desktop user (umask 002, a group of one) finds it where another user could reach
// it: read only when it is the user's own regular file with one name that nobody else may write,
// in a folder of the user's own (closed to others first); else neither read nor written, and the
// store says why. A pipe at its name stops nothing.
TEST_F(ProfileStoreTest, ADesktopUsersStoreIsReadOnlyWhenItIsTheUsersOwn)
{
    using Run = testsupport::UnprivilegedRun;
    const QByteArray stored = "[Configuration]\nMarker=\"stored\"\n";
    if (Run::RanAsDesktopUser([&stored](const QString& root) {
            // A failed ASSERT returns only from this small lambda, not from the layout around it;
            // the later steps still run and the failure is recorded.
            const auto home = [&root](const char* name, uid_t owner, gid_t group, mode_t mode) {
                ASSERT_TRUE(planted::folder(root + name, 0755, Run::kDesk, Run::kDeskGroup));
                ASSERT_TRUE(planted::folder(root + name + "/Orvane", mode, owner, group));
            };
            const auto store = [&root, &stored](const char* name, uid_t owner, gid_t group, mode_t mode) {
                const QString path = root + name + "/Orvane/Termora.ini";
                ASSERT_TRUE(planted::file(path, stored, mode, owner));
                // planted::file is given an owner but no group, so the group is set here. The
                // cases depend on it, since 0664 lets the file's group write.
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
            };
            home("/earlier", Run::kDesk, Run::kDeskGroup, 0775);
            store("/earlier", Run::kDesk, Run::kDeskGroup, 0664);
            home("/team", Run::kDesk, Run::kTeamGroup, 0775);
            store("/team", Run::kDesk, Run::kTeamGroup, 0664);
            home("/theirs-store", Run::kDesk, Run::kTeamGroup, 0775);
            store("/theirs-store", Run::kOther, Run::kOtherGroup, 0644);
            home("/fifo", Run::kDesk, Run::kTeamGroup, 0775);
            // Opening a pipe to read normally waits until someone opens it to write. A store that
            // did so here would hang the test instead of failing it.
            ASSERT_TRUE(planted::fifo(root + "/fifo/Orvane/Termora.ini", Run::kOther));
            home("/link", Run::kDesk, Run::kDeskGroup, 0700);
            ASSERT_TRUE(planted::file(root + "/link/elsewhere.ini", stored, 0600, Run::kDesk));
            // Folder, link and target all belong to the user, and nobody else may write them. The
            // store is still refused, because what stands at its name is not a regular file.
            ASSERT_TRUE(planted::link(root + "/link/elsewhere.ini", root + "/link/Orvane/Termora.ini", Run::kDesk));
            home("/twice", Run::kDesk, Run::kDeskGroup, 0700);
            store("/twice", Run::kDesk, Run::kDeskGroup, 0600);
            // A second hard link raises the file's link count to 2. Owner and mode are as they
            // should be, so the extra name is the only reason left to refuse it.
            ASSERT_EQ(::link(QFile::encodeName(root + "/twice/Orvane/Termora.ini").constData(),
                             QFile::encodeName(root + "/twice/second.ini").constData()), 0);
            home("/theirs-folder", Run::kOther, Run::kOtherGroup, 0755);
            store("/theirs-folder", Run::kOther, Run::kOtherGroup, 0644);
        }))
        return;
    if (!Run::IsDesktopUser())
        GTEST_SKIP() << "the desktop user's folders can be laid out only by root";
    const QString root = Run::PreparedFolder();
    using Refused = WritePlace::Refusal;
    const struct
    {
        const char* home;
        Refused refused;        // None: the store is used
        // The part of the path after the home that refusal() must name: the file when the store
        // itself is at fault, the folder when that is another user's.
        const char* refusedName;
        unsigned folderMode;
    } cases[] = {
        {"/earlier", Refused::None, "", 0775},                 // a group of one, as it is
        {"/team", Refused::None, "", 0755},                    // closed with its store, used
        {"/theirs-store", Refused::Kept, "/Orvane/Termora.ini", 0755},
        {"/fifo", Refused::Kept, "/Orvane/Termora.ini", 0755},
        {"/link", Refused::Kept, "/Orvane/Termora.ini", 0700},
        {"/twice", Refused::Kept, "/Orvane/Termora.ini", 0700},
        {"/theirs-folder", Refused::Folder, "/Orvane", 0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        EnvironmentGuard configHome("XDG_CONFIG_HOME", root + c.home);
        ProfileStore::reset();
        ProfileStore& store = ProfileStore::instance();
        const QString file = root + c.home + "/Orvane/Termora.ini";
        // isFile() is false for the pipe, which keeps readBytes() from opening it and waiting. For
        // /link it follows the link, so the bytes guarded are those of the target.
        const QByteArray before = QFileInfo(file).isFile() ? readBytes(file) : QByteArray();
        // Asked before any read or write of this instance, so the refusal must be known without
        // one having been tried first.
        const ProfileStore::Refusal refusal = store.refusal();
        EXPECT_EQ(refusal.refused, c.refused);
        const bool used = c.refused == Refused::None;
        EXPECT_EQ(QString::fromStdString(refusal.path), used ? QString() : root + c.home + c.refusedName);
        // A refused store reads as if the value were missing. The caller gets no error from the
        // read and has to ask refusal() for the reason.
        EXPECT_EQ(store.readString(Hive::User, "Configuration", "Marker").value_or("none"),
                  used ? QStringLiteral("stored") : QStringLiteral("none"));
        EXPECT_EQ(store.writeString("Configuration", "Written", "yes"), used ? 0 : EACCES);
        // The folder of /theirs-store and /fifo goes from 0775 to 0755 although the store in it is
        // refused: closing the folder and judging the file are separate steps.
        EXPECT_EQ(modeOf(root + c.home + "/Orvane"), c.folderMode);
        if (used) {
            // 022 covers the write bits of group and others. The stores start as 0664, so the
            // group's bit has to be gone by the time the write is done.
            EXPECT_EQ(modeOf(file) & 022, 0u);
            continue;
        }
        // Not written: a write failing later is no news either.
        EXPECT_FALSE(store.firstWriteFailure());
        if (c.refused != Refused::Folder && QFileInfo(file).isFile()) {
            EXPECT_EQ(readBytes(file), before);
        }
    }
    ProfileStore::reset();
}

// A store that cannot be written is said once a run: as an ordinary user whose settings folder
// may not be written.
TEST_F(ProfileStoreTest, AStoreThatCannotBeWrittenIsSaidOnce)
{
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + "/home", 0755, planted::kNobody));
            // The folder is the user's own but lacks the write bit. It therefore passes the
            // ownership check, and the failure comes from the write itself.
            ASSERT_TRUE(planted::folder(root + "/home/Orvane", 0500, planted::kNobody));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "a folder the user may not write can be laid out only by root";
    EnvironmentGuard configHome("XDG_CONFIG_HOME", root + "/home");
    ProfileStore::reset();
    ProfileStore& store = ProfileStore::instance();
    // An empty path means that nothing was refused, which sets this case apart from the refused
    // stores: there firstWriteFailure() stays false.
    EXPECT_TRUE(store.refusal().path.empty());
    EXPECT_EQ(store.writeNumber("Configuration", "X", 1), EACCES);
    // The call changes state: the first one answers true and uses the answer up, so the same
    // question after the second failed write gives false.
    EXPECT_TRUE(store.firstWriteFailure());
    EXPECT_EQ(store.writeNumber("Configuration", "X", 2), EACCES);
    EXPECT_FALSE(store.firstWriteFailure());
    // The next run says it again.
    ProfileStore::reset();
    // No write comes before this call, so a new instance answers true without a failure of its
    // own. The question makes sense only right after a write that failed.
    EXPECT_TRUE(ProfileStore::instance().firstWriteFailure());
    ProfileStore::reset();
}

TEST_F(ProfileStoreTest, DeleteSectionTakesItsSubsectionsAlong)
{
    m_sandbox.writeUserFile("[FTP]\n"
                            "a=\"1\"\n"
                            "[FTP\\Folders]\n"
                            "b=\"2\"\n"
                            "[Other]\n"
                            "c=\"3\"\n"
                            "[ftp\\folders\\Deep]\n"
                            "d=\"4\"\n"
                            "[FTPX]\n"
                            "e=\"5\"\n");
    // "ftp" matches [FTP], [FTP\Folders] and [ftp\folders\Deep] whatever their case, even with
    // [Other] standing between them. [FTPX] stays, because a longer name counts as a subsection
    // only if a backslash follows the deleted name.
    EXPECT_EQ(ProfileStore::instance().deleteSection("ftp"), 0);
    // The sections that stay keep their plain line feeds; the rewrite does not turn them into the
    // CR LF ends that a newly made file gets.
    EXPECT_EQ(readBytes(m_sandbox.userFile()), QByteArray("[Other]\nc=\"3\"\n[FTPX]\ne=\"5\"\n"));
}

TEST_F(ProfileStoreTest, SectionValuesInFileOrderFirstNameWins)
{
    m_sandbox.writeUserFile("[Macros]\n"
                            "; kept by hand\n"
                            "Zeta=\"z\"\n"
                            "Alpha=dword:00000002\n"
                            "Blob=hex:ff\n"
                            "zeta=\"again\"\n");
    const auto values = ProfileStore::instance().values(Hive::User, "MACROS");
    // Five lines after the header give three values: the comment is not one, and the second "zeta"
    // repeats "Zeta" in another case and is left out.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, "Zeta");
    EXPECT_EQ(values[0].second.text, "z");
    EXPECT_EQ(values[1].first, "Alpha");
    EXPECT_EQ(values[1].second.number, 2u);
    EXPECT_EQ(values[2].second.type, Type::Binary);
    EXPECT_TRUE(ProfileStore::instance().values(Hive::User, "Absent").empty());

    // Writing keeps the hand-written comment.
    ASSERT_EQ(ProfileStore::instance().writeString("Macros", "Alpha", "a"), 0);
    // Alpha changes from a number to a text on its own line, without moving to the end. The
    // repeated "zeta" is hidden from values() but stays in the file, so a write does not tidy up
    // lines it was not asked about.
    EXPECT_EQ(readBytes(m_sandbox.userFile()), QByteArray("[Macros]\n"
                                                          "; kept by hand\n"
                                                          "Zeta=\"z\"\n"
                                                          "Alpha=\"a\"\n"
                                                          "Blob=hex:ff\n"
                                                          "zeta=\"again\"\n"));
}

} // namespace
