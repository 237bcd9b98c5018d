/*
 * Checks how file names are made from free text and how they are numbered. Each character a file
 * name may not hold becomes one blank, so cleaning keeps the length, and names built by
 * MakeFileName must pass IsValidFileName. NumberedFileName works on a whole path and puts a
 * counter before the extension.
 */
#include "common/FileNames.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FileNamesTest, MakeFileNameBlanksWhatAFileNameMayNotHold)
{
    // In "Host: A/B" the colon becomes a blank next to the one already there, hence two in the
    // result. Dots stay, but without slashes "../../etc/passwd" is a single name. The extension is
    // cleaned as well, and two empty parts leave just the dot.
    const struct
    {
        QString base;
        QString extension;
        QString name;
    } cases[] = {
        {u"Host: A/B"_s, u"tsp"_s, u"Host  A B.tsp"_s},
        {u"O'Brien's host"_s, u"tsp"_s, u"O Brien s host.tsp"_s},
        {u"a\\b*c?d\"e<f>g|h"_s, u"mac"_s, u"a b c d e f g h.mac"_s},
        {u"Zürich 3270 & Co. _-1"_s, u"kmp"_s, u"Zürich 3270 & Co. _-1.kmp"_s},
        {u"../../etc/passwd"_s, u"tsp"_s, u".. .. etc passwd.tsp"_s},
        {u"map"_s, u"t/p"_s, u"map.t p"_s},
        {QString(), QString(), u"."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        const QString name = MakeFileName(c.base, c.extension);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(IsValidFileName(name));
    }
}

TEST(FileNamesTest, IsFileNameChar)
{
    for (const QChar c : u"/\\:*?\"<>|'"_s) {
        SCOPED_TRACE(QString(c).toStdString());
        EXPECT_FALSE(IsFileNameChar(c));
    }
    // Letters outside ASCII and even a tab are allowed.
    for (const QChar c : u"aZ09 .-_&()[]{}~#$%!,;=+@éЖ漢\t"_s) {
        SCOPED_TRACE(QString(c).toStdString());
        EXPECT_TRUE(IsFileNameChar(c));
    }
}

TEST(FileNamesTest, IsValidFileName)
{
    // An empty name holds no forbidden character and passes, so a caller that needs a name must
    // test for emptiness itself.
    EXPECT_TRUE(IsValidFileName(u""));
    EXPECT_TRUE(IsValidFileName(u"My session 2.tsp"));
    EXPECT_FALSE(IsValidFileName(u"My session: 2"));
    EXPECT_FALSE(IsValidFileName(u"sub/dir"));
    EXPECT_FALSE(IsValidFileName(u"it's"));
}

TEST(FileNamesTest, CleanFileNamePartKeepsTheLength)
{
    const QString part = u"C:\\Users\\Ann\\x.txt"_s;
    const QString cleaned = CleanFileNamePart(part);
    EXPECT_EQ(cleaned, u"C  Users Ann x.txt"_s);
    EXPECT_EQ(cleaned.size(), part.size());
}

} // namespace

TEST(FileNamesTest, NumberedFileNamesCountOnPast999)
{
    // The number has at least three digits and goes before the last extension: job.1.prn with 7
    // gives job.1.007.prn. The dot that starts ".hidden" opens no extension, so there the number
    // goes at the end. A '%' in the path must come through unchanged.
    const std::pair<std::pair<const char*, int>, const char*> cases[] = {
        {{"/print/scr.txt", 0}, "/print/scr.000.txt"},
        {{"/print/scr.txt", 12}, "/print/scr.012.txt"},
        {{"/print/scr.txt", 999}, "/print/scr.999.txt"},
        // The series never comes back to scr.000.txt.
        {{"/print/scr.txt", 1000}, "/print/scr.1000.txt"},
        {{"/print/scr.txt", 12345}, "/print/scr.12345.txt"},
        {{"scr", 1}, "scr.001"},
        {{"/a.b/job.1.prn", 7}, "/a.b/job.1.007.prn"},
        {{"/print/.hidden", 2}, "/print/.hidden.002"},
        {{"/print/100%.txt", 3}, "/print/100%.003.txt"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(NumberedFileName(QString::fromLatin1(in.first), in.second), QString::fromLatin1(out))
            << in.first << " " << in.second;
}
