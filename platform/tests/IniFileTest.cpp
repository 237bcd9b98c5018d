#include "platform/IniFile.h"
#include "platform/IniCache.h"

#include "testsupport/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

using namespace platform;
using namespace testfiles;

namespace {

// The cross-process test starts this program again as a writer: with INI_TEST_WRITER set to
// "<file>|<section>|<start file>" it waits for the start file, writes kWriterKeys keys to the
// section and exits before any test runs (0 when every write succeeded).
constexpr int kWriterKeys = 200;

int writeKeys(const QString& file, const QString& section)
{
    int failures = 0;
    for (int k = 0; k < kWriterKeys; ++k) {
        if (iniWriteString(file, section, QStringLiteral("k%1").arg(k), QString::number(k)) != 0)
            ++failures;
    }
    return failures;
}

const bool g_writerProcess = [] {
    const QStringList job = qEnvironmentVariable("INI_TEST_WRITER").split(u'|');
    if (job.size() != 3)
        return false;
    QDeadlineTimer patience(30000);
    while (!QFile::exists(job[2]) && !patience.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::_Exit(writeKeys(job[0], job[1]) == 0 ? 0 : 1);
}();

class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// The way Windows leaves a profile: UTF-16LE with a mark, CRLF, names in mixed case, a comment,
// a line without '=', a blank line and a second section of the same name further down.
const QString kWindowsProfile = QStringLiteral(
    "; Written by Windows\r\n"
    "[Session]\r\n"
    "HostName = mainframe.example \r\n"
    "Port=23\r\n"
    "Title=\"  Quoted title  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"a'\r\n"
    "Orphan line without equals\r\n"
    "\r\n"
    "[COLORS]\r\n"
    "Background=0\r\n"
    "[session]\r\n"
    "HostName=duplicate\r\n");

TEST_F(IniFileTest, ReadsWindowsUnicodeFileIgnoringCase)
{
    const QString file = path("windows.ini");
    ASSERT_TRUE(writeBytes(file, utf16leWithBom(kWindowsProfile)));

    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"session", "hostname", "mainframe.example"},      // blanks around key and value go
        {"SESSION", "PORT", "23"},
        {"Session", "Title", "  Quoted title  "},          // one pair of quotes, inner blanks kept
        {"Session", "Single", "x"},
        {"Session", "Mixed", "\"a'"},                      // quotes that do not pair stay
        {"Session", "Orphan line without equals", "<default>"},
        {"colors", "background", "0"},
        {"Session", "Background", "<default>"},            // keys belong to their own section
        {"Session", "Missing", "<default>"},
        {"Nowhere", "HostName", "<default>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iniReadString(file, c.section, c.key, QStringLiteral("<default>")), c.expected)
            << c.section << '/' << c.key;
    }
    EXPECT_EQ(iniSectionNames(file), QStringList({"Session", "COLORS"}));
}

TEST_F(IniFileTest, WritingInPlaceKeepsEveryOtherLineAndWritesUtf8)
{
    const QString file = path("windows.ini");
    ASSERT_TRUE(writeBytes(file, utf16leWithBom(kWindowsProfile)));

    EXPECT_EQ(iniWriteString(file, "session", "PORT", "992"), 0);
    EXPECT_EQ(iniWriteString(file, "SESSION", "Encoding", QString::fromUtf8("Fr\xC3\xA9")), 0);
    EXPECT_EQ(iniWriteString(file, "colors", "Foreground", "7"), 0);
    EXPECT_EQ(iniWriteString(file, "Keys", "F1", "Help"), 0);

    // The key keeps its spelling; a new key follows the section's last entry, before the blank
    // line; a new section goes at the end. No mark, line ends as the file had them.
    const QByteArray expected = "; Written by Windows\r\n"
                                "[Session]\r\n"
                                "HostName = mainframe.example \r\n"
                                "Port=992\r\n"
                                "Title=\"  Quoted title  \"\r\n"
                                "Single='x'\r\n"
                                "Mixed=\"a'\r\n"
                                "Orphan line without equals\r\n"
                                "Encoding=Fr\xC3\xA9\r\n"
                                "\r\n"
                                "[COLORS]\r\n"
                                "Background=0\r\n"
                                "Foreground=7\r\n"
                                "[session]\r\n"
                                "HostName=duplicate\r\n"
                                "[Keys]\r\n"
                                "F1=Help\r\n";
    EXPECT_EQ(readBytes(file), expected);
    EXPECT_EQ(iniReadString(file, "Session", "Encoding"), QString::fromUtf8("Fr\xC3\xA9"));
}

TEST_F(IniFileTest, DecodesEachFileEncoding)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"utf8", "[S]\nK=\xC3\xBC\xE2\x82\xAC\n", QString::fromUtf8("\xC3\xBC\xE2\x82\xAC")},
        {"utf8 with mark", "\xEF\xBB\xBF[S]\r\nK=\xC3\xBC\r\n", QString::fromUtf8("\xC3\xBC")},
        {"utf16le", utf16leWithBom(QString::fromUtf8("[S]\r\nK=\xE2\x82\xAC\xC3\xA9\r\n")),
         QString::fromUtf8("\xE2\x82\xAC\xC3\xA9")},
        {"1252", "[S]\r\nK=Caf\xE9 \x80 \x9F \x85\r\n",
         QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xE2\x80\xA6")},
        // A lone lead byte at the very end is not the start of a UTF-8 sequence to come.
        {"1252 at end", "[S]\nK=\xE9", QString::fromUtf8("\xC3\xA9")},
        // Windows turns the code page's unassigned bytes into the C1 control of the same value.
        {"1252 unassigned", "[S]\nK=\x81\x8D", QString(QChar(0x81)) + QChar(0x8D)},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromLatin1(c.name) + ".ini");
        ASSERT_TRUE(writeBytes(file, c.bytes));
        EXPECT_EQ(iniReadString(file, "s", "k"), c.expected) << c.name;
    }
}

TEST_F(IniFileTest, Windows1252FileIsWrittenBackAsUtf8)
{
    const QString file = path("legacy.ini");
    ASSERT_TRUE(writeBytes(file, "[Printer]\r\nName=Caf\xE9 \x80\r\n"));
    EXPECT_EQ(iniWriteString(file, "Printer", "Copies", "2"), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[Printer]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\nCopies=2\r\n"));
}

TEST_F(IniFileTest, Utf8MarkAndLineEndsAreKept)
{
    const QString marked = path("marked.ini");
    ASSERT_TRUE(writeBytes(marked, "\xEF\xBB\xBF[A]\nx=1\n"));
    EXPECT_EQ(iniWriteString(marked, "A", "y", "2"), 0);
    EXPECT_EQ(readBytes(marked), QByteArray("\xEF\xBB\xBF[A]\nx=1\ny=2\n"));

    const QString unterminated = path("unterminated.ini");
    ASSERT_TRUE(writeBytes(unterminated, "[A]\nx=1"));
    EXPECT_EQ(iniWriteString(unterminated, "A", "x", "3"), 0);
    EXPECT_EQ(readBytes(unterminated), QByteArray("[A]\nx=3"));
}

TEST_F(IniFileTest, ReadIntTakesTheLeadingNumber)
{
    const QString file = path("numbers.ini");
    ASSERT_TRUE(writeBytes(file, "[N]\n"
                                 "plain=12\n"
                                 "negative=-7\n"
                                 "plus=+3\n"
                                 "trailing= 42abc\n"
                                 "hex=0x1F\n"
                                 "upperhex=0X10\n"
                                 "zerox=0x\n"
                                 "quoted=\"5\"\n"
                                 "wraps=4294967295\n"
                                 "word=abc\n"
                                 "sign=-\n"
                                 "empty=\n"));
    struct Case
    {
        const char* key;
        int expected;
    };
    const Case cases[] = {
        {"plain", 12},  {"negative", -7}, {"plus", 3},   {"trailing", 42}, {"hex", 31},
        {"upperhex", 16}, {"zerox", 0},   {"quoted", 5}, {"wraps", -1},    {"word", 99},
        {"sign", 99},   {"empty", 99},    {"missing", 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iniReadInt(file, "n", c.key, 99), c.expected) << c.key;
}

TEST_F(IniFileTest, NewFileIsCreatedWithUmaskModeOrPrivateForSecrets)
{
    const QString plain = path("new.ini");
    EXPECT_EQ(iniWriteString(plain, "Section", "Key", "Value"), 0);
    EXPECT_EQ(readBytes(plain), QByteArray("[Section]\r\nKey=Value\r\n"));
    EXPECT_EQ(modeOf(plain), 0666 & ~currentUmask());

    const QString secret = path("secret.ini");
    iniMarkSecret(secret);
    EXPECT_EQ(iniWriteString(secret, "Proxy", "Password", "x"), 0);
    EXPECT_EQ(modeOf(secret), 0600u);
}

TEST_F(IniFileTest, WriteReplacesTheFileAtomicallyAndKeepsItsMode)
{
    const QString file = path("kept.ini");
    ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const ino_t before = inodeOf(file);
    // Held open, the old file keeps its inode number: a freed one could be given to the new file.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(iniWriteString(file, "A", "x", QString::number(i)), 0);

    EXPECT_NE(inodeOf(file), before);              // a new file renamed over the old one
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(folderEntries(), QStringList({"kept.ini"}));   // no temporary file left behind
    EXPECT_EQ(readBytes(file), QByteArray("[A]\nx=4\n"));
}

TEST_F(IniFileTest, WriteThroughALinkReplacesTheTarget)
{
    const QString target = path("target.ini");
    const QString link = path("link.ini");
    ASSERT_TRUE(writeBytes(target, "[A]\nx=1\n"));
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(iniWriteString(link, "A", "x", "2"), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(target), QByteArray("[A]\nx=2\n"));
}

TEST_F(IniFileTest, FailedWritesReportErrnoAndChangeNothing)
{
    // No folder is made for a plain INI file.
    const QString inMissingFolder = path("absent/settings.ini");
    EXPECT_EQ(iniWriteString(inMissingFolder, "A", "x", "1"), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(path("absent")));

    // A file without write permission is refused, even for root (like the read-only attribute).
    const QString readOnly = path("readonly.ini");
    ASSERT_TRUE(writeBytes(readOnly, "[A]\nx=1\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    EXPECT_EQ(iniWriteString(readOnly, "A", "x", "2"), EACCES);
    EXPECT_EQ(readBytes(readOnly), QByteArray("[A]\nx=1\n"));
    EXPECT_EQ(modeOf(readOnly), 0444u);

    // Names and values that would break the line structure are refused.
    const QString file = path("lines.ini");
    ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
    EXPECT_EQ(iniWriteString(file, "A", "x", "1\r\n[Injected]\r\ny=2"), EINVAL);
    EXPECT_EQ(iniWriteString(file, "A", "k=v", "1"), EINVAL);
    EXPECT_EQ(iniWriteString(file, "A]x", "k", "1"), EINVAL);
    EXPECT_EQ(iniWriteSection(file, "A", {"x=1", "[B]"}), EINVAL);
    EXPECT_EQ(readBytes(file), QByteArray("[A]\nx=1\n"));
    EXPECT_EQ(folderEntries(), QStringList({"lines.ini", "readonly.ini"}));
}

TEST_F(IniFileTest, NullKeyDeletesSectionAndNullValueDeletesKey)
{
    const QString file = path("delete.ini");
    ASSERT_TRUE(writeBytes(file, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nx=dup\r\n"));

    EXPECT_EQ(iniWriteString(file, "a", "X", QString()), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[A]\r\ny=2\r\n[B]\r\nz=3\r\n[a]\r\nx=dup\r\n"));

    // Every section of the name goes, so no duplicate comes to light afterwards.
    EXPECT_EQ(iniWriteString(file, "A", QString(), QString()), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[B]\r\nz=3\r\n"));
    EXPECT_EQ(iniReadString(file, "A", "x", "gone"), "gone");

    // Deleting what is not there neither fails nor makes a file.
    EXPECT_EQ(iniWriteString(file, "B", "nothing", QString()), 0);
    const QString missing = path("missing.ini");
    EXPECT_EQ(iniWriteString(missing, "A", "x", QString()), 0);
    EXPECT_EQ(iniWriteString(missing, "A", QString(), QString()), 0);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(IniFileTest, WholeSectionIsReplacedListedOrCreated)
{
    const QString file = path("sections.ini");
    ASSERT_TRUE(writeBytes(file, "[Macros]\n"
                                 "; list of macros\n"
                                 "m1=a\n"
                                 "\n"
                                 "  m2 = b  \n"
                                 "\n"
                                 "[Other]\n"
                                 "k=v\n"));
    EXPECT_EQ(iniSectionLines(file, "MACROS"), QStringList({"; list of macros", "m1=a", "m2 = b"}));
    EXPECT_TRUE(iniSectionLines(file, "Absent").isEmpty());

    EXPECT_EQ(iniWriteSection(file, "macros", {"n1=x", "n2=y"}), 0);
    EXPECT_EQ(iniWriteSection(file, "New", {"a=1"}), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[Macros]\n"
                                          "n1=x\n"
                                          "n2=y\n"
                                          "\n"
                                          "[Other]\n"
                                          "k=v\n"
                                          "[New]\n"
                                          "a=1\n"));
    EXPECT_EQ(iniSectionNames(file), QStringList({"Macros", "Other", "New"}));
}

TEST_F(IniFileTest, ReadSeesChangesMadeBehindItsBack)
{
    const QString file = path("changed.ini");
    ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
    EXPECT_EQ(iniReadString(file, "A", "x"), "1");
    ASSERT_TRUE(writeBytes(file, "[A]\nx=22\n"));
    EXPECT_EQ(iniReadString(file, "A", "x"), "22");
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(iniReadString(file, "A", "x", "none"), "none");
}

// A file found missing may be remembered as missing while its folder stays as it was: whatever
// makes the file there changes the folder, and the next read finds it.
TEST_F(IniFileTest, AMissingFileIsFoundOnceMade)
{
    enum class Making { InPlace, RenamedIn, WithItsFolder, FolderReplaced, LinkTarget };
    struct Case
    {
        const char* what;
        Making making;
        bool folderSettled; // the folder was last changed a minute before the file is missed
    };
    const Case cases[] = {
        {"written into its folder", Making::InPlace, true},
        {"renamed into its folder", Making::RenamedIn, true},
        {"its folder made with it", Making::WithItsFolder, false},
        {"its folder replaced", Making::FolderReplaced, true},
        {"a link's target made elsewhere", Making::LinkTarget, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = path(QStringLiteral("case%1").arg(++n));
        const QString file = folder + QStringLiteral("/Termora.ini");
        const QString elsewhere = path(QStringLiteral("elsewhere%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        if (c.making != Making::WithItsFolder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (c.making == Making::LinkTarget) {
            ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/target.ini"), file));
        }
        if (c.folderSettled) {
            const struct timespec stamps[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), stamps, 0), 0);
        }

        EXPECT_EQ(iniReadString(file, "A", "x", "none"), "none");
        switch (c.making) {
        case Making::InPlace:
        case Making::WithItsFolder:
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
            break;
        case Making::RenamedIn:
            ASSERT_TRUE(writeBytes(elsewhere + QStringLiteral("/new.ini"), "[A]\nx=1\n"));
            ASSERT_TRUE(QFile::rename(elsewhere + QStringLiteral("/new.ini"), file));
            break;
        case Making::FolderReplaced:
            ASSERT_TRUE(writeBytes(elsewhere + QStringLiteral("/Termora.ini"), "[A]\nx=1\n"));
            ASSERT_EQ(::rename(QFile::encodeName(elsewhere).constData(),
                               QFile::encodeName(folder).constData()),
                      0);
            break;
        case Making::LinkTarget:
            ASSERT_TRUE(writeBytes(elsewhere + QStringLiteral("/target.ini"), "[A]\nx=1\n"));
            break;
        }
        EXPECT_EQ(iniReadString(file, "A", "x", "none"), "1");
    }
}

// A folder's time stamps move in steps of the system clock's tick: a file made within the tick in
// which its folder last changed leaves them as they were. Made right after it was missed, in a
// folder made right before, it is found all the same, round after round.
TEST_F(IniFileTest, AFileMadeTheMomentItWasMissedIsFound)
{
    for (int round = 0; round < 50; ++round) {
        const QString folder = path(QStringLiteral("round%1").arg(round));
        const QString file = folder + QStringLiteral("/Termora.ini");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(iniReadString(file, "A", "x", "none"), "none");
        ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
        ASSERT_EQ(iniReadString(file, "A", "x", "none"), "1") << "round " << round;
    }
}

TEST_F(IniFileTest, BatchWritesEachFileOnceWhenTheOutermostBatchEnds)
{
    const QString first = path("first.ini");
    const QString second = path("second.ini");
    ASSERT_TRUE(writeBytes(first, "[A]\nkeep=1\n"));
    ASSERT_TRUE(writeBytes(second, "[B]\n"));
    const ino_t firstInode = inodeOf(first);
    const ino_t secondInode = inodeOf(second);
    {
        IniBatch outer;
        EXPECT_EQ(iniWriteString(first, "A", "x", "1"), 0);
        EXPECT_EQ(iniWriteString(second, "B", "y", "2"), 0);
        {
            IniBatch inner;
            EXPECT_EQ(iniWriteString(first, "A", "z", "3"), 0);
            EXPECT_EQ(iniWriteString(first, "A", "x", "4"), 0);
        }
        // Nothing touched the files yet, but this thread reads its own writes.
        EXPECT_EQ(inodeOf(first), firstInode);
        EXPECT_EQ(inodeOf(second), secondInode);
        EXPECT_EQ(readBytes(first), QByteArray("[A]\nkeep=1\n"));
        EXPECT_EQ(iniReadString(first, "A", "x"), "4");
        EXPECT_EQ(iniReadString(second, "B", "y"), "2");

        // Another thread sees the files as they are on disk.
        QString seenElsewhere;
        std::thread([&] { seenElsewhere = iniReadString(first, "A", "x", "absent"); }).join();
        EXPECT_EQ(seenElsewhere, "absent");
    }
    EXPECT_NE(inodeOf(first), firstInode);
    EXPECT_EQ(readBytes(first), QByteArray("[A]\nkeep=1\nx=4\nz=3\n"));
    EXPECT_EQ(readBytes(second), QByteArray("[B]\ny=2\n"));
    EXPECT_EQ(folderEntries(), QStringList({"first.ini", "second.ini"}));
}

TEST_F(IniFileTest, BatchFlushReportsTheFirstFailureAndStaysOpen)
{
    const QString good = path("good.ini");
    const QString bad = path("absent/bad.ini");
    IniBatch batch;
    EXPECT_EQ(iniWriteString(bad, "A", "x", "1"), 0);   // deferred
    EXPECT_EQ(iniWriteString(good, "A", "x", "1"), 0);
    EXPECT_EQ(batch.flush(), ENOENT);
    EXPECT_EQ(readBytes(good), QByteArray("[A]\r\nx=1\r\n"));

    // Still open: the next write waits again.
    EXPECT_EQ(iniWriteString(good, "A", "x", "2"), 0);
    EXPECT_EQ(iniReadString(good, "A", "x"), "2");
    EXPECT_EQ(readBytes(good), QByteArray("[A]\r\nx=1\r\n"));
    EXPECT_EQ(batch.flush(), 0);
    EXPECT_EQ(readBytes(good), QByteArray("[A]\r\nx=2\r\n"));
}

TEST_F(IniFileTest, BatchWritesOrDropsOneFileOnItsOwn)
{
    const QString kept = path("kept.ini");
    const QString dropped = path("dropped.ini");
    const QString later = path("later.ini");
    ASSERT_TRUE(writeBytes(dropped, "[A]\nold=1\n"));
    {
        IniBatch batch;
        EXPECT_EQ(iniWriteString(kept, "A", "x", "1"), 0);
        EXPECT_EQ(iniWriteString(dropped, "A", QString(), QString()), 0);
        EXPECT_EQ(iniWriteString(dropped, "A", "new", "2"), 0);
        EXPECT_EQ(iniWriteString(later, "A", "y", "3"), 0);

        EXPECT_EQ(batch.flush(kept), 0);
        EXPECT_EQ(readBytes(kept), QByteArray("[A]\r\nx=1\r\n"));
        EXPECT_FALSE(QFile::exists(later));

        batch.discard(dropped);
        EXPECT_EQ(iniReadString(dropped, "A", "old"), "1");
        EXPECT_EQ(iniReadString(dropped, "A", "new", "absent"), "absent");
    }
    EXPECT_EQ(readBytes(dropped), QByteArray("[A]\nold=1\n"));
    EXPECT_EQ(readBytes(later), QByteArray("[A]\r\ny=3\r\n"));
    EXPECT_EQ(readBytes(kept), QByteArray("[A]\r\nx=1\r\n"));
}

TEST_F(IniFileTest, FailedFileFlushLeavesNothingPending)
{
    const QString bad = path("absent/bad.ini");
    IniBatch batch;
    EXPECT_EQ(iniWriteString(bad, "A", "x", "1"), 0);
    EXPECT_EQ(batch.flush(bad), ENOENT);
    ASSERT_TRUE(QDir().mkpath(path("absent")));
    EXPECT_EQ(batch.flush(), 0);
    EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(IniFileTest, BatchBelongsToItsThread)
{
    const QString file = path("shared.ini");
    IniBatch batch;
    EXPECT_EQ(iniWriteString(file, "Main", "x", "1"), 0);
    int otherResult = -1;
    std::thread([&] { otherResult = iniWriteString(file, "Worker", "y", "2"); }).join();
    EXPECT_EQ(otherResult, 0);
    // The worker wrote at once; the main thread's write is still pending.
    EXPECT_EQ(readBytes(file), QByteArray("[Worker]\r\ny=2\r\n"));
    // The batch's changes are made to the file as it is now: the worker's key stays.
    EXPECT_EQ(batch.flush(), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[Worker]\r\ny=2\r\n[Main]\r\nx=1\r\n"));
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKey)
{
    const QString file = path("busy.ini");
    constexpr int kThreads = 6;
    constexpr int kKeys = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                if (iniWriteString(file, QStringLiteral("T%1").arg(t), QStringLiteral("k%1").arg(k),
                                   QString::number(t * 100 + k))
                    != 0)
                    ++failures;
                iniReadString(file, "T0", "k0");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(iniReadInt(file, QStringLiteral("t%1").arg(t), QStringLiteral("K%1").arg(k), -1),
                      t * 100 + k);
        }
    }
    EXPECT_EQ(folderEntries(), QStringList({"busy.ini"}));
}

// Blanks around a section or key name do not count, on either side: the name is found, and writing
// it again changes the line in place instead of adding a second section or key.
TEST_F(IniFileTest, BlanksAroundNamesAreIgnored)
{
    const QString file = path("blanks.ini");
    ASSERT_TRUE(writeBytes(file, "[ Session ]\n  Host = a\n"));
    EXPECT_EQ(iniReadString(file, " session\t", "  host "), "a");

    EXPECT_EQ(iniWriteString(file, "  Session ", " Host  ", "b"), 0);
    EXPECT_EQ(iniWriteString(file, " Session", "Port ", "23"), 0);
    EXPECT_EQ(iniWriteString(file, " New ", " Key ", "v"), 0);
    EXPECT_EQ(iniWriteString(file, "New", "Key", "w"), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[ Session ]\nHost=b\nPort=23\n[New]\nKey=w\n"));

    EXPECT_EQ(iniWriteSection(file, " Macros ", {"m=1"}), 0);
    EXPECT_EQ(iniWriteSection(file, "Macros ", {"m=2"}), 0);
    EXPECT_EQ(iniSectionLines(file, " macros"), QStringList({"m=2"}));
    EXPECT_EQ(iniWriteString(file, " session ", " port ", QString()), 0);
    EXPECT_EQ(iniWriteString(file, "  macros", QString(), QString()), 0);
    EXPECT_EQ(readBytes(file), QByteArray("[ Session ]\nHost=b\n[New]\nKey=w\n"));
}

// The system calls end a name at a NUL: such a path would read or replace another file.
TEST_F(IniFileTest, PathWithANulIsRefused)
{
    const QString file = path("real.ini");
    ASSERT_TRUE(writeBytes(file, "[A]\nx=1\n"));
    const QString cut = file + QChar(0) + QStringLiteral(".other");

    EXPECT_EQ(iniReadString(cut, "A", "x", "default"), "default");
    EXPECT_EQ(iniReadInt(cut, "A", "x", 7), 7);
    EXPECT_EQ(iniWriteString(cut, "A", "x", "2"), EINVAL);
    EXPECT_EQ(iniWriteSection(cut, "A", {"x=3"}), EINVAL);
    EXPECT_EQ(readBytes(file), QByteArray("[A]\nx=1\n"));
    EXPECT_EQ(folderEntries(), QStringList({"real.ini"}));

    IniFile document;
    EXPECT_FALSE(document.load(cut));
    EXPECT_EQ(document.errorCode(), EINVAL);
    document.setValue("A", "x", "4");
    EXPECT_FALSE(document.save(cut));
    EXPECT_EQ(document.errorCode(), EINVAL);
    EXPECT_EQ(readBytes(file), QByteArray("[A]\nx=1\n"));
}

// Two programs writing one file: each one's write is made to the file as the other left it.
TEST_F(IniFileTest, WritersInOtherProcessesLoseNoKey)
{
    const QString file = path("shared.ini");
    const QString start = path("start");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString& section : {QStringLiteral("P1"), QStringLiteral("P2")}) {
        auto writer = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("INI_TEST_WRITER"), file + u'|' + section + u'|' + start);
        writer->setProcessEnvironment(environment);
        writer->setProcessChannelMode(QProcess::ForwardedChannels);
        writer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=-*")});
        ASSERT_TRUE(writer->waitForStarted());
        writers.push_back(std::move(writer));
    }
    ASSERT_TRUE(writeBytes(start, ""));
    EXPECT_EQ(writeKeys(file, QStringLiteral("Parent")), 0);
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0);
    }

    int missing = 0;
    for (const char* section : {"P1", "P2", "Parent"}) {
        for (int k = 0; k < kWriterKeys; ++k)
            missing += iniReadInt(file, section, QStringLiteral("k%1").arg(k), -1) != k;
    }
    EXPECT_EQ(missing, 0) << "of " << 3 * kWriterKeys << " keys";
    EXPECT_EQ(folderEntries(), QStringList({"shared.ini", "start"}));
}

TEST(IniFileDocument, EntriesKeepQuotesAndSkipCommentsAndBareLines)
{
    IniFile document;
    document.parse(QStringLiteral("[S]\n; a=comment\nName = \"quoted\" \nbare line\n=empty key\n[T]\nx=1\n"));
    const auto entries = document.entries(QStringLiteral("s"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(QStringLiteral("Name"), QStringLiteral("\"quoted\"")));
    EXPECT_EQ(entries[1], std::make_pair(QString(), QStringLiteral("empty key")));
    EXPECT_FALSE(document.isModified());

    document.setValue(QStringLiteral("S"), QStringLiteral("name"), QStringLiteral("\"quoted\""));
    EXPECT_FALSE(document.isModified());   // the same text again changes nothing
    EXPECT_FALSE(document.removeKey(QStringLiteral("S"), QStringLiteral("bare line")));
    EXPECT_TRUE(document.removeKey(QStringLiteral("S"), QStringLiteral("NAME")));
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(document.toText(), QStringLiteral("[S]\n; a=comment\nbare line\n=empty key\n[T]\nx=1\n"));
}

// A value read back can always be written again: a NUL or a lone carriage return, which would
// break the line the writer makes, reads as a blank.
TEST_F(IniFileTest, NulOrCarriageReturnInAValueReadsAsABlank)
{
    const QString file = path("odd.ini");
    ASSERT_TRUE(writeBytes(file, QByteArray("[A]\nnul=ab\0cd\ncr=one \rtwo\nplain= x y \n", 38)));
    for (const char* key : {"nul", "cr", "plain"}) {
        const QString value = iniReadString(file, "A", key, "default");
        EXPECT_FALSE(IniCache::hasLineBreak(value)) << key;
        EXPECT_EQ(iniWriteString(file, "A", key, value), 0) << key;
    }
    EXPECT_EQ(iniReadString(file, "A", "nul", ""), "ab cd");
    EXPECT_EQ(iniReadString(file, "A", "cr", ""), "one  two");
    EXPECT_EQ(iniReadString(file, "A", "plain", ""), "x y");
}

} // namespace
