// The host-type file: which lines it accepts and how, the look-ups by system name, writing it
// back, and the rows of the shipped table that the engine relies on.
#include "orvaneftp/engine/listing/CHostTypeTable.h"

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Feeds host-type text to CHostTypeTable and checks what it keeps: a name, a 32-bit option word
// and a template for an accepted line, and the line number for a refused one. Text goes in through
// Read, or from a folder's hostlist.dat through Load, and entries come out by index, by system
// name or through Save. An index is the position among accepted lines, so the rows the engine
// addresses by constant are checked by position. HostLineCase pairs one line with its outcome; in
// a refused row the fields after accepted stay null or zero and are not read.
struct HostLineCase
{
    const char* line;
    bool accepted;
    const char* name;
    uint32_t options;
    const char* templ;
};

TEST(HostTypeTable, LinesOfTheFile)
{
    // The name ends at the first equals sign, so "Second=equals=1,N" has the value text
    // "equals=1", which holds no leading number and gives 0, while "A=1=2,N" gives 1. Numbers
    // follow C prefixes: 0x12 is 18, 017 is 15 and 17 is 17, and reading stops at the first
    // character that does not fit, so 12abc is 12. Without a comma a line passes only when nothing
    // follows the equals sign. A template letter outside the accepted set, a digit, a blank or a
    // second comma refuses the whole line.
    const HostLineCase cases[] = {
        {"UNIX=0x12,ATNBSDLMn", true, "UNIX", 18, "ATNBSDLMn"},
        {"UNIX=18", false},
        {"UNIX=", true, "UNIX", 0, ""},
        {"Octal=017,N", true, "Octal", 15, "N"},
        {"Decimal=17,N", true, "Decimal", 17, "N"},
        {"Empty=,N", true, "Empty", 0, "N"},
        {"Word=abc,N", true, "Word", 0, "N"},
        {"Trailing=12abc,N", true, "Trailing", 12, "N"},
        {"Large=0x1FFFFFFFF,N", true, "Large", 0xFFFFFFFF, "N"},
        {"With blanks in it=1,N", true, "With blanks in it", 1, "N"},
        {"Second=equals=1,N", true, "Second", 0, "N"},
        {"A=1=2,N", true, "A", 1, "N"},
        {"Comma=1,N,S", false},
        {"Lower=1,abc", false},
        {"Blank=1,N S", false},
        {"Digits=1,N1", false},
        {"NoEquals", false},
        {"   ", false},
        {"=4,N", true, "", 4, "N"},
        {"Every=0,ABDdILMNnSTt", true, "Every", 0, "ABDdILMNnSTt"},
    };
    for (const HostLineCase& row : cases) {
        SCOPED_TRACE(row.line);
        CHostTypeTable table;
        // The line end is CR LF, so a carriage return left on the line would show up in the
        // template or get the line refused.
        table.Read(QByteArray(row.line) + "\r\n");
        if (!row.accepted) {
            EXPECT_EQ(table.Count(), 0);
            EXPECT_EQ(table.RejectedLines(), QList<int>{1});
            continue;
        }
        // This has to stop the test on failure, because Entries()[0] below needs an entry to
        // exist.
        ASSERT_EQ(table.Count(), 1);
        EXPECT_TRUE(table.RejectedLines().isEmpty());
        EXPECT_EQ(table.Entries()[0].name, QString::fromUtf8(row.name));
        uint32_t options = 0;
        QByteArray templ;
        ASSERT_TRUE(table.GetHostType(0, options, templ));
        EXPECT_EQ(options, row.options);
        EXPECT_EQ(templ, QByteArray(row.templ));
    }
}

// Line numbers count every line; a rejected line moves the later entries up.
TEST(HostTypeTable, RejectedLinesAreNumberedAndLeftOut)
{
    CHostTypeTable table;
    table.Read("* comment\n\nFirst=1,N\r\nbroken\nSecond=2,S\n*=3,N\nThird=x1,N1\nFourth=4,N");
    EXPECT_EQ(table.RejectedLines(), (QList<int>{4, 7}));
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("Second")), 1);
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("Fourth")), 2);
    uint32_t options = 0;
    QByteArray templ;
    ASSERT_TRUE(table.GetHostType(2, options, templ));
    EXPECT_EQ(options, 4u);
    EXPECT_FALSE(table.GetHostType(3, options, templ));
    EXPECT_FALSE(table.GetHostType(-1, options, templ));
}

TEST(HostTypeTable, CommentsOnlyGiveAnEmptyTable)
{
    CHostTypeTable table;
    table.Read("* one\r\n*two\r\n\r\n");
    EXPECT_EQ(table.Count(), 0);
    EXPECT_TRUE(table.RejectedLines().isEmpty());
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("UNIX Type: L8")), -1);
    EXPECT_EQ(table.FindHostTypeInText(QStringLiteral("UNIX")), -1);
    uint32_t options = 0;
    QByteArray templ;
    EXPECT_FALSE(table.GetHostType(0, options, templ));
}

TEST(HostTypeTable, LookUpsBySystemName)
{
    CHostTypeTable table;
    // The last line gives an entry with an empty name at index 4. An empty name is a prefix of
    // every reply, so the look-ups must pass over it; otherwise "Plan 9" and the null string below
    // would find 4 instead of -1.
    table.Read("VMS=0x20,NSDT\nWindows=0,DTSL\nWindows_NT=0,DTSL\nUNIX=3,AIIISMdTL\n=0,N\n");
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("VMS V5.5-2")), 0);
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("vms")), 0);
    // The entry's name must be a prefix of the reply, not the other way round, so a reply shorter
    // than the name finds nothing.
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("VM")), -1);
    // The earlier, shorter name is the prefix that wins.
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("Windows_NT")), 1);
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("unix Type: L8")), 3);
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("Plan 9")), -1);
    EXPECT_EQ(table.FindHostTypeByName(QString()), -1);
    // Unlike the look-up by name, this one finds an entry's name anywhere in the text, again
    // without regard to case.
    EXPECT_EQ(table.FindHostTypeInText(QStringLiteral("220 welcome to the Unix box")), 3);
    EXPECT_EQ(table.FindHostTypeInText(QStringLiteral("220 nothing known")), -1);
    EXPECT_EQ(table.FindHostTypeInText(QString()), -1);
}

TEST(HostTypeTable, ShippedRowsStayWhereTheEngineLooksForThem)
{
    CHostTypeTable table;
    table.Read(CHostTypeTable::ShippedText());
    ASSERT_TRUE(table.RejectedLines().isEmpty());
    // The last check of this test indexes Entries() with kNameFormat1, so the table must reach
    // past it.
    ASSERT_GT(table.Count(), CHostTypeTable::kNameFormat1);

    const struct
    {
        const char* systemReply;
        // Expected position in the shipped text. The plain numbers 2, 5 and 6 have to be changed
        // by hand when a row is inserted above them. Since the first matching prefix wins, a row
        // named just "VM" would also take the VMS reply if it stood before the VMS row.
        int index;
    } replies[] = {
        {"OS/400 is the remote operating system. The TCP/IP version is \"V7R4M0\".",
         CHostTypeTable::kNameFormat0},
        {"MVS is the operating system of this server. FTP Server is running on z/OS.",
         CHostTypeTable::kMvs},
        {"VMS V7.3 is the operating system of this server.", CHostTypeTable::kVms},
        {"UNIX Type: L8", CHostTypeTable::kUnix},
        {"Windows_NT", 2},
        {"VM is the operating system of this server.", 5},
        {"NETWARE Type : L8", 6},
    };
    for (const auto& reply : replies)
        EXPECT_EQ(table.FindHostTypeByName(QString::fromLatin1(reply.systemReply)), reply.index)
            << reply.systemReply;

    uint32_t options = 0;
    QByteArray templ;
    ASSERT_TRUE(table.GetHostType(CHostTypeTable::kUnix, options, templ));
    EXPECT_EQ(options, 0x3u);
    EXPECT_EQ(templ, "AIIISMdTL");
    ASSERT_TRUE(table.GetHostType(CHostTypeTable::kMvs, options, templ));
    // This checks a single option bit, so the row's other bits may change without failing here;
    // the UNIX and VMS rows are compared whole.
    EXPECT_EQ(options & 0x4u, 0x4u);
    ASSERT_TRUE(table.GetHostType(CHostTypeTable::kVms, options, templ));
    EXPECT_EQ(options, 0x20u);
    ASSERT_TRUE(table.GetHostType(CHostTypeTable::kMvsMemberList, options, templ));
    EXPECT_TRUE(templ.startsWith('N'));
    EXPECT_TRUE(table.Entries()[CHostTypeTable::kNameFormat1].name.startsWith(QStringLiteral("OS/400")));
}

// Names on Unix-like hosts, and on hosts the table does not know, compare exactly; the systems
// whose names are blind to case say so.
TEST(HostTypeTable, NamesIgnoreCaseOnlyOnCaseBlindSystems)
{
    CHostTypeTable table;
    table.Read(CHostTypeTable::ShippedText());
    const struct
    {
        // The last row passes table.Count(), one past the final entry, which must answer false
        // rather than read beyond the table.
        int index;
        bool ignoreCase;
    } rows[] = {
        {CHostTypeTable::kNone, false}, {CHostTypeTable::kNameFormat0, true},
        {CHostTypeTable::kMvs, true},   {2, true}, // Windows_NT
        {CHostTypeTable::kVms, true},   {CHostTypeTable::kUnix, false},
        {8, false}, // MACOS
        {table.Count(), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(table.NamesIgnoreCase(row.index), row.ignoreCase) << row.index;
}

TEST(HostTypeTable, WrittenTableReadsBackTheSame)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CHostTypeTable shipped;
    // The added rows cover an octal number, which is held as 15 and must come back as 15 whatever
    // notation Save uses, and a line without options or template.
    shipped.Read(CHostTypeTable::ShippedText() + "Octal=017,N\nNothing=\n");
    // Load is given folders and looks for this file name in them, so the table has to be saved
    // under exactly this name to be found again.
    const QString path = folder.filePath(QStringLiteral("hostlist.dat"));
    ASSERT_TRUE(shipped.Save(path));

    CHostTypeTable reread;
    ASSERT_TRUE(reread.Load({folder.path()}));
    EXPECT_TRUE(reread.RejectedLines().isEmpty());
    ASSERT_EQ(reread.Count(), shipped.Count());
    for (int i = 0; i < shipped.Count(); ++i) {
        EXPECT_EQ(reread.Entries()[i].name, shipped.Entries()[i].name);
        EXPECT_EQ(reread.Entries()[i].options, shipped.Entries()[i].options);
        EXPECT_EQ(reread.Entries()[i].templ, shipped.Entries()[i].templ);
    }

    // Save does not create a missing folder; it reports failure.
    EXPECT_FALSE(shipped.Save(folder.filePath(QStringLiteral("missing/hostlist.dat"))));
}

// The current folder's file is read before the install folder's; a folder without one is passed.
TEST(HostTypeTable, LoadsTheFirstFolderThatHasTheFile)
{
    QTemporaryDir current, install, empty;
    ASSERT_TRUE(current.isValid() && install.isValid() && empty.isValid());
    ASSERT_TRUE(testfiles::writeBytes(current.filePath(QStringLiteral("hostlist.dat")), "Here=1,N\n"));
    ASSERT_TRUE(testfiles::writeBytes(install.filePath(QStringLiteral("hostlist.dat")),
                                      "There=2,N\nbad\n"));

    CHostTypeTable table;
    ASSERT_TRUE(table.Load({current.path(), install.path()}));
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("Here")), 0);
    EXPECT_EQ(table.Count(), 1);

    // Loading again replaces the earlier entries, so There is at index 0 and not behind Here. A
    // refused line does not make Load fail; it is just listed in RejectedLines.
    ASSERT_TRUE(table.Load({empty.path(), install.path()}));
    EXPECT_EQ(table.FindHostTypeByName(QStringLiteral("There")), 0);
    EXPECT_EQ(table.RejectedLines(), QList<int>{2});

    EXPECT_FALSE(table.Load({empty.path()}));
    EXPECT_FALSE(table.Load({}));
}

} // namespace
