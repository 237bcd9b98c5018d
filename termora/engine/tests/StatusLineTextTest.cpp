/*
 * Checks how session facts become one 80-column status line. Inputs start from a shared plain
 * state, a test changes what it needs, and `Build` turns the result into a string whose slices are
 * compared at fixed columns. `Indicator` is checked on its own as well, since it yields the lock,
 * scroll-back or family text without the surrounding line.
 */
#include "termora/engine/StatusLineText.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A session's usual facts: 3270 without TN3270E, 24x80, nothing locked.
StatusLineText::Inputs PlainStatusInputs()
{
    StatusLineText::Inputs in;
    in.sessionNumber = 1;
    in.sessionName = QStringLiteral("Host");
    in.cursorRow = 0;
    in.cursorColumn = 0;
    in.columns = 80;
    in.clock = QStringLiteral("09:05");
    in.shortDate = QStringLiteral("14/12/26");
    // The year lets the date be shortened to the 8 columns from 72 on: "14/12/2026" becomes
    // "14/12/26". "15 Dec 2026" would still need 9 characters as "15 Dec 26", so its year goes
    // entirely.
    in.year = QStringLiteral("2026");
    return in;
}

TEST(StatusLineText, EachFactLandsInItsColumns)
{
    struct Case {
        const char* what;
        std::function<void(StatusLineText::Inputs&)> change;
        // Counted from 0, so the last column of the line is 79.
        int column;
        // Blanks count: they prove that the separators and padding around a field are kept.
        const char* expected; // the columns from `column` on
    };
    const Case cases[] = {
        {"plain connection", [](auto&) {}, 0, "TA@"},
        {"secured", [](auto& in) { in.secured = true; }, 0, "S"},
        {"TN3270E on", [](auto& in) { in.tn3270e = true; }, 1, "B"},
        {"SSCP-LU", [](auto& in) { in.sscpLu = true; }, 2, "!"},
        {"message waiting", [](auto& in) { in.messageWaiting = true; }, 3, " MSG "},
        {"scrolled back", [](auto& in) { in.scrolledBack = true; }, 7, " SCROLLBACK  "},
        {"lock text wins over scroll-back",
         [](auto& in) {
             // Both facts are set together, because only then does the case show which one takes
             // the indicator columns.
             in.scrolledBack = true;
             in.lockText = QStringLiteral("X PROG401");
         },
         7, " X PROG401   "},
        {"family text when nothing else",
         [](auto& in) { in.familyText = QStringLiteral("MIXED (SO)"); }, 8, "MIXED (SO) "},
        {"family text gives way to the lock",
         [](auto& in) {
             in.familyText = QStringLiteral("DBCS");
             in.lockText = QStringLiteral("X <0>");
         },
         8, "X <0>      "},
        {"indicator cut to 11", [](auto& in) { in.familyText = QStringLiteral("ABCDEFGHIJKLMN"); },
         8, "ABCDEFGHIJK "},
        {"session number and name", [](auto&) {}, 19, " 1:Host "},
        {"insert mode", [](auto& in) { in.insertMode = true; }, 46, " ^ "},
        {"no insert mode", [](auto&) {}, 46, "   "},
        {"cursor on 80 columns",
         [](auto& in) {
             // The inputs count from 0 and the line from 1, so 4 and 6 are shown as "05,07".
             in.cursorRow = 4;
             in.cursorColumn = 6;
         },
         48, " 05,07  "},
        {"cursor on 132 columns, column 100",
         [](auto& in) {
             in.columns = 132;
             in.cursorColumn = 99;
         },
         48, " 01,100 "},
        {"response time without hours",
         [](auto& in) { in.responseMilliseconds = 3'600'000 + 2 * 60'000 + 5'000 + 7; }, 55,
         " 02:05.007 "},
        {"clock", [](auto&) {}, 65, " 09:05 "},
        {"short date", [](auto&) {}, 71, " 14/12/26"},
        {"LU name instead of the date", [](auto& in) { in.luName = QStringLiteral("LU00042"); },
         72, "LU00042 "},
        {"long date loses the century",
         [](auto& in) { in.shortDate = QStringLiteral("14/12/2026"); }, 72, "14/12/26"},
        {"long date without the year is cut to 8",
         [](auto& in) { in.shortDate = QStringLiteral("14. Dez. 26"); }, 72, "14. Dez."},
        {"a month name's date drops the year rather than cut it",
         [](auto& in) { in.shortDate = QStringLiteral("15 Dec 2026"); }, 72, "15 Dec  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh inputs for each case keep one case's change from reaching the next.
        StatusLineText::Inputs in = PlainStatusInputs();
        c.change(in);
        const QString line = StatusLineText::Build(in);
        // A wrong length ends the whole test here, so later cases do not run.
        ASSERT_EQ(line.size(), 80);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(line.mid(c.column, expected.size()), expected) << line.toStdString();
    }
}

TEST(StatusLineText, ALongSessionNameIsCutTo23CharactersAndAnEllipsis)
{
    StatusLineText::Inputs in = PlainStatusInputs();
    in.sessionName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"); // 30 characters
    const QString line = StatusLineText::Build(in);
    // The cut text is "1:", 21 letters and "...", 26 characters in all, and the 27th column stays
    // blank.
    EXPECT_EQ(line.mid(20, 27), QStringLiteral("1:ABCDEFGHIJKLMNOPQRSTU... "));

    // 26 characters still fit whole.
    in.sessionName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVW"); // "1:" + 23 = 25
    EXPECT_EQ(StatusLineText::Build(in).mid(20, 27), QStringLiteral("1:ABCDEFGHIJKLMNOPQRSTUVW  "));
}

TEST(StatusLineText, IndicatorAloneIsWhatThePaneShows)
{
    StatusLineText::Inputs in = PlainStatusInputs();
    // With no lock, scroll-back or family text the indicator is empty, not a run of blanks.
    EXPECT_TRUE(StatusLineText::Indicator(in).isEmpty());
    in.scrolledBack = true;
    EXPECT_EQ(StatusLineText::Indicator(in), QStringLiteral("SCROLLBACK"));
}

} // namespace
