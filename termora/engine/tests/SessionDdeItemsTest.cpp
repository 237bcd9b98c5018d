// The DDE items of a session's topic on a 3270 screen with known fields: requests of the named
// and patterned items, pokes, advise loops, and the refusals for items past the screen and for
// a family without fields.
#include "platform/DdeCodes.h"
#include "termora/engine/dde/DdeItems.h"
#include "testsupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace sessiontest;
namespace dde = platform::dde;

namespace {

// A 24 x 80 screen: "S" at 0, a protected field at 1 ("AB"), an unprotected one at 4 ("CD"),
// "XYZAB" at 80, a protected field at 85 ("Q"), and an unprotected one at 1917 ("WV") that
// runs on round the end of the screen into the "S" at 0.
const QByteArray kScreenRecord = QByteArray::fromHex(
    "f5c3" "114040" "e2" "1d60" "c1c2" "1d40" "c3c4"
    "11c150" "e7e8e9c1c2" "1d60" "d8"
    "115d7d" "1d40" "e6e5");

// A session whose 3270 family is the current one, as after the host agreed record mode.
class DdeRecordSession : public TestSession
{
public:
    using TestSession::TestSession;
    void MakeCurrent(TerminalFamily family)
    {
        m_currentFamily = family;
        InstallPersonality(family);
    }
};

class SessionDdeItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bed.SetFamily(kFamily3278, 24, 80);
        session = bed.MakeSession<DdeRecordSession>();
        session->ApplySettings();
        session->MakeCurrent(kFamily3278);
        session->PretendConnected();
        Show(kScreenRecord);
    }

    void Show(const QByteArray& record)
    {
        session->Personality().HostData(
            *session, int(record.size()), reinterpret_cast<const std::uint8_t*>(record.constData()));
    }

    // The text of a CF_TEXT request; nullopt for no data.
    std::optional<QString> Request(const QString& item)
    {
        const auto data = session->Dde().Request(dde::CF_TEXT, item, QStringLiteral("pane"), 77);
        if (!data)
            return std::nullopt;
        EXPECT_TRUE(data->endsWith('\0'));
        return QString::fromLatin1(data->chopped(1));
    }

    SessionBed bed;
    std::unique_ptr<DdeRecordSession> session;
};

QString blanks(int count)
{
    return QString(count, u' ');
}

} // namespace

TEST_F(SessionDdeItemsTest, NamedAndPatternedItems)
{
    const QString row1 = QStringLiteral("S AB CD") + blanks(73);
    const QString row2 = QStringLiteral("XYZAB Q") + blanks(73);
    const QString field2 = QStringLiteral("CD") + blanks(73) + QStringLiteral("XYZAB");
    const std::optional<QString> none;
    const struct
    {
        const char* item;
        std::optional<QString> expected;
    } cases[] = {
        {"rows", QStringLiteral("24")},
        {"COLUMNS", QStringLiteral("80")},
        {"Cursor", QStringLiteral("1")},
        {"Emulator", QStringLiteral("77")},
        {"Keyboard", QStringLiteral("Clear")},
        {"other", none},
        {"", none},
        {"R1", row1},
        {"r2", row2},
        {"R 2x", row2},
        {"R0", none},
        {"R25", none},
        {"F1", QStringLiteral("AB")},
        {"F2", field2},
        {"F1P", QStringLiteral("AB")},
        {"f1u", field2},
        {"F3P", none},
        {"F0", none},
        {"F5", none},
        // The last field of the screen goes on from the first cell to the first attribute.
        {"F2U", QStringLiteral("WVS")},
        {"F4", QStringLiteral("WVS")},
        {"P81", QStringLiteral("XYZAB")},
        {"P1", QStringLiteral("S")},
        {"P81L7", QStringLiteral("XYZAB Q")},
        {"p81l0", QString()},
        {"P87F", QStringLiteral("Q") + blanks(1916 - 86)},
        {"P6F", field2},
        {"P1920L1", QStringLiteral("V")},
        {"P1921", QString()},
        {"P0", none},
        {"P", none},
        {"P81L", none},
        {"P81X", none},
        {"P81FF", none},
        {"P81L5x", none},
        // Cells past the screen do not exist: such ranges are refused.
        {"P1920L2", none},
        {"P1916L9999", none},
        {"P1921F", none},
        {"P99999999999F", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Request(QString::fromLatin1(c.item)), c.expected) << c.item;

    EXPECT_EQ(Request(QStringLiteral("PS")),
              row1 + row2 + blanks(80 * 21 + 78) + QStringLiteral("WV"));
    EXPECT_EQ(Request(QStringLiteral("OIA")), session->Presentation().StatusLine());
    // SBMSG: the frame's pane while shown, else the session's own message.
    session->ShowStatusMessage(QStringLiteral("own"));
    EXPECT_EQ(Request(QStringLiteral("SBMSG")), QStringLiteral("own"));
    session->SetShown(true);
    EXPECT_EQ(Request(QStringLiteral("sbmsg")), QStringLiteral("pane"));
}

TEST_F(SessionDdeItemsTest, FormatsAndUnformattedScreens)
{
    EXPECT_EQ(session->Dde().Request(dde::CF_UNICODETEXT, QStringLiteral("Rows"), {}, 0),
              QByteArray("2\0" "4\0" "\0\0", 6));
    EXPECT_EQ(session->Dde().Request(2, QStringLiteral("Rows"), {}, 0), std::nullopt);

    // No field attribute: F1 is the whole screen, F2 nothing.
    Show(QByteArray::fromHex("f5c3114040c8c9"));
    EXPECT_EQ(Request(QStringLiteral("F1")), QStringLiteral("HI") + blanks(1918));
    EXPECT_EQ(Request(QStringLiteral("F2")), std::nullopt);
    EXPECT_EQ(Request(QStringLiteral("P1")), QStringLiteral("HI") + blanks(1918));
}

TEST_F(SessionDdeItemsTest, PokesTypeMoveTheCursorAndSetTheEscapeCharacter)
{
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Cursor"), QStringLiteral("0")), 0u);
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Cursor"), QStringLiteral("1921")), 0u);
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("cursor"), QStringLiteral("1920")), dde::DDE_FACK);
    EXPECT_EQ(session->CursorAddress(), 1919);
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Cursor"), QStringLiteral("6")), dde::DDE_FACK);
    EXPECT_EQ(Request(QStringLiteral("Cursor")), QStringLiteral("6"));

    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Keystroke"), QStringLiteral("hi")), dde::DDE_FACK);
    EXPECT_EQ(Request(QStringLiteral("P6L2")), QStringLiteral("hi"));

    EXPECT_EQ(session->Dde().Poke(QStringLiteral("EscChar"), QStringLiteral("##")), 0u);
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("EscChar"), QString()), 0u);
    EXPECT_EQ(session->Dde().EscapeChar(), u'@');
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("escchar"), QStringLiteral("#")), dde::DDE_FACK);
    EXPECT_EQ(session->Dde().EscapeChar(), u'#');
    // #E is Enter: the AID goes to the host and the keyboard waits for its answer.
    session->TakeSent();
    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Keystroke"), QStringLiteral("#E")), dde::DDE_FACK);
    EXPECT_TRUE(session->TakeSent().startsWith(char(0x7D)));
    EXPECT_EQ(Request(QStringLiteral("Keyboard")), QStringLiteral("Locked"));

    EXPECT_EQ(session->Dde().Poke(QStringLiteral("Other"), QStringLiteral("1")), 0u);
}

TEST_F(SessionDdeItemsTest, AdviseLoopsStartAndStopByItem)
{
    EXPECT_FALSE(session->Dde().AdviseStart(QStringLiteral("Rows")));
    EXPECT_TRUE(session->Dde().AdviseStart(QStringLiteral("cursor")));
    EXPECT_TRUE(session->Dde().AdvisesCursor());
    EXPECT_FALSE(session->Dde().AdvisesPresentationSpace());
    session->SetShown(true);
    bed.frame.ddeAdvises.clear();
    session->Dde().Poke(QStringLiteral("Cursor"), QStringLiteral("6"));
    ASSERT_FALSE(bed.frame.ddeAdvises.empty());
    EXPECT_EQ(bed.frame.ddeAdvises.back().first, SessionFrame::AdviseCursor);

    EXPECT_TRUE(session->Dde().AdviseStart(QStringLiteral("PS")));
    EXPECT_TRUE(session->Dde().AdviseStop(QStringLiteral("Cursor")));
    EXPECT_TRUE(session->Dde().AdvisesPresentationSpace());
    EXPECT_FALSE(session->Dde().AdvisesCursor());
    bed.frame.ddeAdvises.clear();
    session->Dde().Poke(QStringLiteral("Cursor"), QStringLiteral("9"));
    for (const auto& advise : bed.frame.ddeAdvises)
        EXPECT_NE(advise.first, SessionFrame::AdviseCursor);
}

// The character families have no field attributes: F and P items give no data instead of
// calling the missing test.
TEST(SessionDdeItemsVt, FieldAndRangeItemsGiveNoData)
{
    SessionBed bed;
    auto session = bed.MakeSession();
    session->ApplySettings();
    session->InstallPersonality(kFamilyVt220);
    ASSERT_EQ(session->Personality().IsFieldAttribute, nullptr);
    for (const char* item : {"F1", "F1U", "P1", "P1F", "P1L5"})
        EXPECT_EQ(session->Dde().Request(dde::CF_TEXT, QString::fromLatin1(item), {}, 0),
                  std::nullopt)
            << item;
    EXPECT_EQ(session->Dde().Request(dde::CF_TEXT, QStringLiteral("R1"), {}, 0),
              QByteArray(80, ' ') + '\0');
}
