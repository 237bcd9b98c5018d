#include "common/CTermoraCodePage.h"

#include "common/CommonStrings.h"
#include "common/ShippedCodePages.h"
#include "platform/StringTable.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iconv.h>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// All 256 bytes converted by the C library, one output unit per byte (sizeOut 1 or 2).
QByteArray iconvAll(const char* to, const char* from, int sizeOut)
{
    // Filled with 0 to 255 in order, so the output unit at index i is the conversion of byte i.
    QByteArray input(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        input[i] = static_cast<char>(i);
    // Exactly large enough only if each byte gives one unit. UTF-16LE fits because naming the byte
    // order keeps iconv from writing a byte order mark in front.
    QByteArray output(256 * sizeOut, Qt::Uninitialized);
    iconv_t cd = iconv_open(to, from);
    // iconv_open() reports failure with the value -1 cast to its handle type, not with null.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = 256;
    std::size_t outLeft = output.size();
    // The result counts characters converted in a way that cannot be reversed, so 0 means that
    // each of the 256 bytes has an exact counterpart.
    EXPECT_EQ(iconv(cd, &in, &inLeft, &out, &outLeft), 0u);
    iconv_close(cd);
    return output;
}

class CTermoraCodePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Supplies the default description and the error texts the tests compare with.
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        ASSERT_TRUE(m_folder.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // Truncates, so a test can write the same name several times, as the table-driven ones do,
        // without remains of a longer earlier file.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // Loads the content as a code page file into a DBCS-capable object; no message expected.
    void load(CTermoraCodePage& codePage, const QByteArray& content)
    {
        // Lives only for this call, so callers that expect messages create their own collector
        // afterwards.
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_TRUE(codePage.LoadFile(writeFile(u"page.cpg"_s, content)));
        EXPECT_TRUE(boxes.requests().empty());
    }

    QTemporaryDir m_folder;
};

TEST_F(CTermoraCodePageTest, DefaultIsIbm037WithTheBracketsMoved)
{
    const CTermoraCodePage codePage;
    // The positions where the default differs from code page 037, and what it holds there.
    const std::pair<int, int> moved[] = {{0xAD, 0x5B}, {0xBA, 0xDD}, {0xBB, 0xA8}, {0xBD, 0x5D}};
    const auto movedTo = [&moved](int host) {
        for (const auto& [position, value] : moved)
            if (position == host)
                return value;
        // No moved value is negative, so -1 safely marks a position that follows 037.
        return -1;
    };

    // Three conversions are needed: the text tables hold bytes, checked against Latin-1, while
    // FromHost() and ToHost() deal in characters, checked against UTF-16.
    const QByteArray hostToLatin1 = iconvAll("ISO-8859-1", "IBM037", 1);
    const QByteArray latin1ToHost = iconvAll("IBM037", "ISO-8859-1", 1);
    const QByteArray hostToUtf16 = iconvAll("UTF-16LE", "IBM037", 2);
    for (int host = 0; host < 256; ++host) {
        SCOPED_TRACE(host);
        // char may be signed, so byte C1 would read as -63 without the cast and never match a
        // table value.
        const int expected = movedTo(host) >= 0 ? movedTo(host)
                                                : static_cast<unsigned char>(hostToLatin1[host]);
        EXPECT_EQ(codePage.GetHostToTextTable()[host], expected);
        EXPECT_EQ(codePage.GetTextToHostTable()[expected], host);
        // Where Latin-1 and Windows-1252 agree (all but 0x80-0x9F), the character is 037's.
        const int latin1 = static_cast<unsigned char>(hostToLatin1[host]);
        if ((latin1 < 0x80 || latin1 > 0x9F) && movedTo(host) < 0) {
            // UTF-16LE stores the low byte first: host code C1 gives the bytes 41 00, joined to
            // 0x0041.
            const char16_t character = static_cast<unsigned char>(hostToUtf16[2 * host])
                                       | static_cast<unsigned char>(hostToUtf16[2 * host + 1]) << 8;
            EXPECT_EQ(codePage.FromHost(static_cast<std::uint16_t>(host)), character);
            EXPECT_EQ(codePage.ToHost(character), host);
        }
    }
    // Walks the reverse table from the text side against iconv's own reverse conversion. The four
    // moved values are left out, since their host codes differ from 037 by design.
    for (int text = 0; text < 256; ++text) {
        bool isMoved = false;
        for (const auto& entry : moved)
            isMoved = isMoved || entry.second == text;
        if (!isMoved) {
            EXPECT_EQ(codePage.GetTextToHostTable()[text],
                      static_cast<unsigned char>(latin1ToHost[text]))
                << text;
        }
    }

    EXPECT_EQ(codePage.FromHost(0xC1), u'A');
    EXPECT_EQ(codePage.FromHost(0xAD), u'[');
    EXPECT_EQ(codePage.FromHost(0xBD), u']');
    EXPECT_EQ(codePage.ToHost(U'['), 0xAD);
    EXPECT_EQ(codePage.ToHost(U']'), 0xBD);
    EXPECT_EQ(codePage.GetDescription(), u"Default Code Page"_s);
    EXPECT_TRUE(codePage.GetFilePath().isEmpty());
    EXPECT_EQ(codePage.GetGcsgid(), 697);
    EXPECT_EQ(codePage.GetCpgid(), 37);
    EXPECT_EQ(codePage.GetHostCodePage(), 37);
    // Zero means that no Windows code page has been named; a file sets one with WindowsCP.
    EXPECT_EQ(codePage.GetWindowsCodePage(), 0u);
    EXPECT_EQ(codePage.GetDbcsGcsgid(), 0);
    EXPECT_EQ(codePage.GetDbcsCpgid(), 0);
    EXPECT_FALSE(codePage.IsDoubleByte());
}

TEST_F(CTermoraCodePageTest, DefaultConvertsTextBothWays)
{
    const CTermoraCodePage codePage;
    EXPECT_EQ(codePage.HostBytesToString("\xC8\xC5\xD3\xD3\xD6\x40\xF1"), u"HELLO 1"_s);
    // StringToHost() packs one host code into each QChar, so the result is not readable text.
    // fromLatin1() builds the same form by turning each byte into the character of equal number.
    EXPECT_EQ(codePage.StringToHost(u"HELLO 1"_s),
              QString::fromLatin1("\xC8\xC5\xD3\xD3\xD6\x40\xF1"));
    // Characters above 0xFF go through the ANSI code page: the euro is its byte 0x80, which the
    // default gives host code 0x20; a character it lacks becomes '?' there, EBCDIC 0x6F.
    EXPECT_EQ(codePage.ToHost(U'\u20AC'), 0x20);
    EXPECT_EQ(codePage.FromHost(0x20), u'\u20AC');
    EXPECT_EQ(codePage.ToHost(U'\u4E00'), 0x6F);
    // A character outside the basic plane takes the same way out as one the ANSI code page lacks.
    EXPECT_EQ(codePage.ToHost(U'\U0001F600'), 0x6F);
    // Host codes above 0xFF have no character without double-byte tables.
    EXPECT_EQ(codePage.FromHost(0x4541), u'?');
}

TEST_F(CTermoraCodePageTest, EmptyPathInstallsTheDefault)
{
    CTermoraCodePage codePage;
    // Gives AD, the default's place for the bracket, another character, so that the return to the
    // default can be seen.
    load(codePage, "Name Other\nCodePage 500\nBegin\nAD 41\n");
    ASSERT_EQ(codePage.FromHost(0xAD), u'A');
    testsupport::ScriptedMessageBoxes boxes;
    // An empty path is a successful load, not an error, and has to replace every setting of the
    // page loaded before, the path included.
    EXPECT_TRUE(codePage.LoadFile(QString()));
    EXPECT_EQ(codePage.FromHost(0xAD), u'[');
    EXPECT_EQ(codePage.GetDescription(), u"Default Code Page"_s);
    EXPECT_TRUE(codePage.GetFilePath().isEmpty());
    EXPECT_EQ(codePage.GetHostCodePage(), 37);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(CTermoraCodePageTest, LoadsSingleByteBlocks)
{
    // One character as a value stands for itself and more are read as hexadecimal, so "1" gives
    // 0x31 but "41" gives A. A host code with a colon starts a row of sixteen: after "40:" the
    // first value goes to 40, the eleventh, A2, to 4A and the sixteenth to 4F, and further words
    // are ignored.
    const struct
    {
        const char* name;
        QByteArray content;
        std::vector<std::pair<std::uint16_t, char16_t>> fromHost;
        // The reverse direction is listed separately because two host codes may share a character
        // and only one of them gets it back. An empty list checks nothing.
        std::vector<std::pair<char32_t, std::uint16_t>> toHost;
    } cases[] = {
        {"character value", "Begin\nC1 A\nEnd\n", {{0xC1, u'A'}}, {{U'A', 0xC1}}},
        {"hexadecimal value", "Begin\nC1 41\nEnd\n", {{0xC1, u'A'}}, {{U'A', 0xC1}}},
        {"one digit is a character", "Begin\nC1 1\n", {{0xC1, u'1'}}, {{U'1', 0xC1}}},
        {"long hexadecimal value", "Begin\nC1 00000041\n", {{0xC1, u'A'}}, {}},
        {"row of sixteen",
         "Begin\n40: 20 A0 E2 E4 E0 E1 E3 E5 E7 F1 A2 . < ( + | extra\n",
         {{0x40, u' '}, {0x41, u'\u00A0'}, {0x4A, u'\u00A2'}, {0x4B, u'.'}, {0x4F, u'|'}},
         // '|' also stays at the unlisted host code 0x7C, which comes later and wins.
         {{U'.', 0x4B}, {U'|', 0x7C}}},
        {"quoted blank", "Begin\n40 \" \"\n", {{0x40, u' '}}, {{U' ', 0x40}}},
        {"a byte of the ANSI code page",
         "Begin\n9F \x80\n",
         {{0x9F, u'\u20AC'}},
         {{U'\u20AC', 0x9F}}},
        // The later host code wins a shared character; the character left over has no host code.
        {"unlisted codes keep the identity",
         "Begin\nC1 A\n",
         {{0xC1, u'A'}, {0x41, u'A'}, {0xC2, u'\u00C2'}},
         {{U'A', 0xC1}, {U'\u00C1', 0x6F}, {U'\u00C2', 0xC2}}},
        {"comments, blanks and CR LF",
         "* a comment\r\n\r\n   \t\r\n  begin  \r\n\t* another\r\n  c1   a  \r\n  END\r\n",
         {{0xC1, u'a'}},
         {{U'a', 0xC1}}},
        {"everything after End is ignored",
         "Begin\nC1 A\nEnd\nBegin\nC1 B\nnot a line\n",
         {{0xC1, u'A'}},
         {{U'B', 0x42}}},
        {"header lines only", "Name Plain\n", {{0xC1, u'\u00C1'}, {0x41, u'A'}, {0x00, u'\0'}},
         {{U'\u00C1', 0xC1}, {U'A', 0x41}, {U'\0', 0x00}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so no mapping from the case before can make a check pass.
        CTermoraCodePage codePage;
        load(codePage, c.content);
        for (const auto& [host, character] : c.fromHost)
            EXPECT_EQ(codePage.FromHost(host), character) << std::hex << host;
        for (const auto& [character, host] : c.toHost)
            EXPECT_EQ(codePage.ToHost(character), host) << std::hex << int(character);
        EXPECT_FALSE(codePage.IsDoubleByte());
        // Text code 0 has to map to host code 0 even in files that never mention it.
        EXPECT_EQ(codePage.GetTextToHostTable()[0], 0);
    }
}

TEST_F(CTermoraCodePageTest, HeaderOnlyFileIsTheIdentity)
{
    CTermoraCodePage codePage;
    load(codePage, "* nothing but a name\nName Identity\n");
    // Starts at 1 because code 0 is covered by the single-byte cases above.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(codePage.GetHostToTextTable()[code], code);
        EXPECT_EQ(codePage.GetTextToHostTable()[code], code);
    }
}

TEST_F(CTermoraCodePageTest, ReadsTheHeader)
{
    CTermoraCodePage codePage;
    // Keywords match in any case, a quoted name may contain blanks, and an unknown keyword is
    // passed over without a message.
    load(codePage, "name \"German (Austria)\"\nCODEPAGE 273\nCGCSGID 697 500\n"
                   "dbcscgcsgid 1001 300\nWindowsCP 1250\nUnknownKeyword 5\nBegin\n");
    EXPECT_EQ(codePage.GetDescription(), u"German (Austria)"_s);
    EXPECT_EQ(codePage.GetHostCodePage(), 273);
    EXPECT_EQ(codePage.GetGcsgid(), 697);
    EXPECT_EQ(codePage.GetCpgid(), 500);
    EXPECT_EQ(codePage.GetDbcsGcsgid(), 1001);
    EXPECT_EQ(codePage.GetDbcsCpgid(), 300);
    EXPECT_EQ(codePage.GetWindowsCodePage(), 1250u);
    EXPECT_EQ(codePage.GetFilePath(), m_folder.filePath(u"page.cpg"_s));
    // Windows-1250 byte 0x8A is S with caron.
    EXPECT_EQ(codePage.FromHost(0x8A), u'\u0160');

    // The order of the two lines does not matter: CodePage wins over the CPGID wherever it stands.
    // With neither, the host code page is 0 while the CPGID keeps its default of 37.
    const struct
    {
        QByteArray content;
        int hostCodePage;
        int cpgid;
    } numbers[] = {
        {"CGCSGID 697 500\n", 500, 500},    // no CodePage: the CPGID
        {"CodePage 273\nCGCSGID 697 500\n", 273, 500},
        {"CGCSGID 697 500\nCodePage 273\n", 273, 500},
        {"CodePage\n", 0, 37},               // no value: nothing set
        {"CodePage x37\n", 0, 37},           // not a number: 0
        {"", 0, 37},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.content.constData());
        CTermoraCodePage other;
        load(other, n.content);
        EXPECT_EQ(other.GetHostCodePage(), n.hostCodePage);
        EXPECT_EQ(other.GetCpgid(), n.cpgid);
        // Holds for all cases, since 697 is both the default and the value the files give.
        EXPECT_EQ(other.GetGcsgid(), 697);
    }
}

TEST_F(CTermoraCodePageTest, AlternateLiesInTheFilesFolder)
{
    CTermoraCodePage codePage;
    load(codePage, "Alternate other.cpg\n");
    // The file gives a bare name; the folder comes from the path of the file being loaded.
    EXPECT_EQ(codePage.GetAlternatePath(), m_folder.filePath(u"other.cpg"_s));

    // A name from the file never leads out of the folder.
    CTermoraCodePage escaping;
    // Only the last part of the name is kept, so "../../etc/other.cpg" becomes other.cpg beside
    // the loaded file.
    load(escaping, "Alternate ../../etc/other.cpg\n");
    EXPECT_EQ(escaping.GetAlternatePath(), m_folder.filePath(u"other.cpg"_s));
    CTermoraCodePage parent;
    // Reduced to its last part, ".." names no file, so the alternate stays empty.
    load(parent, "Alternate ..\n");
    EXPECT_TRUE(parent.GetAlternatePath().isEmpty());

    // A path without a folder keeps the alternate path it had.
    writeFile(u"relative.cpg"_s, "Alternate third.cpg\n");
    // The current folder belongs to the whole process and has to be put back for later tests.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    testsupport::ScriptedMessageBoxes boxes;
    // The result is kept and checked after the folder is restored.
    const bool loaded = codePage.LoadFile(u"relative.cpg"_s);
    QDir::setCurrent(previous);
    EXPECT_TRUE(loaded);
    // Still other.cpg from the first load, not third.cpg: with a bare relative path there is no
    // folder to join the name to.
    EXPECT_EQ(codePage.GetAlternatePath(), m_folder.filePath(u"other.cpg"_s));
}

TEST_F(CTermoraCodePageTest, MalformedFilesFailWithTheLine)
{
    const QString invalidEbcdic = u"Invalid EBCDIC value"_s;
    const QString missingAscii = u"Missing ASCII value"_s;
    const QString invalidAscii = u"Invalid ASCII value"_s;
    const QString duplicateEbcdic = u"Duplicate EBCDIC value"_s;
    const QString duplicateAscii = u"Duplicate ASCII value"_s;
    const QString invalidUnicode = u"Invalid UNICODE value"_s;
    // Each case fails at exactly one line. "C1:" is refused as the start of a row, while "C0:"
    // with fifteen values fails for the missing sixteenth. "C2 41" repeats the A of the line
    // before, as 41 is its code, and the full row C0 already covers C1. At the upper end, FFFE
    // with three values would need code 10000, and U+FFFF with two values would need U+10000.
    const struct
    {
        QByteArray content;
        // Counted from 1 over all lines of the file, comments included.
        int line;
        QString lineText;
        QString reason;
    } cases[] = {
        {"Begin\nC1: A B\n", 2, u"C1: A B"_s, invalidEbcdic},
        {"Begin\nG1 A\n", 2, u"G1 A"_s, invalidEbcdic},
        {"Begin\nC1A A\n", 2, u"C1A A"_s, invalidEbcdic},
        {"Begin\nC A\n", 2, u"C A"_s, invalidEbcdic},
        {"Begin\nC0: 1 2 3 4 5 6 7 8 9 a b c d e f\n", 2, u"C0: 1 2 3 4 5 6 7 8 9 a b c d e f"_s,
         missingAscii},
        {"Begin\nC1\n", 2, u"C1"_s, missingAscii},
        {"Begin\nC1 100\n", 2, u"C1 100"_s, invalidAscii},
        {"Begin\nC1 123456789\n", 2, u"C1 123456789"_s, invalidAscii},
        {"Begin\nC1 4G\n", 2, u"C1 4G"_s, invalidAscii},
        {"Begin\nC1 \"\"\n", 2, u"C1 \"\""_s, invalidAscii},
        {"Begin\nC1 A\nC1 B\n", 3, u"C1 B"_s, duplicateEbcdic},
        {"Begin\nC0: 40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F\nC1 X\n", 3, u"C1 X"_s,
         duplicateEbcdic},
        {"Begin\nC1 A\nC2 41\n", 3, u"C2 41"_s, duplicateAscii},
        // The line is quoted without its trailing blanks, with its leading ones.
        {"* comment\r\n  Begin\r\n\tC1 100  \t\r\n", 3, u"\tC1 100"_s, invalidAscii},
        // Double-byte blocks.
        {"Begin DBCS\n123 8140\n", 2, u"123 8140"_s, invalidEbcdic},
        {"Begin DBCS\n010000 8140\n", 2, u"010000 8140"_s, invalidEbcdic},
        {"Begin DBCS\nZZ 8140\n", 2, u"ZZ 8140"_s, invalidEbcdic},
        {"Begin DBCS\n: 8140\n", 2, u": 8140"_s, invalidEbcdic},
        {"Begin DBCS\n4040 10000\n", 2, u"4040 10000"_s, invalidAscii},
        {"Begin DBCS\n4040 81X0\n", 2, u"4040 81X0"_s, invalidAscii},
        // Values past the last host code would be written behind the tables.
        {"Begin DBCS\nFFFE 8140 8141 8142\n", 2, u"FFFE 8140 8141 8142"_s, invalidEbcdic},
        // Unicode blocks.
        {"Begin UNICODE\nu+0041 000000C1\n", 2, u"u+0041 000000C1"_s, invalidUnicode},
        {"Begin UNICODE\n0041 000000C1\n", 2, u"0041 000000C1"_s, invalidUnicode},
        {"Begin UNICODE\nU+ 000000C1\n", 2, u"U+ 000000C1"_s, invalidUnicode},
        {"Begin UNICODE\nU+10000 000000C1\n", 2, u"U+10000 000000C1"_s, invalidUnicode},
        {"Begin UNICODE\nU+00G1 000000C1\n", 2, u"U+00G1 000000C1"_s, invalidUnicode},
        {"Begin UNICODE\nU+0041 0C1\n", 2, u"U+0041 0C1"_s, invalidEbcdic},
        {"Begin UNICODE\nU+0041 000100C1\n", 2, u"U+0041 000100C1"_s, invalidEbcdic},
        {"Begin UNICODE\nU+0041 0000C1XY\n", 2, u"U+0041 0000C1XY"_s, invalidEbcdic},
        {"Begin UNICODE\nU+FFFF 000000C1 000000C2\n", 2, u"U+FFFF 000000C1 000000C2"_s,
         invalidUnicode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.constData());
        const QString path = writeFile(u"bad.cpg"_s, c.content);
        // Has to be double-byte capable: an incapable object refuses the DBCS and UNICODE blocks
        // without any message, and those cases would find no request.
        CTermoraCodePage codePage(true);
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(codePage.LoadFile(path));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text,
                  u"Error loading Code Page file "_s + path + u".\nLine "_s
                      + QString::number(c.line) + u": '"_s + c.lineText + u"'\n"_s + c.reason);
        // The failed load keeps what the object held and leaves no optional tables.
        EXPECT_EQ(codePage.FromHost(0xC1), u'A');
        EXPECT_EQ(codePage.ToHost(U'['), 0xAD);
        EXPECT_TRUE(codePage.GetFilePath().isEmpty());
        EXPECT_EQ(codePage.GetDescription(), u"Default Code Page"_s);
        EXPECT_FALSE(codePage.IsDoubleByte());
        // The optional tables have to be gone as well, not merely marked unused, since callers
        // tell by the null pointer whether they exist.
        EXPECT_EQ(codePage.GetHostToWindowsTable(), nullptr);
        EXPECT_EQ(codePage.GetWindowsToHostTable(), nullptr);
        EXPECT_EQ(codePage.GetUnicodeToHostTable(), nullptr);
        EXPECT_EQ(codePage.GetHostToUnicodeTable(), nullptr);
    }
}

// A failed load is not a complete rollback: the description and single-byte table of the earlier
// page survive, but its double-byte tables do not. A caller that needs them has to load the
// earlier file again.
TEST_F(CTermoraCodePageTest, FailedLoadDropsTheDoubleByteTablesItHad)
{
    CTermoraCodePage codePage(true);
    load(codePage, "Name Kanji\nWindowsCP 932\nBegin DBCS\nC1 41\n4541 889F\n");
    ASSERT_TRUE(codePage.IsDoubleByte());
    const QString path = writeFile(u"bad.cpg"_s, "Name Broken\nBegin\nC1 100\n");
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(codePage.LoadFile(path));
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(codePage.IsDoubleByte());
    EXPECT_EQ(codePage.GetHostToWindowsTable(), nullptr);
    EXPECT_EQ(codePage.GetDescription(), u"Kanji"_s);
    EXPECT_EQ(codePage.FromHost(0xC1), u'A');
    // The earlier page had mapped 4541; without its tables the code has no character any more.
    EXPECT_EQ(codePage.FromHost(0x4541), u'?');
}

TEST_F(CTermoraCodePageTest, FileThatCannotBeOpenedShowsTheCause)
{
    // The numbers follow the Windows error codes: 2 for a missing file, 3 for a missing folder and
    // 5 for a path that is itself a folder.
    const struct
    {
        QString path;
        unsigned cause;
    } cases[] = {
        {m_folder.filePath(u"missing.cpg"_s), 2},
        {m_folder.filePath(u"no folder/missing.cpg"_s), 3},
        {m_folder.path(), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CTermoraCodePage codePage;
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(codePage.LoadFile(c.path));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_EQ(boxes.requests()[0].text, u"Can't open Code Page file "_s + c.path
                                                + u", error = "_s + QString::number(c.cause)
                                                + u"\n"_s);
        EXPECT_EQ(codePage.GetDescription(), u"Default Code Page"_s);
    }
}

TEST_F(CTermoraCodePageTest, DoubleByteBlocksNeedACapableObject)
{
    // The refusal is silent: LoadFile() returns false without a message box, so the caller learns
    // of it only from the result.
    for (const QByteArray kind : {"DBCS", "unicode"}) {
        SCOPED_TRACE(kind.constData());
        const QString path = writeFile(u"dbcs.cpg"_s, "Name Wide\nBegin " + kind + "\n4040 8140\n");
        CTermoraCodePage codePage(false);
        testsupport::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(codePage.LoadFile(path));
        EXPECT_TRUE(boxes.requests().empty());
        EXPECT_FALSE(codePage.IsDoubleByte());
        EXPECT_EQ(codePage.GetDescription(), u"Default Code Page"_s);
    }
}

TEST_F(CTermoraCodePageTest, DoubleByteCodesRoundTrip)
{
    CTermoraCodePage codePage(true);
    // In a DBCS block values continue from the given host code, with or without a colon, and a row
    // need not have sixteen of them: "C1: 41 42 43" fills C1 to C3, and "4481 82A0 82A2" fills
    // 4481 and 4482.
    load(codePage, "Name Japanese\nCodePage 930\nCGCSGID 1172 290\nDBCSCGCSGID 1001 300\n"
                   "WindowsCP 932\n"
                   "Begin DBCS\n"
                   "40 20\n"
                   "C1: 41 42 43\n"
                   "4040 8140\n"
                   "4481 82A0 82A2\n"
                   "4541: 889F 88A0\n"
                   "4600 41\n"
                   "End\n");
    EXPECT_TRUE(codePage.IsDoubleByte());
    EXPECT_EQ(codePage.GetWindowsCodePage(), 932u);
    EXPECT_EQ(codePage.GetDbcsGcsgid(), 1001);
    EXPECT_EQ(codePage.GetDbcsCpgid(), 300);
    EXPECT_EQ(codePage.GetHostCodePage(), 930);

    // Pairs that have to hold in both directions. The file gives Windows codes, so a character is
    // reached in two steps: 4541 to 889F, then through code page 932 to U+4E9C.
    const std::pair<std::uint16_t, char16_t> mapped[] = {
        {0x40, u' '},         {0xC1, u'A'},         {0xC3, u'C'},
        {0x4040, u'\u3000'},  // ideographic space
        {0x4481, u'\u3042'},  // hiragana a
        {0x4482, u'\u3044'},  // hiragana i
        {0x4541, u'\u4E9C'},  {0x4542, u'\u5516'},
    };
    for (const auto& [host, character] : mapped) {
        SCOPED_TRACE(host);
        EXPECT_EQ(codePage.FromHost(host), character);
        EXPECT_EQ(codePage.ToHost(character), host);
    }
    // A single-byte code the block leaves out shows as the blank's entry; an unmapped double-byte
    // code has no character.
    EXPECT_EQ(codePage.FromHost(0x50), u' ');
    EXPECT_EQ(codePage.FromHost(0x4543), u'?');
    // A one-byte Windows code given to a double-byte host code is that character.
    EXPECT_EQ(codePage.FromHost(0x4600), u'A');
    EXPECT_EQ(codePage.HostBytesToString("\xC1\xC2\xC3"), u"ABC"_s);
    // Single-byte and double-byte host codes share one string, each as a 16-bit unit, with no
    // shift characters between them.
    EXPECT_EQ(codePage.StringToHost(u"\u4E9C\u3042A"_s),
              QString(u"\u4541\u4481\u00C1"_s));

    const std::uint16_t* hostToWindows = codePage.GetHostToWindowsTable();
    const std::uint16_t* windowsToHost = codePage.GetWindowsToHostTable();
    ASSERT_NE(hostToWindows, nullptr);
    ASSERT_NE(windowsToHost, nullptr);
    // These tables hold Windows codes, not Unicode: 4541 gives 889F here, whereas FromHost() gives
    // U+4E9C.
    EXPECT_EQ(hostToWindows[0x4541], 0x889F);
    EXPECT_EQ(windowsToHost[0x889F], 0x4541);
}

TEST_F(CTermoraCodePageTest, UnicodeBlockMapsEachDirection)
{
    CTermoraCodePage codePage(true);
    // Host values continue over consecutive characters, so the first line covers A to G. The
    // leading two digits pick the directions: 00 and 02 map both ways, 01 and 04 only to the host,
    // 03 only from the host, and 05 neither. A single character after U+ stands for itself, so
    // "U+a" is the letter a, not U+000A.
    load(codePage, "Begin UNICODE\n"
                   "U+0041: 000000C1 010000C2 030000C3 050000C4 020000C5 00000000 040000C7\n"
                   "U+a 00000081\n"
                   "U+\x80 E0\n"  // one character of the ANSI code page: the euro sign
                   "End\n");
    EXPECT_TRUE(codePage.IsDoubleByte());
    // In a page with a UNICODE block, a character without a mapping gives 0, and one beyond the
    // basic plane gives 3F instead.
    const std::pair<char32_t, std::uint16_t> toHost[] = {
        {U'A', 0xC1}, {U'B', 0xC2}, {U'C', 0}, {U'D', 0}, {U'E', 0xC5}, {U'F', 0},
        {U'G', 0xC7}, {U'a', 0x81}, {U'\u20AC', 0xE0}, {U'Z', 0}, {U'\U0001F600', 0x3F},
    };
    for (const auto& [character, host] : toHost)
        EXPECT_EQ(codePage.ToHost(character), host) << std::hex << int(character);
    // C2, C4 and C7 turn into '?' because their entries do not map from the host. Host code 00
    // gives the null character.
    const std::pair<std::uint16_t, char16_t> fromHost[] = {
        {0xC1, u'A'}, {0xC2, u'?'}, {0xC3, u'C'}, {0xC4, u'?'}, {0xC5, u'E'},
        {0xC7, u'?'}, {0x81, u'a'}, {0xE0, u'\u20AC'}, {0x00, u'\0'},
    };
    for (const auto& [host, character] : fromHost)
        EXPECT_EQ(codePage.FromHost(host), character) << std::hex << host;
}

TEST_F(CTermoraCodePageTest, CopyFromTakesEverythingButTheAlternate)
{
    CTermoraCodePage source(true);
    // There is no CodePage line, so the host code page has to follow the CPGID, 290, and the copy
    // must show the same.
    load(source, "Name Japanese\nWindowsCP 932\nCGCSGID 1172 290\nAlternate other.cpg\n"
                 "Begin DBCS\nC1 41\n4541 889F\n");
    CTermoraCodePage copy(true);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetFilePath(), source.GetFilePath());
    EXPECT_EQ(copy.GetDescription(), u"Japanese"_s);
    EXPECT_EQ(copy.GetCpgid(), 290);
    EXPECT_EQ(copy.GetHostCodePage(), 290);
    EXPECT_EQ(copy.GetWindowsCodePage(), 932u);
    EXPECT_TRUE(copy.IsDoubleByte());
    EXPECT_TRUE(copy.GetAlternatePath().isEmpty());
    EXPECT_EQ(copy.FromHost(0x4541), u'\u4E9C');
    EXPECT_EQ(copy.ToHost(U'\u4E9C'), 0x4541);
    // The tables are duplicated, not shared, so changing or destroying one object leaves the other
    // intact.
    EXPECT_NE(copy.GetHostToWindowsTable(), source.GetHostToWindowsTable());

    // Copying a code page without such tables drops the ones held before.
    CTermoraCodePage unicode(true);
    load(unicode, "Begin UNICODE\nU+0041 000000C1\n");
    // The source is a temporary that ends with this statement, so the later checks read only what
    // the target holds itself. Its lack of double-byte capability is copied too.
    unicode.CopyFrom(CTermoraCodePage(false));
    EXPECT_FALSE(unicode.IsDoubleByte());
    EXPECT_EQ(unicode.GetUnicodeToHostTable(), nullptr);
    EXPECT_EQ(unicode.GetHostToUnicodeTable(), nullptr);
    EXPECT_FALSE(unicode.IsDbcsCapable());
    EXPECT_EQ(unicode.ToHost(U'['), 0xAD);
    EXPECT_EQ(unicode.FromHost(0xC1), u'A');
}

} // namespace

// The code page files that come with the programs: every one loads with its description, and a
// known text in its language goes to the host codes iconv gives and back unchanged.
TEST(ShippedCodePagesTest, EachFileConvertsAKnownTextBothWays)
{
    // This test uses no fixture, so it installs the strings itself.
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    const QString folder = QStringLiteral(ORVANE_BUILT_CODE_PAGES);
    // Folders() lists cleaned paths, so the path from the build has to be cleaned as well before
    // the two can be compared.
    EXPECT_TRUE(ShippedCodePages::Folders().contains(QDir::cleanPath(folder)));
    const QStringList files = QDir(folder).entryList({u"*.cpg"_s}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 21);
    for (const QString& file : files) {
        testsupport::ScriptedMessageBoxes boxes;
        CTermoraCodePage codePage(false);
        // EXPECT rather than ASSERT, so one bad file does not hide the state of the others.
        EXPECT_TRUE(codePage.LoadFile(folder + u'/' + file)) << file.toStdString();
        EXPECT_FALSE(codePage.GetDescription().isEmpty()) << file.toStdString();
        EXPECT_TRUE(boxes.requests().empty()) << file.toStdString();
    }

    const struct
    {
        const char* file;
        const char* iconvName;
        // Some literals are split, as in "\x9F" "e", because a hexadecimal escape takes in every
        // hex digit that follows and would swallow the e.
        const char* text; // UTF-8
    } cases[] = {
        {"cp0037.cpg", "IBM037", "Hello [world] {x} $5 | \xC2\xA2 \xC2\xAC"},
        {"cp0273.cpg", "IBM273", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln: \xC3\x84\xC3\x96\xC3\x9C \xC2\xA7 [a] {b}"},
        {"cp1141.cpg", "IBM1141", "Preis: 10 \xE2\x82\xAC f\xC3\xBCr die Stra\xC3\x9F" "e"},
        {"cp0277.cpg", "IBM277", "Bl\xC3\xA5" "b\xC3\xA6rsyltet\xC3\xB8y \xC3\x86\xC3\x98\xC3\x85 #@$"},
        {"cp0278.cpg", "IBM278", "H\xC3\xA4lsningar fr\xC3\xA5n G\xC3\xB6teborg \xC3\x89"},
        {"cp0280.cpg", "IBM280", "Citt\xC3\xA0 perch\xC3\xA9 \xC3\xA8 cos\xC3\xAC"},
        {"cp0284.cpg", "IBM284", "\xC2\xBF" "Ma\xC3\xB1" "ana? \xC2\xA1S\xC3\xAD! \xC3\x91"},
        {"cp0285.cpg", "IBM285", "\xC2\xA3" "5 for tea [x]"},
        {"cp0297.cpg", "IBM297", "O\xC3\xB9 \xC3\xAA" "tes-vous? \xC3\xA0 \xC3\xA7 \xC3\xA9 \xC3\xA8"},
        {"cp0500.cpg", "IBM500", "[International] {text} !|^"},
        {"cp0871.cpg", "IBM871", "\xC3\x9E\xC3\xB3rur \xC3\x90 \xC3\xB0 \xC3\xA6"},
        {"cp1047.cpg", "IBM1047", "[a] ^ ~ \xC2\xAC {b}"},
        {"cp1148.cpg", "IBM1148", "10 \xE2\x82\xAC [x]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::ScriptedMessageBoxes boxes;
        CTermoraCodePage codePage(false);
        ASSERT_TRUE(codePage.LoadFile(folder + u'/' + QString::fromLatin1(c.file)));
        const QString text = QString::fromUtf8(c.text);
        // The host codes as the C library converts the text.
        QByteArray input(c.text);
        // The UTF-8 length is an upper bound: the euro sign takes three bytes there but one in
        // EBCDIC. The rest is cut off below.
        QByteArray expected(input.size(), Qt::Uninitialized);
        iconv_t cd = iconv_open(c.iconvName, "UTF-8");
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        char* in = input.data();
        char* out = expected.data();
        std::size_t inLeft = std::size_t(input.size());
        std::size_t outLeft = std::size_t(expected.size());
        // Zero again demands an exact conversion, so the text must not contain a character the
        // host code page lacks.
        ASSERT_EQ(iconv(cd, &in, &inLeft, &out, &outLeft), 0u);
        iconv_close(cd);
        // outLeft now holds the unused part of the buffer.
        expected.truncate(expected.size() - qsizetype(outLeft));
        // The loop compares by index, so there has to be one host byte for each UTF-16 unit of the
        // text.
        ASSERT_EQ(expected.size(), text.size());
        QString back;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const std::uint16_t host = codePage.ToHost(text[i].unicode());
            EXPECT_EQ(host, static_cast<unsigned char>(expected[i])) << i;
            // Converts the host code just computed rather than iconv's, so the final comparison
            // tests the object's two directions against each other.
            back.append(QChar(codePage.FromHost(host)));
        }
        EXPECT_EQ(back, text);
    }
}
