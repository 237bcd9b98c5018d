/*
 * Checks the colour table of CTermoraColorScheme and its text file: built-in colours, changes and
 * resets, names, reading and writing. A scheme's type decides how many colour words it has;
 * attribute n keeps its foreground in word 2n and its background in word 2n + 1, and the file
 * stores the pair as Color_n with six numbers. The modified flag links the parts: changes set it,
 * a successful read or write clears it, and WriteFile skips a scheme that does not have it. The
 * tests therefore set or clear the flag before the step they examine. Files live in the sandbox
 * folder of the fixture.
 */
#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/tests/QStringPrinting.h"
#include "termora/model/ColorStrings.h"

#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "platform/StringTable.h"
#include "testsupport/ConfigSandbox.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <array>
#include <ostream>
#include <vector>

namespace {

using namespace platform;

// Packs a colour with red in the lowest byte, as a Windows COLORREF: rgb(255, 0, 0) is 0x0000FF
// and rgb(0, 0, 255) is 0xFF0000. Components must stay within 0 to 255, as a larger one would
// spill into its neighbour.
constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | (green << 8) | (blue << 16);
}

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kGreen = rgb(0, 255, 0);

// The file the built-in 5250 scheme writes, line ends aside.
const char* const k5250SchemeGolden = R"([Color Scheme]
Name=5250 Default
Type=5250
Color_0=0,255,0,0,0,0
Color_1=0,255,0,0,0,0
Color_2=0,0,0,0,0,0
Color_3=255,0,0,0,0,0
Color_4=0,255,0,0,0,0
Color_5=0,0,255,0,0,0
Color_6=255,0,255,0,0,0
Color_7=255,255,0,0,0,0
Color_8=0,255,255,0,0,0
Color_9=255,255,255,0,0,0
Color_10=192,192,192,0,0,0
Color_11=255,255,255,0,0,0
)";

class CTermoraColorSchemeTest : public ::testing::Test
{
protected:
    // Runs once before the first test of this suite; the attribute names are looked up in this
    // table.
    static void SetUpTestSuite() { StringTable::install(kColorStrings, kColorStringCount); }

    QString folder() const { return sandbox.root(); }
    QString path(const QString& fileName) const { return sandbox.root() + u'/' + fileName; }

    // A file that cannot be opened gives an empty array, the same as an empty file, so tests that
    // care about existence ask QFile::exists.
    QByteArray readBytes(const QString& fileName) const
    {
        QFile file(path(fileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole content. The file is closed when the function returns, so the bytes are
    // on hand for the scheme that reads it next.
    void writeBytes(const QString& fileName, const QByteArray& bytes) const
    {
        QFile file(path(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    void writeText(const QString& fileName, const QString& text) const
    {
        writeBytes(fileName, text.toUtf8());
    }
    // The text as a program on Windows writes it: UTF-16LE with a byte-order
    // mark, CRLF.
    void writeWindowsFile(const QString& fileName, QString text) const
    {
        // Expects bare line feeds in the text; an existing CRLF would become CR CR LF.
        text.replace(u"\n"_qs, u"\r\n"_qs);
        QByteArray bytes("\xff\xfe", 2);
        // utf16() has the byte order of the machine, which agrees with the mark above on
        // little-endian hosts. The size counts code units, hence the factor 2.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeBytes(fileName, bytes);
    }

    ConfigSandbox sandbox;
    AppBase app;
};

// The type fixes the size: 30 words for 16 to 18, 24 for 32 and 34, and 42 for 259 and 260. Word
// 18 of a VT scheme, for example, is the foreground of attribute 9.
TEST_F(CTermoraColorSchemeTest, BuiltInSchemesHoldTheTableColours)
{
    struct Case
    {
        std::uint32_t type;
        const char* name;
        int count;
        int word;
        std::uint32_t color;
    };
    const Case cases[] = {
        {16, "3270 Default", 30, 0, kGreen},
        {16, "3270 Default", 30, 7, kBlack},
        {16, "3270 Default", 30, 6, rgb(255, 0, 0)},
        {17, "3270 Default", 30, 8, rgb(0, 0, 255)},
        {18, "3270 Default", 30, 12, rgb(192, 192, 192)},
        {16, "3270 Default", 30, 20, rgb(255, 0, 255)},
        {16, "3270 Default", 30, 28, rgb(255, 255, 255)},
        {32, "5250 Default", 24, 4, rgb(0, 0, 0)},
        {32, "5250 Default", 24, 16, rgb(0, 255, 255)},
        {34, "5250 Default", 24, 20, rgb(192, 192, 192)},
        {32, "5250 Default", 24, 22, rgb(255, 255, 255)},
        {259, "VT100 Default", 42, 18, rgb(128, 128, 128)},
        {259, "VT100 Default", 42, 22, rgb(255, 255, 0)},
        {260, "VT100 Default", 42, 24, rgb(128, 0, 0)},
        {259, "VT100 Default", 42, 36, rgb(192, 192, 192)},
        {259, "VT100 Default", 42, 38, rgb(128, 128, 128)},
        {259, "VT100 Default", 42, 40, kBlack},
        {259, "VT100 Default", 42, 41, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " word " << c.word);
        const CTermoraColorScheme scheme(QString::fromLatin1(c.name), c.type);
        // Filling in the built-in colours must not count as a change, or unchanged default schemes
        // would be written to disk.
        EXPECT_FALSE(scheme.IsModified());
        EXPECT_TRUE(scheme.IsDefault());
        EXPECT_EQ(scheme.GetDefaultName(), QString::fromLatin1(c.name));
        EXPECT_EQ(scheme.GetColorCount(), c.count);
        EXPECT_EQ(scheme.GetColor(c.word), c.color);
        // One name per attribute, so half as many as colour words: 15, 12 and 21.
        EXPECT_EQ(static_cast<int>(CTermoraColorScheme::GetAttributeTextIds(c.type).size()),
                  c.count / 2);
    }
    // Every background but the VT "Reverse Video" one is black.
    for (const std::uint32_t type : {16u, 32u, 259u}) {
        // The name "x" shows that the colours follow from the type alone.
        const CTermoraColorScheme scheme(u"x"_qs, type);
        // Visits the odd words, which are the backgrounds. For VT the limit drops to 40, so word
        // 39 is the last one checked and the green word 41 is left out.
        for (int word = 1; word < scheme.GetColorCount() - (type == 259 ? 2 : 0); word += 2)
            EXPECT_EQ(scheme.GetColor(word), kBlack) << type << " word " << word;
    }
}

TEST_F(CTermoraColorSchemeTest, AttributeNamesLoadByNumber)
{
    struct Case
    {
        std::uint32_t type;
        std::size_t index;
        const char* text;
    };
    const Case cases[] = {
        {16, 0, "Uniform Foreground/Background"},
        {16, 6, "Attribute Character"},
        {17, 14, "3279 White"},
        {32, 11, "Column Separator"},
        {34, 2, "Black"},
        {259, 11, "Bold Default"},
        {260, 20, "Reverse Video"},
    };
    for (const Case& c : cases) {
        const auto ids = CTermoraColorScheme::GetAttributeTextIds(c.type);
        // Guards the index in the next line.
        ASSERT_LT(c.index, ids.size());
        EXPECT_EQ(LoadResourceString(ids[c.index]), QString::fromLatin1(c.text));
    }
    // 33 has no names although 32 and 34 do, so the accepted types are separate values and not one
    // range.
    for (const std::uint32_t type : {0u, 258u, 33u})
        EXPECT_TRUE(CTermoraColorScheme::GetAttributeTextIds(type).empty()) << type;
    // Every id of the three lists has its text.
    for (const std::uint32_t type : {16u, 32u, 259u})
        for (const std::uint16_t id : CTermoraColorScheme::GetAttributeTextIds(type))
            EXPECT_TRUE(StringTable::lookup(id).has_value()) << id;
}

TEST_F(CTermoraColorSchemeTest, TypesOutsideTheGroupsGetNoColours)
{
    // The values lie just outside the known ones: 19 follows 18, 258 precedes 259 and 261 follows
    // 260.
    for (const std::uint32_t type : {0u, 19u, 258u, 261u}) {
        CTermoraColorScheme scheme(u"Odd"_qs, type);
        EXPECT_EQ(scheme.GetColorCount(), 0) << type;
        EXPECT_TRUE(scheme.GetDefaultName().isEmpty());
        EXPECT_FALSE(scheme.IsDefault());
        EXPECT_EQ(scheme.GetColor(0), 0u);
        // With no colour words the three calls have nothing to act on; they must neither crash nor
        // make the table grow.
        scheme.SetColor(0, 5);
        scheme.ResetColor(0);
        scheme.SetColorForAll(5, 0);
        EXPECT_EQ(scheme.GetColorCount(), 0);
    }
    const CTermoraColorScheme empty;
    EXPECT_EQ(empty.GetColorCount(), 0);
    EXPECT_FALSE(empty.IsModified());
    EXPECT_FALSE(empty.IsDefault());
}

TEST_F(CTermoraColorSchemeTest, ChangingColoursMarksChangedAndStaysInRange)
{
    CTermoraColorScheme scheme(u"Mine"_qs, 32);
    // Only the low 24 bits are kept: 0xFF123456 is stored as 0x00123456.
    scheme.SetColor(3, 0xFF123456);
    EXPECT_TRUE(scheme.IsModified());
    EXPECT_EQ(scheme.GetColor(3), 0x00123456u);

    // Cleared so that the next check sees only the two calls with an index out of range.
    scheme.SetModified(false);
    // Valid words of this type are 0 to 23, so 24 and -1 test both edges. Reading there gives 0.
    scheme.SetColor(24, 1);
    scheme.SetColor(-1, 1);
    EXPECT_FALSE(scheme.IsModified());
    EXPECT_EQ(scheme.GetColor(24), 0u);
    EXPECT_EQ(scheme.GetColor(-1), 0u);

    // The second argument chooses the half of each pair: 1 sets the odd words (backgrounds), 0 the
    // even ones (foregrounds).
    scheme.SetColorForAll(rgb(1, 2, 3), 1);
    for (int word = 0; word < 24; ++word)
        EXPECT_EQ(scheme.GetColor(word) == rgb(1, 2, 3), word % 2 == 1) << word;
    scheme.SetColorForAll(rgb(4, 5, 6), 0);
    for (int word = 0; word < 24; ++word)
        EXPECT_EQ(scheme.GetColor(word), word % 2 ? rgb(1, 2, 3) : rgb(4, 5, 6)) << word;

    // Copies out and in stop at the shorter of the two.
    std::vector<std::uint32_t> out(30, 77);
    scheme.GetColors(out);
    EXPECT_EQ(out[23], rgb(1, 2, 3));
    EXPECT_EQ(out[24], 77u);
    scheme.SetModified(false);
    // Three values change words 0 to 2, and the third also loses its top byte. Word 3 keeps the
    // colour set before.
    const std::array<std::uint32_t, 3> in = {7, 8, 0xAB000009};
    scheme.SetColors(in);
    EXPECT_TRUE(scheme.IsModified());
    EXPECT_EQ(scheme.GetColor(2), 9u);
    EXPECT_EQ(scheme.GetColor(3), rgb(1, 2, 3));
}

TEST_F(CTermoraColorSchemeTest, ResetColorRestoresBuiltInColours)
{
    CTermoraColorScheme scheme(u"Mine"_qs, 259);
    // Gives each word its own colour, none of them built in, and clears the flag, so that
    // afterwards both the colours and the flag speak for ResetColor alone.
    const auto scramble = [&] {
        for (int word = 0; word < 42; ++word)
            scheme.SetColor(word, rgb(9, 9, static_cast<std::uint32_t>(word)));
        scheme.SetModified(false);
    };
    const CTermoraColorScheme builtIn(u"VT100 Default"_qs, 259);

    scramble();
    // -1 stands for the whole table and brings back the built-in colours.
    scheme.ResetColor(-1);
    EXPECT_TRUE(scheme.IsModified());
    for (int word = 0; word < 42; ++word)
        EXPECT_EQ(scheme.GetColor(word), builtIn.GetColor(word)) << word;

    // The uniform attribute: all foregrounds green, all backgrounds black,
    // reverse video too.
    scramble();
    // Attribute 0 acts on the whole table too, but with its own pair: word 41 becomes black here,
    // while the built-in colour is green.
    scheme.ResetColor(0);
    EXPECT_TRUE(scheme.IsModified());
    for (int word = 0; word < 42; ++word)
        EXPECT_EQ(scheme.GetColor(word), word % 2 ? kBlack : kGreen) << word;

    scramble();
    // Any other valid attribute touches just its pair: 20 resets words 40 and 41, and word 39
    // keeps its scrambled colour.
    scheme.ResetColor(20);
    EXPECT_EQ(scheme.GetColor(40), kBlack);
    EXPECT_EQ(scheme.GetColor(41), kGreen);
    EXPECT_EQ(scheme.GetColor(39), rgb(9, 9, 39));

    scramble();
    // 21 is one past the last attribute and -2 lies below the special value -1; both are ignored
    // and leave the flag alone.
    for (const int attribute : {21, -2})
        scheme.ResetColor(attribute);
    EXPECT_FALSE(scheme.IsModified());
    EXPECT_EQ(scheme.GetColor(0), rgb(9, 9, 0));
}

TEST_F(CTermoraColorSchemeTest, NamesFileNamesAndCopies)
{
    // A scheme is a default one only if the name matches exactly, case included, and belongs to
    // the scheme's own type.
    EXPECT_TRUE(CTermoraColorScheme(u"3270 Default"_qs, 16).IsDefault());
    EXPECT_FALSE(CTermoraColorScheme(u"3270 default"_qs, 16).IsDefault());
    EXPECT_FALSE(CTermoraColorScheme(u"3270 Default"_qs, 32).IsDefault());

    CTermoraColorScheme scheme(u"Night"_qs, 16);
    EXPECT_EQ(scheme.GetFileName(), u"Night.tcs"_qs);
    scheme.Rename(u"a/b:c*"_qs);
    EXPECT_TRUE(scheme.IsModified());
    EXPECT_EQ(scheme.GetName(), u"a/b:c*"_qs);
    // Slash, colon and asterisk each become a blank in the file name, even the last one before the
    // extension. The name itself keeps them.
    EXPECT_EQ(scheme.GetFileName(), u"a b c .tcs"_qs);
    // Line breaks become blanks, so the name fits on its line of the file.
    scheme.Rename(u"two\r\nlines"_qs);
    // The CR LF pair gives one blank, not two.
    EXPECT_EQ(scheme.GetName(), u"two lines"_qs);
    EXPECT_EQ(CTermoraColorScheme(u"x\ny"_qs, 16).GetName(), u"x y"_qs);
    // So do the other controls, and the name keeps no blanks at its ends: the file would not.
    EXPECT_EQ(CTermoraColorScheme(QChar(0) + u"Night\u001b1\t"_qs, 16).GetName(), u"Night 1"_qs);

    // A copy of a changed scheme is changed, and it is a copy.
    CTermoraColorScheme copy(scheme);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_EQ(copy.GetName(), scheme.GetName());
    EXPECT_EQ(copy.GetFileName(), scheme.GetFileName());
    // Changing the copy must not reach the original, which still has its built-in green.
    copy.SetColor(0, rgb(1, 1, 1));
    EXPECT_EQ(scheme.GetColor(0), kGreen);

    CTermoraColorScheme assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetColorCount(), 30);
    EXPECT_EQ(assigned.GetColor(0), rgb(1, 1, 1));
    // Assignment brings the type along, so the default name and the later reset work on the target
    // as on the source.
    EXPECT_EQ(assigned.GetDefaultName(), u"3270 Default"_qs);
    assigned.ResetColor(-1);
    EXPECT_EQ(assigned.GetColor(0), kGreen);

    const CTermoraColorScheme clean(u"Clean"_qs, 32);
    // Copying by itself is no change: the flag is taken over from the source, set or not.
    EXPECT_FALSE(CTermoraColorScheme(clean).IsModified());
}

// A NUL inside the name reads (it does not end the line) but is refused in a value written.
TEST_F(CTermoraColorSchemeTest, NulInTheNameBecomesABlank)
{
    // The length is given because the NUL would otherwise end the text: 15 bytes for the section
    // line, 9 for the name line and 11 for the type line make 35.
    writeBytes(u"Nul.tcs"_qs, QByteArray("[Color Scheme]\nName=A\0B\nType=VT100\n", 35));
    CTermoraColorScheme scheme;
    ASSERT_TRUE(scheme.ReadFile(folder(), u"Nul.tcs"_qs));
    EXPECT_EQ(scheme.GetName(), u"A B"_qs);
    // Reading left the scheme unmodified, and WriteFile would then write nothing.
    scheme.SetModified(true);
    ASSERT_TRUE(scheme.WriteFile(folder(), u"Nul.tcs"_qs));
    CTermoraColorScheme back;
    ASSERT_TRUE(back.ReadFile(folder(), u"Nul.tcs"_qs));
    EXPECT_EQ(back.GetName(), u"A B"_qs);
}

TEST_F(CTermoraColorSchemeTest, ColourValuesReadFromTheFile)
{
    struct Case
    {
        const char* value;
        int attribute;
        std::uint32_t foreground;
        std::uint32_t background;
    };
    // VT attribute 3 is red on black, attribute 20 black on green.
    const Case cases[] = {
        {"255,0,0,0,0,0", 20, rgb(255, 0, 0), kBlack},
        {"1,2,3,4,5,6", 3, rgb(1, 2, 3), rgb(4, 5, 6)},
        {"1,2,3", 20, rgb(1, 2, 3), kBlack},         // missing fields are 0
        {"1,,3,,5", 20, rgb(1, 0, 3), rgb(0, 5, 0)}, // so are empty ones
        {" 7 , 8 ,9,10,11,12,13", 3, rgb(7, 8, 9), rgb(10, 11, 12)},
        {"", 20, kBlack, kGreen},               // empty: built-in colours
        {"300,2,3", 3, rgb(255, 2, 3), kBlack}, // out of range: built-in component
        {"1,2,3,4,256,6", 20, rgb(1, 2, 3), rgb(4, 255, 6)},
        {"-1,x,0x10,1e2,5,99999999999", 3, rgb(255, 0, 0), rgb(0, 5, 0)},
    };
    // For example "300,2,3" on attribute 3: 300 is out of range, so red falls back to the built-in
    // 255, green and blue are taken as 2 and 3, and the three missing background fields are 0. For
    // "1,2,3,4,256,6" on attribute 20 the fallback is the 255 of the green background. A seventh
    // number is ignored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeText(u"Values.tcs"_qs,
                  u"[Color Scheme]\nName=Values\nType=VT100\nColor_%1=%2\n"_qs.arg(c.attribute)
                      .arg(QString::fromLatin1(c.value)));
        CTermoraColorScheme scheme;
        ASSERT_TRUE(scheme.ReadFile(folder(), u"Values.tcs"_qs));
        // Values that had to be replaced do not mark the scheme as changed.
        EXPECT_FALSE(scheme.IsModified());
        EXPECT_EQ(scheme.GetColor(2 * c.attribute), c.foreground);
        EXPECT_EQ(scheme.GetColor(2 * c.attribute + 1), c.background);
        // Other attributes keep their built-in colours.
        EXPECT_EQ(scheme.GetColor(c.attribute == 3 ? 40 : 6),
                  c.attribute == 3 ? kBlack : rgb(255, 0, 0));
    }
}

TEST_F(CTermoraColorSchemeTest, FilesWithoutNameOrKnownTypeAreRefused)
{
    struct Case
    {
        const char* text;
        bool read;
        std::uint32_t type;
    };
    const Case cases[] = {
        {"[Color Scheme]\nName=A\nType=VT100\n", true, 259},
        {"[Color Scheme]\nName=A\nType=5250\n", true, 32},
        {"[Color Scheme]\nName=A\nType=vt100\n", false, 0},
        {"[Color Scheme]\nName=A\nType=3279\n", false, 0},
        {"[Color Scheme]\nName=A\n", false, 0},
        {"[Color Scheme]\nName=\nType=3270\n", false, 0},
        {"[Color Scheme]\nType=3270\n", false, 0},
        {"[Other]\nName=A\nType=3270\n", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(u"Case.tcs"_qs, QString::fromLatin1(c.text));
        // Starts with a known name, type and changed colour, so that a refused read can be shown
        // to leave the object as it was.
        CTermoraColorScheme scheme(u"Before"_qs, 16);
        scheme.SetColor(0, 1);
        EXPECT_EQ(scheme.ReadFile(folder(), u"Case.tcs"_qs), c.read);
        if (c.read) {
            EXPECT_EQ(scheme.GetType(), c.type);
            EXPECT_EQ(scheme.GetName(), u"A"_qs);
            EXPECT_FALSE(scheme.IsModified());
            // The file name is the one that was read, not one made from the name "A".
            EXPECT_EQ(scheme.GetFileName(), u"Case.tcs"_qs);
        } else {
            // The refusal must come before anything is taken over: type, name, colour and flag are
            // still the earlier ones.
            EXPECT_EQ(scheme.GetType(), 16u);
            EXPECT_EQ(scheme.GetName(), u"Before"_qs);
            EXPECT_EQ(scheme.GetColor(0), 1u);
            EXPECT_TRUE(scheme.IsModified());
        }
    }
    CTermoraColorScheme missing;
    EXPECT_FALSE(missing.ReadFile(folder(), u"No such file.tcs"_qs));
}

TEST_F(CTermoraColorSchemeTest, A3270FileWithoutColoursReadsAsTheBuiltInColours)
{
    writeText(u"Plain.tcs"_qs, u"[Color Scheme]\nName=Plain\nType=3270\n"_qs);
    CTermoraColorScheme scheme;
    ASSERT_TRUE(scheme.ReadFile(folder(), u"Plain.tcs"_qs));
    const CTermoraColorScheme builtIn(u"3270 Default"_qs, 16);
    ASSERT_EQ(scheme.GetColorCount(), 30);
    for (int word = 0; word < 30; ++word)
        EXPECT_EQ(scheme.GetColor(word), builtIn.GetColor(word)) << word;
    EXPECT_EQ(scheme.GetDefaultName(), u"3270 Default"_qs);
    // Same colours and type as the built-in scheme, but IsDefault goes by the name, which is
    // "Plain".
    EXPECT_FALSE(scheme.IsDefault());
}

TEST_F(CTermoraColorSchemeTest, BuiltInSchemeWritesItsFileAndReadsItBack)
{
    CTermoraColorScheme scheme(u"5250 Default"_qs, 32);
    // Not changed: nothing is written.
    EXPECT_TRUE(scheme.WriteFile(folder(), scheme.GetFileName()));
    EXPECT_FALSE(QFile::exists(path(u"5250 Default.tcs"_qs)));

    // Sets the flag without changing a colour, which is enough to make WriteFile write.
    scheme.SetModified(true);
    ASSERT_TRUE(scheme.WriteFile(folder(), scheme.GetFileName()));
    EXPECT_FALSE(scheme.IsModified());
    // The carriage returns are removed because the expected text has bare line feeds. Words 20 and
    // 21, silver on black, appear there as Color_10=192,192,192,0,0,0.
    EXPECT_EQ(QString::fromUtf8(readBytes(u"5250 Default.tcs"_qs)).remove(u'\r'),
              QString::fromLatin1(k5250SchemeGolden));

    CTermoraColorScheme read;
    ASSERT_TRUE(read.ReadFile(folder(), u"5250 Default.tcs"_qs));
    EXPECT_TRUE(read.IsDefault());
    EXPECT_EQ(read.GetType(), 32u);
    for (int word = 0; word < 24; ++word)
        EXPECT_EQ(read.GetColor(word), scheme.GetColor(word)) << word;
}

// The section is built anew from the scheme, so unknown keys in it disappear, while text before it
// and other sections stay.
TEST_F(CTermoraColorSchemeTest, WritingReplacesTheWholeSection)
{
    writeText(u"Old.tcs"_qs, u"; kept\n[Color Scheme]\nName=Old\nType=3270\nColor_99=1,2,3\n"
                             u"Stale=1\n[Other]\nKey=kept\n"_qs);
    CTermoraColorScheme scheme;
    ASSERT_TRUE(scheme.ReadFile(folder(), u"Old.tcs"_qs));
    // Word 29 is the background of attribute 14 (2 * 14 + 1), so Color_14 shows the built-in white
    // followed by 10,20,30. The call also sets the flag that the write needs.
    scheme.SetColor(29, rgb(10, 20, 30));
    ASSERT_TRUE(scheme.WriteFile(folder(), u"Old.tcs"_qs));
    const QString text = QString::fromUtf8(readBytes(u"Old.tcs"_qs));
    EXPECT_FALSE(text.contains(u"Stale"_qs));
    EXPECT_FALSE(text.contains(u"Color_99"_qs));
    EXPECT_TRUE(text.contains(u"Color_14=255,255,255,10,20,30"_qs));
    EXPECT_TRUE(text.contains(u"Key=kept"_qs));
    EXPECT_TRUE(text.contains(u"; kept"_qs));
    // The new section took the place of the old one instead of being added beside it.
    EXPECT_EQ(text.count(u"[Color Scheme]"_qs), 1);
}

TEST_F(CTermoraColorSchemeTest, FailedWriteKeepsTheSchemeChanged)
{
    writeText(u"Locked.tcs"_qs, u"[Color Scheme]\nName=Locked\nType=5250\n"_qs);
    // Makes opening the file for writing fail. On Unix the superuser is not bound by this
    // permission, so the check presumes an ordinary account.
    ASSERT_TRUE(QFile::setPermissions(path(u"Locked.tcs"_qs), QFile::ReadOwner));
    CTermoraColorScheme scheme(u"Locked"_qs, 32);
    scheme.SetColor(0, rgb(1, 2, 3));
    EXPECT_FALSE(scheme.WriteFile(folder(), u"Locked.tcs"_qs));
    // The flag has to survive a failed write, since a later save would otherwise skip the scheme
    // and lose the change.
    EXPECT_TRUE(scheme.IsModified());
    // The failed attempt must not have emptied or shortened the existing file.
    EXPECT_EQ(readBytes(u"Locked.tcs"_qs), QByteArray("[Color Scheme]\nName=Locked\nType=5250\n"));

    // A folder that does not exist cannot take the file either.
    EXPECT_FALSE(scheme.WriteFile(folder() + u"/missing"_qs, u"Locked.tcs"_qs));
    EXPECT_TRUE(scheme.IsModified());

    ASSERT_TRUE(
        QFile::setPermissions(path(u"Locked.tcs"_qs), QFile::ReadOwner | QFile::WriteOwner));
    // No new change is made before this call: it writes only because the flag was still set.
    EXPECT_TRUE(scheme.WriteFile(folder(), u"Locked.tcs"_qs));
    EXPECT_FALSE(scheme.IsModified());
    EXPECT_TRUE(readBytes(u"Locked.tcs"_qs).contains("Color_0=1,2,3,0,0,0"));
}

TEST_F(CTermoraColorSchemeTest, WindowsFileReadsAndWritesBack)
{
    // Brings together a UTF-16 file, an umlaut in the file name and in the scheme name, and a
    // quoted value whose quotes do not become part of the name.
    writeWindowsFile(u"Grün.tcs"_qs, u"[Color Scheme]\n"
                                     u"Name=\"Grün auf Schwarz\"\n"
                                     u"Type=VT100\n"
                                     u"Color_0=0,200,0,0,0,0\n"
                                     u"Color_20=0,0,0,0,200,0\n"_qs);
    CTermoraColorScheme scheme;
    ASSERT_TRUE(scheme.ReadFile(folder(), u"Grün.tcs"_qs));
    EXPECT_EQ(scheme.GetName(), u"Grün auf Schwarz"_qs);
    EXPECT_EQ(scheme.GetType(), 259u);
    EXPECT_EQ(scheme.GetColor(0), rgb(0, 200, 0));
    EXPECT_EQ(scheme.GetColor(41), rgb(0, 200, 0));
    // Attribute 11 has no line in the file and keeps its built-in yellow.
    EXPECT_EQ(scheme.GetColor(22), rgb(255, 255, 0));

    // Renamed across a line break, the scheme still writes its file and reads
    // back the same.
    scheme.Rename(u"Grün\nneu"_qs);
    scheme.SetColor(2, rgb(1, 2, 3));
    ASSERT_TRUE(scheme.WriteFile(folder(), u"Grün.tcs"_qs));
    const QByteArray bytes = readBytes(u"Grün.tcs"_qs);
    // The section line stands at the very start in single-byte characters, so the file is
    // rewritten as UTF-8 without a byte-order mark, whatever encoding was read.
    EXPECT_TRUE(bytes.startsWith("[Color Scheme]\r\nName=Grün neu\r\nType=VT100\r\n"));
    // Word 2 is the foreground of attribute 1, and its untouched background follows as zeros.
    EXPECT_TRUE(bytes.contains("Color_1=1,2,3,0,0,0\r\n"));
    // One section line, name, type and 21 colour lines make 24. The equal count of line feeds
    // shows that none stands without its carriage return.
    EXPECT_EQ(bytes.count("\r\n"), 24);
    EXPECT_EQ(bytes.count('\n'), 24);

    CTermoraColorScheme read;
    ASSERT_TRUE(read.ReadFile(folder(), u"Grün.tcs"_qs));
    EXPECT_EQ(read.GetName(), u"Grün neu"_qs);
    for (int word = 0; word < 42; ++word)
        EXPECT_EQ(read.GetColor(word), scheme.GetColor(word)) << word;
}

} // namespace
