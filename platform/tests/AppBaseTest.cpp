/*
 * Checks how AppBase reads and writes settings in two places: an ini file when a path is given,
 * and ProfileStore when the path is empty or left out. The fixture gives each test a fresh
 * ConfigSandbox and a RecordingApp, which notes the code and path of each reported write. Tests
 * prepare raw files or call the store directly, then go through m_app and compare results, file
 * bytes or typed store values. The last two tests use no fixture, since they construct their own
 * AppBase objects to look at the instance pointer and the event pump.
 */
#include "platform/AppBase.h"

#include "platform/ProfileStore.h"

#include "testsupport/ConfigSandbox.h"
#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>

using namespace platform;
using namespace testfiles;
using Hive = ProfileStore::Hive;

namespace {

// Records what each write passes to the error report.
class RecordingApp : public AppBase
{
public:
    std::vector<std::pair<int, QString>> reports;
    // Negative leaves the decision to AppBase; zero or more replaces its result, which lets a test
    // tell the report's result from the write's own success.
    int forcedResult = -1;

protected:
    int ReportSettingsWriteError(int code, const QString& iniFile) override
    {
        reports.emplace_back(code, iniFile);
        return forcedResult >= 0 ? forcedResult : AppBase::ReportSettingsWriteError(code, iniFile);
    }
};

class AppBaseTest : public ::testing::Test
{
protected:
    QString ini(const QString& name) const { return m_sandbox.root() + u'/' + name; }
    ProfileStore& store() { return ProfileStore::instance(); }

    // Declared before m_app, so the sandbox is set up before the app is constructed and is still
    // there while the app is destroyed.
    ConfigSandbox m_sandbox;
    RecordingApp m_app;
};

TEST_F(AppBaseTest, IniStringIsReadWholeWithQuotesRemoved)
{
    const QString file = ini("profile.tsp");
    // 303 characters with a distinct ending, so a read that is cut short at any length fails the
    // comparison.
    const QString longValue = QString(300, u'x') + "end";
    ASSERT_TRUE(writeBytes(file, "[Session]\r\n"
                                 "Long=" + longValue.toLatin1() + "\r\n"
                                 "Quoted=\" padded \"\r\n"
                                 "Empty=\r\n"));
    EXPECT_EQ(m_app.GetProfileStringEx("Session", "Long", "d", file), longValue);
    // Section and entry names match without regard to case; the quotes go, but the blanks they
    // protect stay.
    EXPECT_EQ(m_app.GetProfileStringEx("session", "quoted", "d", file), " padded ");
    // An entry that is present but empty is a value, so the default "d" is not used; only a
    // missing entry takes it.
    EXPECT_EQ(m_app.GetProfileStringEx("Session", "Empty", "d", file), "");
    EXPECT_EQ(m_app.GetProfileStringEx("Session", "Missing", "d", file), "d");
    EXPECT_EQ(m_app.GetProfileStringEx("Session", "Missing", QString(), file), "");
}

TEST_F(AppBaseTest, IniNumbersAndBytesAreWrittenAsText)
{
    const QString file = ini("numbers.ini");
    EXPECT_EQ(m_app.WriteProfileIntEx("Keys", "Count", -5, file), 1);
    // The length is given because the first byte is zero: without it QByteArray would stop there
    // and hold nothing.
    EXPECT_EQ(m_app.WriteProfileBinaryEx("Keys", "Blob", QByteArray("\x00\xAB\x10", 3), file), 1);
    EXPECT_EQ(readBytes(file), QByteArray("[Keys]\r\nCount=-5\r\nBlob=00AB10\r\n"));
    EXPECT_EQ(m_app.GetProfileIntEx("Keys", "Count", 7, file), -5);
    EXPECT_EQ(m_app.GetProfileIntEx("Keys", "Missing", 7, file), 7);

    // Old content in the output shows that a read replaces the bytes and does not append to them.
    QByteArray bytes("stale");
    EXPECT_EQ(m_app.GetProfileBinaryEx("Keys", "Blob", bytes, file), 1);
    EXPECT_EQ(bytes, QByteArray("\x00\xAB\x10", 3));
}

TEST_F(AppBaseTest, IniBytesThatAreNotHexPairsAreNoValue)
{
    const QString file = ini("bytes.ini");
    // "ABC" has an odd number of digits and "zz" has none that are hex. Both count as no value, as
    // do an empty and a missing entry, and the output is cleared each time.
    ASSERT_TRUE(writeBytes(file, "[B]\nLower=0aff\nOdd=ABC\nWord=zz\nEmpty=\n"));
    QByteArray bytes;
    EXPECT_EQ(m_app.GetProfileBinaryEx("B", "Lower", bytes, file), 1);
    EXPECT_EQ(bytes, QByteArray("\x0A\xFF"));
    for (const char* entry : {"Odd", "Word", "Empty", "Missing"}) {
        bytes = "stale";
        EXPECT_EQ(m_app.GetProfileBinaryEx("B", entry, bytes, file), 0) << entry;
        EXPECT_TRUE(bytes.isEmpty()) << entry;
    }
}

TEST_F(AppBaseTest, StoreStringFallsBackToTheMachineOnlyWhenEmptyAndAsked)
{
    m_sandbox.writeMachineFile(m_sandbox.site(), "[Configuration]\n"
                                                 "DataPath=\"/machine/data\"\n"
                                                 "Both=\"machine\"\n"
                                                 "Blank=\"machine blank\"\n");
    // The user's side holds a text, an empty text and a number, while DataPath exists only on the
    // machine; the cases below tell these states apart.
    ASSERT_EQ(store().writeString("Configuration", "Both", "user"), 0);
    ASSERT_EQ(store().writeString("Configuration", "Blank", ""), 0);
    ASSERT_EQ(store().writeNumber("Configuration", "Number", 3), 0);

    struct Case
    {
        const char* entry;
        const char* defaultText;
        // Nonzero asks for the machine's value, which is used only if the user's value and the
        // default leave the result empty.
        int fallBack;
        const char* expected;
    };
    const Case cases[] = {
        {"Both", "", 1, "user"},
        {"DataPath", "", 1, "/machine/data"},
        {"DataPath", "", 0, ""},
        {"DataPath", "default", 1, "default"},   // a default that is not empty is the result
        {"Blank", "", 1, "machine blank"},       // an empty user value counts as empty
        {"Blank", "default", 0, ""},
        {"Number", "default", 0, "default"},     // a number is no text
        {"Nowhere", "", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_app.GetProfileStringEx("Configuration", c.entry, c.defaultText, QString(),
                                           c.fallBack),
                  c.expected)
            << c.entry << " default '" << c.defaultText << "' fall-back " << c.fallBack;
    }
}

TEST_F(AppBaseTest, StoreIntegerReadsNumbersAndNumericTexts)
{
    // The number is read as signed 32 bits, so fffffffe gives -2. The text "12" converts, but
    // "twelve" does not, and the blob's single byte 0c is not taken as 12: both give the default
    // 99.
    m_sandbox.writeUserFile("[Session]\n"
                            "Number=dword:fffffffe\n"
                            "Text=\"12\"\n"
                            "Word=\"twelve\"\n"
                            "Blob=hex:0c\n");
    struct Case
    {
        const char* entry;
        int expected;
    };
    const Case cases[] = {{"Number", -2}, {"Text", 12}, {"Word", 99}, {"Blob", 99}, {"Missing", 99}};
    for (const Case& c : cases)
        EXPECT_EQ(m_app.GetProfileIntEx("Session", c.entry, 99), c.expected) << c.entry;
}

TEST_F(AppBaseTest, StoreWritesTypedValues)
{
    EXPECT_EQ(m_app.WriteProfileIntEx("Session", "Count", -1), 1);
    EXPECT_EQ(m_app.WriteProfileStringEx("Session", "Name", "host"), 1);
    EXPECT_EQ(m_app.WriteProfileBinaryEx("Session", "Blob", QByteArray("\x01\x02")), 1);
    // The store keeps 32 unsigned bits, so -1 is held as 0xFFFFFFFF and becomes -1 again when read
    // through the app.
    EXPECT_EQ(store().readNumber(Hive::User, "Session", "Count"), 0xFFFFFFFFu);
    EXPECT_EQ(store().read(Hive::User, "Session", "Count").type, ProfileStore::Type::Number);
    EXPECT_EQ(m_app.GetProfileIntEx("Session", "Count", 0), -1);

    QByteArray bytes;
    EXPECT_EQ(m_app.GetProfileBinaryEx("Session", "Blob", bytes), 1);
    EXPECT_EQ(bytes, QByteArray("\x01\x02"));
    // Reading a text entry as bytes fails and also empties the output, which still held the two
    // bytes of the read before.
    EXPECT_EQ(m_app.GetProfileBinaryEx("Session", "Name", bytes), 0);
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(AppBaseTest, NullEntryDeletesSectionAndNullTextDeletesEntry)
{
    ASSERT_EQ(store().writeString("FTP", "Host", "h"), 0);
    ASSERT_EQ(store().writeString("FTP", "User", "u"), 0);
    // A backslash makes a subsection of FTP, while FTPX merely starts with the same letters.
    // Deleting FTP must take the first and spare the second.
    ASSERT_EQ(store().writeString("FTP\\Folders", "Home", "/"), 0);
    ASSERT_EQ(store().writeString("FTPX", "Keep", "k"), 0);

    // A null text removes this one entry; Host in the same section must survive.
    EXPECT_EQ(m_app.WriteProfileStringEx("FTP", "User", QString()), 1);
    EXPECT_FALSE(store().read(Hive::User, "FTP", "User").type != ProfileStore::Type::None);
    EXPECT_EQ(m_app.GetProfileStringEx("FTP", "Host"), "h");

    EXPECT_EQ(m_app.WriteProfileStringEx("FTP", QString(), QString()), 1);
    EXPECT_FALSE(store().hasSection(Hive::User, "FTP"));
    EXPECT_FALSE(store().hasSection(Hive::User, "FTP\\Folders"));
    EXPECT_TRUE(store().hasSection(Hive::User, "FTPX"));

    const QString file = ini("delete.ini");
    // The same two deletions on a file. The comparison is byte for byte, so the remaining lines
    // must keep their order and their bare \n endings.
    ASSERT_TRUE(writeBytes(file, "[A]\nx=1\ny=2\n[B]\nz=3\n"));
    EXPECT_EQ(m_app.WriteProfileStringEx("A", "x", QString(), file), 1);
    EXPECT_EQ(readBytes(file), QByteArray("[A]\ny=2\n[B]\nz=3\n"));
    EXPECT_EQ(m_app.WriteProfileStringEx("A", QString(), QString(), file), 1);
    EXPECT_EQ(readBytes(file), QByteArray("[B]\nz=3\n"));
}

TEST_F(AppBaseTest, IniSectionKeepsLinesButComments)
{
    const QString file = ini("section.ini");
    ASSERT_TRUE(writeBytes(file, "[Toolbar]\n"
                                 "; buttons\n"
                                 "Button1 = Connect\n"
                                 "\n"
                                 "  ;indented comment\n"
                                 "free text line\n"
                                 "Button2=\"Quit\"\n"
                                 "[Next]\n"
                                 "x=1\n"));
    QStringList lines{"stale"};
    // Comments, indented or not, and the blank line are dropped, which leaves three lines. A line
    // without '=' is kept, and blanks and quotes stay as written, unlike in a single-string read.
    EXPECT_EQ(m_app.GetProfileSection("toolbar", file, lines), 3);
    EXPECT_EQ(lines, QStringList({"Button1 = Connect", "free text line", "Button2=\"Quit\""}));

    lines = QStringList{"stale"};
    EXPECT_EQ(m_app.GetProfileSection("Absent", file, lines), 0);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(m_app.GetProfileSection("Toolbar", ini("absent.ini"), lines), 0);
}

TEST_F(AppBaseTest, IniSectionStopsAtTheReadersBuffer)
{
    // Each line takes its length and a terminating zero of the 0x7FFF characters, and one more
    // zero ends the list: 32 lines of 1000 characters fit (1 + 32 * 1001 = 32033), 33 do not.
    const QString file = ini("big.ini");
    QByteArray text = "[Big]\n";
    // Three digits, '=' and 996 letters make 1000 characters, and the number at the front shows
    // which lines were kept.
    for (int i = 0; i < 40; ++i)
        text += QByteArray::number(i).rightJustified(3, '0') + "=" + QByteArray(996, 'v') + "\n";
    ASSERT_TRUE(writeBytes(file, text));
    QStringList lines;
    EXPECT_EQ(m_app.GetProfileSection("Big", file, lines), 32);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), 1000);
    // Lines count from 000, so the 32nd is 031: the list keeps the first lines whole and drops the
    // rest.
    EXPECT_TRUE(lines.last().startsWith("031="));
}

TEST_F(AppBaseTest, StoreSectionListsTextsAndNumbers)
{
    m_sandbox.writeUserFile("[Macros]\n"
                            "Name=\"text value\"\n"
                            "Count=dword:ffffffff\n"
                            "Blob=hex:01,02\n"
                            "Bare=plain\n");
    QStringList lines{"stale"};
    // The blob is left out, so three of the four entries are listed. Here texts come without their
    // quotes, an unquoted value counts as text, and ffffffff is listed as the signed -1.
    EXPECT_EQ(m_app.GetProfileSection("Macros", QString(), lines), 3);
    EXPECT_EQ(lines, QStringList({"Name=text value", "Count=-1", "Bare=plain"}));
    EXPECT_EQ(m_app.GetProfileSection("Absent", QString(), lines), 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(AppBaseTest, PolicyComesFromUserThenMachineThenDefault)
{
    m_sandbox.writeMachineFile(m_sandbox.site(), "[Configuration]\n"
                                                 "DisableMenuBar=1\n"
                                                 "DisablePopupMenu=dword:00000005\n"
                                                 "DisableMacrosMenu=dword:00000001\n"
                                                 "Preferences=hex:01\n");
    // The user's "no" hides nothing: the lookup goes on to the machine's 1. Preferences is a blob
    // there and DisableOnlineHelp is in neither file, so both end at the default.
    m_sandbox.writeUserFile("[Configuration]\n"
                            "DisablePopupMenu=dword:00000002\n"
                            "DisableMacrosMenu=\"no\"\n");
    struct Case
    {
        const char* name;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"DisableMenuBar", 1},      // written by hand on the machine
        {"DisablePopupMenu", 2},    // the user's value comes first
        {"DisableMacrosMenu", 1},   // a user text that is no number does not count
        {"Preferences", 0xFFFFFFFF},
        {"DisableOnlineHelp", 0xFFFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_app.GetPolicy(c.name, 0xFFFFFFFF), c.expected) << c.name;
}

TEST_F(AppBaseTest, EveryWritePassesItsErrnoToTheReport)
{
    const QString good = ini("good.ini");
    // The folder "absent" is not there, so the file cannot be created and the write fails with
    // ENOENT.
    const QString bad = ini("absent/bad.ini");
    EXPECT_EQ(m_app.WriteProfileStringEx("A", "x", "1", good), 1);
    EXPECT_EQ(m_app.WriteProfileIntEx("A", "x", 1, bad), 0);
    EXPECT_EQ(m_app.WriteProfileBinaryEx("A", "x", "1", bad), 0);
    // A write to the store is reported too, with an empty path in place of a file name.
    EXPECT_EQ(m_app.WriteProfileStringEx("A", "x", "1"), 1);
    const std::vector<std::pair<int, QString>> expected = {
        {0, good}, {ENOENT, bad}, {ENOENT, bad}, {0, QString()}};
    EXPECT_EQ(m_app.reports, expected);

    // The write's result is the report's.
    m_app.forcedResult = 0;
    // The call returns the forced 0 although the text was written, as the next read shows.
    EXPECT_EQ(m_app.WriteProfileStringEx("A", "x", "2", good), 0);
    EXPECT_EQ(m_app.GetProfileStringEx("A", "x", QString(), good), "2");
}

TEST(AppBaseInstance, IsTheLastConstructedUntilItIsDestroyed)
{
    // Holds only while no other AppBase is alive, which is why this test does without the fixture
    // and its m_app.
    EXPECT_EQ(AppBase::instance(), nullptr);
    {
        AppBase first;
        EXPECT_EQ(AppBase::instance(), &first);
        {
            AppBase second;
            EXPECT_EQ(AppBase::instance(), &second);
        }
        // Destroying the second clears the pointer; it does not go back to the first, though that
        // one is still alive.
        EXPECT_EQ(AppBase::instance(), nullptr);
    }
    EXPECT_EQ(AppBase::instance(), nullptr);
}

TEST(AppBasePump, DispatchesPendingEvents)
{
    AppBase app;
    bool timerRan = false;
    bool queuedRan = false;
    // Neither callback runs at once: the zero timer and the queued call both wait for event
    // processing, and a single PumpMessages call has to deliver both. They capture locals by
    // reference, so they must run before the test returns.
    QTimer::singleShot(0, qApp, [&] { timerRan = true; });
    QMetaObject::invokeMethod(qApp, [&] { queuedRan = true; }, Qt::QueuedConnection);
    app.PumpMessages();
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(queuedRan);
}

} // namespace
