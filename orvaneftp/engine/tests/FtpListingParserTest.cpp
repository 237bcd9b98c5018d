// Listing lines of every shipped host type through the whole-listing parser, with the dates
// pinned to UTC and "today" fixed, so each row states exactly what an entry must carry.
#include "orvaneftp/engine/listing/CFtpListingParser.h"
#include "orvaneftp/engine/listing/CHostTypeTable.h"
#include "orvaneftp/engine/listing/ListingText.h"

#include "testsupport/EnvironmentGuard.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

// An entry's attributes are compared as one whole value, so a row must give every bit it expects:
// a link to a folder is kLink | kFolder, and a row with kLink alone would fail.
constexpr uint32_t kFolder = FtpListingEntry::kFolder;
constexpr uint32_t kLink = FtpListingEntry::kLink;
// This bit is looked for in dateFlags, not in attributes: the migrated data set passes it as
// moreFlags and keeps its attributes at 0.
constexpr uint32_t kMigrated = FtpListingEntry::kMigrated;

// Host-type rows of the shipped table that have no named constant.
constexpr int kWindowsNt = 2;
// Must agree with the shipped table's numbering; under another number the rows that use it would
// be read by another host type's rules.
constexpr int kVm = 5;
constexpr int kNetware = 6;

// Gives the expected file time in 100 ns ticks since 1601: 11644473600 is the number of seconds
// from 1601 to 1970, and 10000000 the ticks in a second. The sum is made while still signed and
// cast afterwards, so a date before 1970, such as the 1950 one in DosListingTimes, whose seconds
// are negative, still comes out right.
uint64_t utcFileTime(int year, int month, int day, int hour, int minute, int second)
{
    // Built with Qt::UTC and not in local time, so the expected value does not depend on the
    // process's zone and cannot share a zone mistake with the parser.
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    return uint64_t(utc.toSecsSinceEpoch() + 11644473600LL) * 10000000ULL;
}

// Local time is UTC for the whole test, so the expected file times can be written as dates.
class ListingParserTest : public ::testing::Test
{
protected:
    // tzset() comes first, so that the C library takes up the zone before any listing time is
    // converted. Then the shipped table is read; a line it rejects fails here, and the test body
    // does not run, instead of showing up later as puzzling names or sizes in unrelated rows.
    void SetUp() override
    {
        ::tzset();
        m_table.Read(CHostTypeTable::ShippedText());
        ASSERT_TRUE(m_table.RejectedLines().isEmpty());
    }
    void TearDown() override { ::tzset(); }

    // Makes a new parser for each listing, so what one listing switched on, such as member-list
    // reading, cannot reach the next. The fixed day decides the year of dates that come without
    // one: with 15 June 2021 as today, "Jan 3 12:34" is in 2021 but "Jul 4 09:05" is in 2020.
    QList<FtpListingEntry> parse(int hostType, QByteArrayView listing) const
    {
        return CFtpListingParser(m_table, hostType, QDate(2021, 6, 15)).ParseListing(listing);
    }

    // A member and not a local of SetUp, because it has to be built before SetUp calls tzset() and
    // has to last through the test body.
    EnvironmentGuard m_timeZone{"TZ", QByteArray("UTC")};
    CHostTypeTable m_table;
};

// One listing and the single entry it must give. A row that expects no entry stops after a null
// name; the remaining fields are then zero or null, and the test does not look at them.
struct ListingCase
{
    const char* label;
    int hostType;
    // A whole listing, not always one line: the wrapped VMS entry and the MVS member lists need
    // several lines to give their one entry. As a C string it cannot hold a NUL;
    // LineEndsOfEveryKindAndNulEndsALine covers that with QByteArray.
    const char* listing;
    const char* name; // null: the listing gives no entry
    // Where there is one, the text that tells what sort of thing the entry is: "Unix Link ->
    // usr/lib" for a link, "PO" or "PS" for a data set, "*MEM" for a member. It is empty for plain
    // files and folders.
    const char* kind;
    // The mode text as the server sent it, with a trailing mark such as "+" or "@" kept; for
    // NetWare it is just the first letter, "d" or "-".
    const char* attributeText;
    // Bytes, after any conversion from the server's own units. An empty optional is not the same
    // as 0: it also demands that kSizeKnown is absent.
    std::optional<uint64_t> size; // none: size not known (and 0)
    uint32_t attributes;
    // Where the listing has no time of day, hour, minute and second stay 0, and the expected file
    // time is midnight of that day.
    int year, month, day, hour, minute, second; // year 0: no date
    // Tells a real midnight from a missing time: the VM/CMS row with 00:00:00 has it true, the
    // Unix row with only a year has it false, and both expect 0:00.
    bool timeKnown;
    // Bits expected in dateFlags besides those the test derives itself from size, year and
    // timeKnown.
    uint32_t moreFlags;
};

constexpr int kU = CHostTypeTable::kUnix;
constexpr int kMvs = CHostTypeTable::kMvs;
constexpr int kVms = CHostTypeTable::kVms;
constexpr int kAs = CHostTypeTable::kNameFormat0;

// The sizes show the conversions. VMS counts blocks of 512 bytes and the first number is taken:
// "2/8" gives 2 * 512 = 1024, while a Unix line from the same server keeps its 100 bytes. VM/CMS
// multiplies record length by record count: 70 * 7 = 490. A device's "1, 3" leaves 3 as the size.
// Bad dates differ by format: an unknown month in a Unix line reads as January, but in a VMS line
// it costs the entry its date. In neither case is the entry itself lost.
const ListingCase kListingCases[] = {
    // Unix
    {"folder", kU, "drwxr-xr-x 2 user group 4096 Jan 3 12:34 docs", "docs", "", "drwxr-xr-x",
     4096, kFolder, 2021, 1, 3, 12, 34, 0, true, 0},
    {"year instead of time, blanks in name", kU,
     "-rw-r--r--   1 user  group   1234 Dec 24  2019 notes with  spaces.txt",
     "notes with  spaces.txt", "", "-rw-r--r--", 1234, 0, 2019, 12, 24, 0, 0, 0, false, 0},
    {"month after this one is last year", kU, "-rw-r--r-- 1 u g 10 Jul 4 09:05 older",
     "older", "", "-rw-r--r--", 10, 0, 2020, 7, 4, 9, 5, 0, true, 0},
    {"tab separated", kU, "-rw-r--r--\t1\tu\tg\t7\tJun\t1\t2020\ttabbed", "tabbed", "",
     "-rw-r--r--", 7, 0, 2020, 6, 1, 0, 0, 0, false, 0},
    {"blanks at the start of a name", kU, "-rw-r--r-- 1 u g 5 Jan 3 12:34   lead.txt",
     "  lead.txt", "", "-rw-r--r--", 5, 0, 2021, 1, 3, 12, 34, 0, true, 0},
    {"link to folder", kU, "lrwxrwxrwx 1 root root 7 Jan 3 12:34 lib -> usr/lib", "lib",
     "Unix Link -> usr/lib", "lrwxrwxrwx", 7, kLink | kFolder, 2021, 1, 3, 12, 34, 0, true, 0},
    {"link to file", kU, "lrwxrwxrwx 1 root root 8 Jan 3 12:34 conf -> app.conf", "conf",
     "Unix Link -> app.conf", "lrwxrwxrwx", 8, kLink, 2021, 1, 3, 12, 34, 0, true, 0},
    {"link escaping upwards is only a kind text", kU,
     "lrwxrwxrwx 1 root root 8 Jan 3 12:34 up -> ../../etc", "up", "Unix Link -> ../../etc",
     "lrwxrwxrwx", 8, kLink, 2021, 1, 3, 12, 34, 0, true, 0},
    {"setuid", kU, "-rwsr-xr-x 1 root root 5 Feb 1 2020 su", "su", "", "-rwsr-xr-x", 5, 0,
     2020, 2, 1, 0, 0, 0, false, 0},
    {"setgid without execute", kU, "-rwxr-Sr-- 1 root root 5 Feb 1 2020 sg", "sg", "",
     "-rwxr-Sr--", 5, 0, 2020, 2, 1, 0, 0, 0, false, 0},
    {"sticky folder", kU, "drwxrwxrwt 10 root root 4096 Mar 1 2020 tmp", "tmp", "",
     "drwxrwxrwt", 4096, kFolder, 2020, 3, 1, 0, 0, 0, false, 0},
    {"access list mark", kU, "-rw-r--r--+ 1 u g 1 Mar 1 2020 acl", "acl", "", "-rw-r--r--+", 1,
     0, 2020, 3, 1, 0, 0, 0, false, 0},
    {"extended attribute mark", kU, "drwxr-xr-x@ 3 u staff 96 Mar 1 2020 mac", "mac", "",
     "drwxr-xr-x@", 96, kFolder, 2020, 3, 1, 0, 0, 0, false, 0},
    {"character device numbers", kU, "crw-rw-rw- 1 root root 1, 3 Jan 3 12:34 null", "null", "",
     "crw-rw-rw-", 3, 0, 2021, 1, 3, 12, 34, 0, true, 0},
    {"unknown month reads as January", kU, "-rw-r--r-- 1 u g 12 Foo 3 2020 odd", "odd", "",
     "-rw-r--r--", 12, 0, 2020, 1, 3, 0, 0, 0, false, 0},
    {"broken time gives no date", kU, "-rw-r--r-- 1 u g 12 Jan 3 12:3x nodate", "nodate", "",
     "-rw-r--r--", 12, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"day out of range gives no date", kU, "-rw-r--r-- 1 u g 12 Feb 31 2020 feb", "feb", "",
     "-rw-r--r--", 12, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"size too large is unknown", kU,
     "-rw-r--r-- 1 u g 99999999999999999999999 Jan 3 2020 huge", "huge", "", "-rw-r--r--",
     std::nullopt, 0, 2020, 1, 3, 0, 0, 0, false, 0},
    {"total line", kU, "total 48", nullptr},
    {"dot", kU, "drwxr-xr-x 2 u g 4096 Jan 3 12:34 .", nullptr},
    {"dot dot", kU, "drwxr-xr-x 2 u g 4096 Jan 3 12:34 ..", nullptr},
    {"truncated before the name", kU, "-rw-r--r-- 1 u g 12 Jan 3", nullptr},
    {"truncated after the mode", kU, "-rw-r--r--", nullptr},
    {"a name of dots only is a name", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 ...", "...", "",
     "-rw-r--r--", 1, 0, 2020, 1, 3, 0, 0, 0, false, 0},
    // Names that could leave the folder they are copied into.
    {"parent path", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 ../../etc/passwd", nullptr},
    {"absolute path", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 /etc/passwd", nullptr},
    {"sub-path", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 sub/file", nullptr},
    {"backslash", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 ..\\evil.exe", nullptr},
    {"parent folder with its slash", kU, "drwxr-xr-x 2 u g 4096 Jan 3 12:34 ../", nullptr},
    {"root folder mark", kU, "drwxr-xr-x 2 u g 4096 Jan 3 12:34 //", nullptr},
    {"trailing slash marks a folder", kU, "-rw-r--r-- 1 u g 1 Jan 3 2020 plain/", "plain", "",
     "-rw-r--r--", 1, kFolder, 2020, 1, 3, 0, 0, 0, false, 0},

    // Windows, DOS style
    {"folder", kWindowsNt, "03-01-21  02:15PM       <DIR>          Folder", "Folder", "", "",
     std::nullopt, kFolder, 2021, 3, 1, 14, 15, 0, true, 0},
    {"file after midnight", kWindowsNt, "12-31-99  12:05AM            1048576 big file.zip",
     "big file.zip", "", "", 1048576, 0, 1999, 12, 31, 0, 5, 0, true, 0},
    {"noon", kWindowsNt, "03-01-21  12:00PM  5 noon", "noon", "", "", 5, 0, 2021, 3, 1, 12, 0,
     0, true, 0},
    {"one-digit hour", kWindowsNt, "01-02-03  9:05PM  10 short", "short", "", "", 10, 0, 2003,
     1, 2, 21, 5, 0, true, 0},
    {"24-hour time", kWindowsNt, "01-02-03  21:05  10 h24", "h24", "", "", 10, 0, 2003, 1, 2, 21,
     5, 0, true, 0},
    {"short date token", kWindowsNt, "03-01-2  02:15PM  10 x", "x", "", "", 10, 0, 0, 0, 0, 0, 0,
     0, false, 0},
    {"short time token", kWindowsNt, "03-01-21  02:1 10 y", "y", "", "", 10, 0, 0, 0, 0, 0, 0, 0,
     false, 0},
    {"hour past noon with PM", kWindowsNt, "03-01-21  13:00PM 10 z", "z", "", "", 10, 0, 0, 0, 0,
     0, 0, 0, false, 0},
    {"only a date", kWindowsNt, "03-01-21", nullptr},
    {"backslash name", kWindowsNt, "03-01-21  02:15PM  5 ..\\evil", nullptr},
    {"slash name", kWindowsNt, "03-01-21  02:15PM  5 a/b", nullptr},
    {"Unix lines on a Windows server", kWindowsNt, "-rw-r--r-- 1 owner group 42 Mar 5 2020 u.txt",
     "u.txt", "", "-rw-r--r--", 42, 0, 2020, 3, 5, 0, 0, 0, false, 0},

    // VMS
    {"folder in blocks", kVms,
     "NAME.DIR;1           2/8       1-MAR-2021 10:00:00 [USER,USER]  (RWE,RWE,RE,)", "NAME", "",
     "", 1024, kFolder, 2021, 3, 1, 10, 0, 0, true, 0},
    {"file keeps its version", kVms,
     "LOGIN.COM;12         1/3      12-FEB-2020 09:15:22 [USER] (RWED,RWED,RE,)", "LOGIN.COM;12",
     "", "", 512, 0, 2020, 2, 12, 9, 15, 0, true, 0},
    {"entry over two lines", kVms,
     "A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1\r\n                     5/6      1-MAR-2021 10:00:00 "
     "[USER,USER] (RWED,RWED,RE,)\r\n",
     "A_VERY_LONG_FILE_NAME_THAT_WRAPS.TXT;1", "", "", 2560, 0, 2021, 3, 1, 10, 0, 0, true, 0},
    {"heading and totals", kVms,
     "Directory DISK$USER:[USER]\r\n\r\nUSR:[USER]\r\nTotal of 3 files, 8/17 blocks.\r\n", nullptr},
    {"short date", kVms, "ODD.TXT;1 4/4 1-MAR", "ODD.TXT;1", "", "", 2048, 0, 0, 0, 0, 0, 0, 0,
     false, 0},
    {"month name unknown", kVms, "ODD.TXT;1 4/4 1-XYZ-2021 10:00", "ODD.TXT;1", "", "", 2048, 0,
     0, 0, 0, 0, 0, 0, false, 0},
    {"slash in a VMS name", kVms, "A/B.TXT;1 1/1 1-MAR-2021 10:00:00", nullptr},
    {"Unix line on a VMS server counts bytes", kVms,
     "-rw-r--r-- 1 u g 100 Mar 5 2020 unix.txt", "unix.txt", "", "-rw-r--r--", 100, 0, 2020, 3,
     5, 0, 0, 0, false, 0},

    // MVS data sets
    {"heading", kMvs, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", nullptr},
    {"partitioned data set", kMvs,
     "WYOSPT 3420   2003/03/18  1   15  FB      80  6160  PO  SYS1.PARMLIB", "SYS1.PARMLIB", "PO",
     "", std::nullopt, kFolder, 2003, 3, 18, 0, 0, 0, false, 0},
    {"sequential data set", kMvs,
     "WORK01 3390   2021/03/01  1    1  FB      80 27920  PS  'USER.DATA'", "'USER.DATA'", "PS", "",
     std::nullopt, 0, 2021, 3, 1, 0, 0, 0, false, 0},
    {"migrated", kMvs, "Migrated                                                 USER.OLD",
     "USER.OLD", "Migrated", "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, kMigrated},
    {"not on a disk", kMvs, "ARCIVE Not Direct Access Device KJ.ERROR.LOG", "KJ.ERROR.LOG", "",
     "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"referred date too short", kMvs, "WORK01 3390 2021/3/1 1 1 FB 80 27920 PS USER.X", "USER.X",
     "PS", "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"path in a data set name", kMvs, "WORK01 3390 2021/03/01 1 1 FB 80 27920 PS ../x", nullptr},
    {"member list", kMvs,
     " Name     VV.MM   Created       Changed      Size  Init   Mod   Id\r\n"
     "MEMBER1   01.03 2002/11/26 2002/11/26 12:12    28    28     0 USER\r\n",
     "MEMBER1", "", "", std::nullopt, 0, 2002, 11, 26, 12, 12, 0, true, 0},
    {"member list time with seconds", kMvs,
     " NAME\nMEMBER2   01.03 2002/11/26 2002/11/27 08:09:10    28    28     0 USER\n", "MEMBER2",
     "", "", std::nullopt, 0, 2002, 11, 27, 8, 9, 10, true, 0},
    {"member of a load library", kMvs, " Name      Size   TTR   Alias-of\nIEFBR14   00000008 000016",
     "IEFBR14", "", "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, 0},

    // VM/CMS
    {"file", kVm,
     "PROFILE  EXEC     V         70          7          1 1998-04-16 11:22:20 USR191",
     "PROFILE.EXEC", "", "", 490, 0, 1998, 4, 16, 11, 22, 20, true, 0},
    {"no record count", kVm, "NOTES    TXT      F         80          -          - 2020-01-01 "
     "00:00:00 -", "NOTES.TXT", "", "", std::nullopt, 0, 2020, 1, 1, 0, 0, 0, true, 0},
    {"wrong date separator", kVm, "A B F 80 1 1 2020/01/01 00:00:00 X", "A.B", "", "", 80, 0, 0,
     0, 0, 0, 0, 0, false, 0},

    // Server with switchable name formats
    {"library", kAs, "QSYS           18944 02/25/05 10:28:33 *LIB       QGPL/", "QGPL", "", "",
     18944, kFolder, 2005, 2, 25, 10, 28, 0, true, 0},
    {"qualified file", kAs, "MYUSER         20480 03/01/21 10:00:00 *FILE      MYLIB/MYFILE",
     "MYLIB/MYFILE", "", "", 20480, 0, 2021, 3, 1, 10, 0, 0, true, 0},
    {"member", kAs, "MYUSER                                  *MEM       MYLIB/MYFILE.MBR1",
     "MYLIB/MYFILE.MBR1", "*MEM", "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"directory", kAs, "MYUSER  4096 03/01/21 10:00:00 *DIR  docs/", "docs", "", "", 4096,
     kFolder, 2021, 3, 1, 10, 0, 0, true, 0},
    {"qualified name going up", kAs, "MYUSER 1 03/01/21 10:00:00 *FILE MYLIB/../../x", nullptr},
    {"qualified name with an empty part", kAs, "MYUSER 1 03/01/21 10:00:00 *FILE MYLIB//X",
     nullptr},
    {"absolute name", kAs, "QSYS 77824 02/23/00 15:09:55 *DIR /QOpenSys/", nullptr},

    // Others
    {"NetWare folder", kNetware, "d [RWCEAFMS] user 512 Jan 03 12:34 name", "name", "", "d", 512,
     kFolder, 2021, 1, 3, 12, 34, 0, true, 0},
    {"NetWare file", kNetware, "- [RWCEAFMS] user 1234 Jan 03 2020 file.txt", "file.txt", "", "-",
     1234, 0, 2020, 1, 3, 0, 0, 0, false, 0},
    {"unknown host: the first token is the name", CHostTypeTable::kNone, "anything  else here",
     "anything", "", "", std::nullopt, 0, 0, 0, 0, 0, 0, 0, false, 0},
    {"unknown host: still Unix lines", CHostTypeTable::kNone,
     "-rw-r--r-- 1 u g 3 Jan 3 2020 known", "known", "", "-rw-r--r--", 3, 0, 2020, 1, 3, 0, 0, 0,
     false, 0},
};

// Runs each row through the whole-listing parser, not the single-line one, so heading detection,
// line joining and name refusal take part as well.
TEST_F(ListingParserTest, LinesOfEveryHostType)
{
    for (const ListingCase& row : kListingCases) {
        SCOPED_TRACE(std::string(row.label) + " [" + row.listing + "]");
        const QList<FtpListingEntry> entries = parse(row.hostType, row.listing);
        // A null name covers both lines that are no entry ("total 48") and names that are refused
        // ("../../etc/passwd"); RefusedNamesAreToldAndOthersAreNot tells the two apart.
        if (!row.name) {
            EXPECT_TRUE(entries.isEmpty()) << entries.value(0).name.toStdString();
            continue;
        }
        // Fatal, because first() below needs an entry. A row with a wrong count therefore ends the
        // test, and the rows after it are not tried; the other checks let the loop go on.
        ASSERT_EQ(entries.size(), 1);
        const FtpListingEntry& entry = entries.first();
        EXPECT_EQ(entry.name, QByteArray(row.name));
        // QByteArray compares contents, so an expected "" also matches a kind that was never set.
        EXPECT_EQ(entry.kind, QByteArray(row.kind));
        EXPECT_EQ(entry.attributeText, QByteArray(row.attributeText));
        // An unknown size must be 0 as well as unflagged, so that a caller who reads the number
        // alone does not get a leftover or overflowed value.
        EXPECT_EQ(entry.size, row.size.value_or(0));
        EXPECT_EQ(bool(entry.dateFlags & FtpListingEntry::kSizeKnown), row.size.has_value());
        EXPECT_EQ(entry.attributes, row.attributes);
        // Builds the exact flags the row implies. The "docs" folder has a size, a date and a time,
        // so all three known bits are expected; the migrated data set has none of them, which
        // leaves kMigrated alone.
        uint32_t flags = row.moreFlags | (row.size ? FtpListingEntry::kSizeKnown : 0);
        if (row.year) {
            // The time bit is added only together with the date bit: no row expects a time without
            // a date.
            flags |= FtpListingEntry::kDateKnown | (row.timeKnown ? FtpListingEntry::kTimeKnown : 0);
            EXPECT_EQ(entry.modified,
                      utcFileTime(row.year, row.month, row.day, row.hour, row.minute, row.second));
        } else {
            // Without a usable date the file time must be 0, even where part of the date could be
            // read, as in "Feb 31 2020" or "1-MAR".
            EXPECT_EQ(entry.modified, 0u);
        }
        // Compared for equality and not bit by bit, so a flag set without cause fails too, such as
        // a known time on a line that shows only a year.
        EXPECT_EQ(entry.dateFlags, flags);
    }
}

// Lines end with LF or CR LF, or with CR in a listing that has no LF; a CR inside a line of a
// listing with LFs is part of the name.
TEST_F(ListingParserTest, LineEndsOfEveryKindAndNulEndsALine)
{
    struct
    {
        int hostType;
        // A QByteArray because the first listing holds a NUL. Its length is given as 37: "four"
        // ends at byte 22, the NUL is byte 23, and "five" ends at byte 37. Made from the literal
        // alone it would stop before the NUL, and neither the text behind it nor "five" would
        // reach the parser. If that text is edited, the number has to be counted again.
        QByteArray listing;
        // With kNone the first token is the name, so each line that is not empty gives one entry.
        // What follows the NUL is dropped up to the line's end: "/../../x" leaves no trace, and
        // "five" is read as usual.
        QList<QByteArray> names;
    } cases[] = {
        {CHostTypeTable::kNone, QByteArray("one\ntwo\n\nthree\r\n\r\nfour\0/../../x\r\nfive", 37),
         {"one", "two", "three", "four", "five"}},
        {CHostTypeTable::kNone, "one\rtwo\r\rthree", {"one", "two", "three"}},
        {kU, "-rw-r--r-- 1 u g 5 Jan 3 12:34 car\rriage\r\n-rw-r--r-- 1 u g 5 Jan 3 12:34 next\n",
         {"car\rriage", "next"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing.toStdString());
        QList<QByteArray> names;
        for (const FtpListingEntry& entry : parse(c.hostType, c.listing))
            names.append(entry.name);
        // Comparing whole lists also checks the order, and that empty lines added nothing.
        EXPECT_EQ(names, c.names);
    }
}

// The names refused are told, in the listing's order, so that each can be logged; lines that are
// no entry ("total", ".", "..", a line cut short) are not names refused.
TEST_F(ListingParserTest, RefusedNamesAreToldAndOthersAreNot)
{
    const struct
    {
        const char* label;
        int hostType;
        QByteArray listing;
        // The names accepted from the same listing: a refused line must not stop the lines after
        // it from being read.
        QList<QByteArray> names;
        // Names as they stood in the line, blanks included. Exactly one blank after the time is
        // the separator and the rest is the name: four blanks give a name of three, two give a
        // name of one, and three before "lead" give "  lead".
        QList<QByteArray> refused;
    } cases[] = {
        {"blanks only, after the one blank", kU,
         "-rw-r--r-- 1 u g 4 Jan 3 12:34    \n-rw-r--r-- 1 u g 4 Jan 3 12:34  \n"
         "-rw-r--r-- 1 u g 4 Jan 3 12:34   lead\n",
         {"  lead"}, {"   ", " "}},
        {"a tab among the blanks", kU, "drwxr-xr-x 2 u g 4096 Jan 3 12:34  \t \n", {}, {" \t "}},
        {"backslash and paths", kU,
         "-rw-r--r-- 1 u g 1 Jan 3 2020 back\\slash.txt\n-rw-r--r-- 1 u g 1 Jan 3 2020 ../up\n"
         "-rw-r--r-- 1 u g 1 Jan 3 2020 sub/file\n-rw-r--r-- 1 u g 1 Jan 3 2020 ok.txt\n",
         {"ok.txt"}, {"back\\slash.txt", "../up", "sub/file"}},
        {"no entries, nothing refused", kU,
         "total 48\ndrwxr-xr-x 2 u g 4096 Jan 3 12:34 .\ndrwxr-xr-x 2 u g 4096 Jan 3 12:34 ..\n"
         "drwxr-xr-x 2 u g 4096 Jan 3 12:34 ./\ndrwxr-xr-x 2 u g 4096 Jan 3 12:34 ../\n"
         "-rw-r--r-- 1 u g 12 Jan 3\n-rw-r--r-- 1 u g 12 Jan 3 12:34\n",
         {}, {}},
        {"another host type", kWindowsNt, "03-01-21  02:15PM  5 ..\\evil\n03-01-21  02:15PM  5 good\n",
         {"good"}, {"..\\evil"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // New for each case, so a name refused in one listing cannot count for the next.
        QList<QByteArray> refused;
        QList<QByteArray> names;
        // One call fills both lists, so the accepted and the refused names come from the same pass
        // over the listing.
        for (const FtpListingEntry& entry :
             CFtpListingParser(m_table, c.hostType, QDate(2021, 6, 15)).ParseListing(c.listing, &refused))
            names.append(entry.name);
        EXPECT_EQ(names, c.names);
        // "./" and "../" hold a slash and yet must not appear here: they stand for the folder
        // itself and its parent, which servers list as a matter of course, and logging them would
        // bury the names that matter.
        EXPECT_EQ(refused, c.refused);
    }
    // The reason is worked out from the name alone, so the text can be made later, wherever the
    // name is logged.
    EXPECT_EQ(CFtpListingParser::RefusalText(QStringLiteral("   ")),
              "Refused the remote name '   ': it has nothing but blanks");
    // A backslash gets the same reason as a slash, although on a Unix server it may be an ordinary
    // character of a name: where it separates folders, the name would be a path.
    EXPECT_EQ(CFtpListingParser::RefusalText(QStringLiteral("back\\slash.txt")),
              "Refused the remote name 'back\\slash.txt': it would leave the target folder");
}

// After a member-list heading every line is a member, even one that looks like a Unix line, and
// the heading only switches MVS sessions.
TEST_F(ListingParserTest, MemberListHeadingHoldsForTheRestOfTheListing)
{
    // Three lines, two entries: the first is read as a data set because the heading has not come
    // yet, the heading itself gives nothing, and the last is read as a member.
    const QList<FtpListingEntry> members = parse(
        CHostTypeTable::kMvs,
        "WORK01 3390 2021/03/01 1 1 FB 80 27920 PS BEFORE\r\n"
        " Name     VV.MM   Created       Changed      Size  Init   Mod   Id\r\n"
        "-rw-r--r-- 01.01 2002/11/26 2002/11/26 12:12 1 1 0 USER\r\n");
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].name, "BEFORE");
    // The first token is a valid Unix mode text, so this fails if the check for Unix lines is made
    // before the one for member-list reading.
    EXPECT_EQ(members[1].name, "-rw-r--r--");
    // The time is found only if the line was read by the member columns, where "12:12" follows the
    // second date.
    EXPECT_EQ(members[1].dateFlags & FtpListingEntry::kTimeKnown, FtpListingEntry::kTimeKnown);

    // The same kind of heading from a VMS server is an ordinary line, so its first token becomes
    // an entry and is not swallowed.
    const QList<FtpListingEntry> vms = parse(CHostTypeTable::kVms, " Name  x\r\n");
    ASSERT_EQ(vms.size(), 1);
    EXPECT_EQ(vms[0].name, "Name");
}

// A table without the rows the parser borrows still reads every line by the "N" template.
TEST_F(ListingParserTest, MissingHostTypeRowsFallBackToTheFirstToken)
{
    // Read from a text that gives no host-type row, so each lookup the parser makes for a template
    // finds nothing.
    CHostTypeTable empty;
    empty.Read("* nothing\r\n");
    // The mode text is now the name, where the Unix row would have given "f". The heading is still
    // recognized and gives no entry, since that does not depend on the table, and the member line
    // after it falls back to its first token too.
    const QList<FtpListingEntry> entries =
        CFtpListingParser(empty, CHostTypeTable::kMvs, QDate(2021, 6, 15))
            .ParseListing("-rw-r--r-- 1 u g 3 Jan 3 2020 f\r\n Name\r\nMEMBER 01.01\r\n");
    QList<QByteArray> names;
    for (const FtpListingEntry& entry : entries)
        names.append(entry.name);
    // The outer parentheses are needed: the preprocessor does not see braces as grouping, and the
    // comma in the list would split the macro's arguments.
    EXPECT_EQ(names, (QList<QByteArray>{"-rw-r--r--", "MEMBER"}));
}

// Calls the single-line parser with its own templates, to reach combinations the shipped table
// need not contain. Each template letter takes the next part of the line, so "NSB" on "f 3 100"
// reads name, size and block factor in that order.
TEST_F(ListingParserTest, ExplicitTemplatesAndOptions)
{
    const CFtpListingParser parser(m_table, CHostTypeTable::kVms, QDate(2021, 6, 15));
    // One entry is used for all the calls on purpose: the checks for absent flags below hold only
    // if each call clears what the one before it left there.
    FtpListingEntry entry;
    // A block-size factor multiplies the size; it wins over the VMS block.
    ASSERT_TRUE(parser.ParseListingLine("f 3 100", 0, "NSB", CHostTypeTable::kVms, entry));
    // 3 * 100. With the VMS block it would have been 3 * 512 = 1536.
    EXPECT_EQ(entry.size, 300u);
    ASSERT_TRUE(parser.ParseListingLine("f 3 x", 0, "NSB", CHostTypeTable::kVms, entry));
    // A factor that is no number makes the size unknown instead of leaving the bare 3, which would
    // be a wrong count of bytes. The line is still an entry.
    EXPECT_EQ(entry.dateFlags & FtpListingEntry::kSizeKnown, 0u);
    // A template longer than the line stops at the line's end.
    ASSERT_TRUE(parser.ParseListingLine("f", 0, "NSDTIIIIIIIIIIII", CHostTypeTable::kVms, entry));
    EXPECT_EQ(entry.name, "f");
    // Size, date and time are in the template but not in the line, so none of them may be marked
    // as known.
    EXPECT_EQ(entry.dateFlags, 0u);
    // yyyy-mm-dd with a time cut short: the hour is read, nothing past the token.
    ASSERT_TRUE(parser.ParseListingLine("f 2020-05-06 07:0", CFtpListingParser::kDashDateTime,
                                        "NDT", 9, entry));
    // "07:0" has a whole hour but only one digit of the minutes, which therefore count as 0.
    EXPECT_EQ(entry.modified, utcFileTime(2020, 5, 6, 7, 0, 0));
    ASSERT_TRUE(parser.ParseListingLine("f 2020/05/06", CFtpListingParser::kSlashDate, "ND", 9,
                                        entry));
    EXPECT_EQ(entry.modified, utcFileTime(2020, 5, 6, 0, 0, 0));
    // Just the date bit: the template asks for neither a size nor a time, and the midnight in the
    // file time must not pass for one that was read.
    EXPECT_EQ(entry.dateFlags, FtpListingEntry::kDateKnown);
    // A year before 1900 is no date.
    ASSERT_TRUE(parser.ParseListingLine("f 1899/05/06", CFtpListingParser::kSlashDate, "ND", 9,
                                        entry));
    // The call still succeeds: a date out of range costs the entry its date, not its place in the
    // listing.
    EXPECT_EQ(entry.dateFlags, 0u);
}

// There is no field for seconds, because the parser drops them: "10:28:33" is expected as 10:28.
struct DosTimeCase
{
    const char* date;
    const char* time;
    int year, month, day, hour, minute; // year 0: not a time
};

// Two-digit years turn at 50: "50" is 1950 and "49" is 2049. Twelve is the special hour: 12:15AM
// is 0:15 and 12:15pm stays 12:15, while 02:15PM becomes 14:15. The suffix may be in small letters
// or cut to its first letter. The remaining rows have a part that is missing, too short, not a
// number or out of range, and must give no time at all, not a nearby one.
TEST_F(ListingParserTest, DosListingTimes)
{
    const DosTimeCase cases[] = {
        {"03-01-21", "02:15PM", 2021, 3, 1, 14, 15},  {"03-01-50", "02:15", 1950, 3, 1, 2, 15},
        {"03-01-49", "2:15", 2049, 3, 1, 2, 15},      {"03-01-21", "12:15AM", 2021, 3, 1, 0, 15},
        {"03-01-21", "12:15pm", 2021, 3, 1, 12, 15},  {"03-01-21", "1:05a", 2021, 3, 1, 1, 5},
        {"03/01/21", "10:28:33", 2021, 3, 1, 10, 28}, {"03-01-2", "02:15", 0},
        {"", "", 0},                                  {"03-01-21", "", 0},
        {"03-01-21", "2", 0},                         {"03-01-21", "02:1", 0},
        {"13-01-21", "02:15", 0},                     {"03-01-21", "24:00", 0},
        {"ab-01-21", "02:15", 0},                     {"03-01-21", "02-15", 0},
    };
    for (const DosTimeCase& row : cases) {
        SCOPED_TRACE(std::string(row.date) + " " + row.time);
        const std::optional<uint64_t> time = ParseDosListingTime(row.date, row.time);
        if (!row.year) {
            EXPECT_FALSE(time.has_value());
            continue;
        }
        // Fatal, since the next check dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(*time, utcFileTime(row.year, row.month, row.day, row.hour, row.minute, 0));
    }
}

// A line counts as Unix by its first ten characters, which may be followed by one mark ("+", "@"
// or ".") and then must end or go on with a blank or tab. Each special letter has its place: s and
// S in the owner's and group's execute position, t and T in the last one, so "-rwtr-xr-x" and
// "-rw-r--r-s" are refused. The empty and the one-character line check that nothing is read past
// the end.
TEST(FtpListingUnixLine, ModeTexts)
{
    const struct
    {
        const char* line;
        bool unix;
    } cases[] = {
        {"-rw-r--r-- 1", true},     {"drwxr-xr-x", true},       {"lrwxrwxrwx\tx", true},
        {"-rwsr-sr-t x", true},     {"-rwSr-Sr-T x", true},     {"-rw-r--r--+ x", true},
        {"-rw-r--r--@", true},      {"-rw-r--r--. x", true},    {"-rw-r--r--++ x", false},
        {"-rw-r--r--x x", false},   {"-rw-r--r- x", false},     {"brw-r--r-- x", false},
        {"-rwsr-xr-x", true},       {"-rw-r-sr-x", true},       {"-rwtr-xr-x", false},
        {"-rw-r--r-s x", false},    {"", false},                {"-", false},
        {" -rw-r--r-- x", false},   {"total 4", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(CFtpListingParser::IsUnixListingLine(row.line), row.unix) << row.line;
}

TEST(FtpListingTokens, TokensStayInsideTheLine)
{
    // Blanks at both ends, a tab and double blanks, so that each way of separating tokens is met
    // in one line.
    const QByteArray line = "  one\t two  rest of line ";
    qsizetype cursor = 0;
    EXPECT_EQ(NextListingToken(line, cursor), "one");
    EXPECT_EQ(NextListingToken(line, cursor), "two");
    EXPECT_EQ(NextListingToken(line, cursor), "rest");
    // SkipBlanks gives the position of the next character that is not blank. The remainder keeps
    // its inner and trailing blanks, which is what a name with blanks in it needs.
    EXPECT_EQ(line.sliced(SkipBlanks(line, cursor)), "of line ");
    EXPECT_EQ(NextListingToken(line, cursor), "of");
    EXPECT_EQ(NextListingToken(line, cursor), "line");
    EXPECT_TRUE(NextListingToken(line, cursor).isEmpty());
    // Asked again at the end, the function must go on giving an empty token, as templates can be
    // longer than their line.
    EXPECT_TRUE(NextListingToken(line, cursor).isEmpty());
    // The cursor stops at the line's size and never beyond it, so it can still be used for
    // slicing.
    EXPECT_EQ(cursor, line.size());
    // Index 2 is the "o" of "one" and index 5 the tab after it: a tab ends a token just as a blank
    // does.
    EXPECT_EQ(SkipToBlank(line, 2), 5);

    // Two digits from index 1 would need an index 2, which "12" does not have. The answer is -1
    // and not the 2 that is there, so a field cut short is not taken for a smaller number.
    EXPECT_EQ(DigitsAt("12", 1, 2), -1);
    EXPECT_EQ(DigitsAt("12", 0, 2), 12);
    EXPECT_EQ(DigitsAt("1a", 0, 2), -1);
    // Fewer than three letters name no month, and 0 says so, as months count from 1.
    EXPECT_EQ(MonthFromName("de"), 0);
    // Capitals do not matter, and neither do letters after the part that decides the month.
    EXPECT_EQ(MonthFromName("DECEMBER"), 12);
}

} // namespace
