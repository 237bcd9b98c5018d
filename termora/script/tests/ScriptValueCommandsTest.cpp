// The string, number, date and text extraction commands: a table per command family (line in,
// the stored value and the report out), and their function forms.
#include "termora/script/ScriptDateCommands.h"
#include "termora/script/tests/ScriptCommandBed.h"

#include <gtest/gtest.h>

namespace {

using scripttest::ScriptCommandBed;

// Runs script lines one at a time on a command bed and compares what each stored and reported with
// literal expectations. In the tables a refused line has to leave its target unset and an accepted
// one has to report nothing, so a row checks both sides of the outcome. Each test builds its own
// bed, and the rows of a table share it: variables and the date format set before RunTable serve
// the rows that follow. Commands that change their variable in place are checked by reading that
// variable back from the script.
struct Row
{
    const char* line;
    const char* value;   // expected in $r ("<unset>": nothing stored)
    const char* message; // expected report message, "" for none
};

// Uses EXPECT rather than ASSERT, so one failing row does not hide the rest, and streams the
// script line to tell the rows apart. Texts are decoded as UTF-8 because some rows carry accented
// letters as raw bytes.
void RunTable(ScriptCommandBed& bed, std::initializer_list<Row> rows)
{
    for (const Row& row : rows) {
        const auto outcome = bed.Run(QString::fromUtf8(row.line));
        EXPECT_EQ(outcome.value, QString::fromUtf8(row.value)) << row.line;
        EXPECT_EQ(outcome.message, QString::fromUtf8(row.message)) << row.line;
    }
}

// Parameters are numbered from 1 with the target variable counted, so in "left $r,abcdef,1.5" the
// bad count is parameter 3.
const char* const kInvalid2 = "Parameter 2 is invalid";
const char* const kInvalid3 = "Parameter 3 is invalid";
const char* const kInvalid4 = "Parameter 4 is invalid";
const char* const kMissing = "A required parameter is missing";
const char* const kTooMany = "Too many parameters specified";
// The target is checked before the parameter count: "calcvar r,1" is also short of parameters, yet
// this is the message it expects.
const char* const kNotVariable =
    "Parameter 1 is not a valid variable; variables must start with a $ sign";

TEST(ScriptValueCommandsTest, StringCommands)
{
    ScriptCommandBed bed;
    // Write takes a cell offset from 0 while script positions count from 1. Offset 80 on an
    // 80-column screen is row 2, column 1, which the find and convert rows call position 81.
    bed.session.Write(80, QStringLiteral("key=value"));
    bed.Script().SetVariable(QStringLiteral("$t"), QStringLiteral("Hello"));
    // Counts outside the text are clamped where a sensible answer exists: left with 99 gives all
    // of "abcdef", with -2 nothing, and mid from 5 for 10 gives "ef". A fraction is refused as a
    // count, but chr drops it, so 65.9 is still "A". A find that matches nothing is a result, 0,
    // whereas a start outside the text is an error: "abcabc" has 6 characters, so start 7 is
    // refused. On a screen area find returns the screen position, not the index in the area:
    // "value" begins at offset 84, hence 85.
    RunTable(bed, {
        {"len $r,\"\"", "0", ""},
        {"len $r,$t", "5", ""},
        {"len r,$t", "<unset>", kNotVariable},
        {"len $r", "<unset>", kMissing},
        {"len $r,a,b", "<unset>", kTooMany},
        {"lcase $r,\"AbC\xC3\x89\"", "abc\xC3\x89", ""},
        {"ucase $r,\"aBc\xC3\xA9\"", "ABC\xC3\xA9", ""},
        {"left $r,abcdef,0", "", ""},
        {"left $r,abcdef,-2", "", ""},
        {"left $r,abcdef,99", "abcdef", ""},
        {"left $r,abcdef,2", "ab", ""},
        {"left $r,abcdef,99999999999999", "abcdef", ""},
        {"left $r,abcdef,1.5", "<unset>", kInvalid3},
        {"right $r,abcdef,2", "ef", ""},
        {"right $r,abcdef,-1", "", ""},
        {"mid $r,abcdef,0,2", "ab", ""},
        {"mid $r,abcdef,3", "cdef", ""},
        {"mid $r,abcdef,3,\"\"", "cdef", ""},
        {"mid $r,abcdef,9,2", "", ""},
        {"mid $r,abcdef,2,-1", "", ""},
        {"mid $r,abcdef,5,10", "ef", ""},
        {"mid $r,abcdef,x", "<unset>", kInvalid3},
        {"mid $r,abcdef,2,2147483647", "<unset>", kInvalid4},
        {"mid $r,abcdef,4294967297,1", "<unset>", kInvalid3},
        {"chr $r,65", "A", ""},
        {"chr $r,65.9", "A", ""},
        {"chr $r,256", "<unset>", kInvalid2},
        {"chr $r,6.5.1", "<unset>", kInvalid2},
        {"find $r,abcabc,c", "3", ""},
        {"find $r,abcabc,c,4", "6", ""},
        {"find $r,abcabc,x", "0", ""},
        {"find $r,abcabc,c,0", "<unset>", kInvalid4},
        {"find $r,abcabc,c,7", "<unset>", kInvalid4},
        {"find $r,abcabc,c,1,2", "<unset>", kInvalid4},
        {"find $r,abcabc,C", "0", ""},
        {"find $r,a1b22c,\"#b\",usewildcards", "2", ""},
        {"find $r,a1b22c,\"#b\"", "0", ""},
        {"find $r,\"\",c", "<unset>", kInvalid2},
        {"find $r,abc,\"\"", "<unset>", kInvalid3},
        // The area starts at row 2, column 1: a match at its start is screen position 81.
        {"find $r,$SCREEN(2,1,80),key", "81", ""},
        {"find $r,$SCREEN(2,1,3,80,rect),value", "85", ""},
        {"find $r,$SCREEN(2,5,3,4,rect),value", "<unset>", kInvalid2},
        {"convert $r,81,ROW", "2", ""},
        {"convert $r,81,col", "1", ""},
        {"convert $r,2,1,POS", "81", ""},
        {"convert $r,0,1,pos", "", ""},
        {"convert $r,81,DOWN", "<unset>", kInvalid3},
        {"convert $r,x,ROW", "<unset>", kInvalid2},
        {"convert $r,2,1,POSITION", "<unset>", kInvalid4},
        {"setvar $r,aaaa", "aaaa", ""},
    });
    // replace and trim write their result into the variable they are given, so $s is set anew
    // before each call and read back from the script's variables instead of from the outcome.
    auto replace = [&](const QString& start, const QString& line) {
        bed.Script().SetVariable(QStringLiteral("$s"), start);
        bed.Run(line, QStringLiteral("$unused"));
        return bed.Script().Variables().at(QStringLiteral("$s"));
    };
    // The result is searched again until no match is left: "aaaa" shrinks through "aa" to "a". A
    // single pass would stop at "aa".
    EXPECT_EQ(replace(QStringLiteral("aaaa"), QStringLiteral("replace $s,aa,a")), QStringLiteral("a"));
    // When the new text contains the old one there must be no second search, as it would never
    // end. Each "a" is doubled once, giving four.
    EXPECT_EQ(replace(QStringLiteral("aa"), QStringLiteral("replace $s,a,aa")), QStringLiteral("aaaa"));
    // Matching respects case, so "B" stays, and an empty replacement deletes the match.
    EXPECT_EQ(replace(QStringLiteral("abAB"), QStringLiteral("replace $s,b,\"\"")), QStringLiteral("aAB"));
    // An empty search text matches nothing and leaves the variable unchanged.
    EXPECT_EQ(replace(QStringLiteral("abc"), QStringLiteral("replace $s,\"\",x")), QStringLiteral("abc"));
    EXPECT_EQ(replace(QStringLiteral("  a b  "), QStringLiteral("trim $s")), QStringLiteral("a b"));
    EXPECT_EQ(replace(QStringLiteral("xxaxx"), QStringLiteral("trim $s,x,left")), QStringLiteral("axx"));
    // The second parameter is a set of characters, not a suffix: "xyaxy" does not end in "yx", yet
    // both trailing letters go.
    EXPECT_EQ(replace(QStringLiteral("xyaxy"), QStringLiteral("trim $s,yx,RIGHT")), QStringLiteral("xya"));
    // With the word CRLF the trailing CR and LF characters go and the leading ones stay, even
    // though left is given.
    EXPECT_EQ(replace(QStringLiteral("\r\n a \r\n\r"), QStringLiteral("trim $s,CRLF,left")),
              QStringLiteral("\r\n a "));
    EXPECT_EQ(bed.Run(QStringLiteral("trim $s,x,middle"), QStringLiteral("$s")).message,
              QString::fromUtf8(kInvalid3));
    EXPECT_EQ(bed.Run(QStringLiteral("replace s,a,b"), QStringLiteral("$s")).message,
              QString::fromUtf8(kNotVariable));
}

TEST(ScriptValueCommandsTest, NumberCommands)
{
    ScriptCommandBed bed;
    // int cuts toward zero and clamps to the 32-bit range. round with -1 decimals falls back to
    // six, and a tie such as 2.5 goes to 2. calcvar cuts instead of rounding, since 7 / 2 without
    // decimals is 3, and accepts a thousands comma and an empty operand as 0. The % operator takes
    // whole 32-bit operands only and does not clamp them. It also refuses -2147483648 % -1, whose
    // quotient does not fit in 32 bits.
    RunTable(bed, {
        {"int $r,3.99", "3", ""},
        {"int $r,-3.99", "-3", ""},
        {"int $r,3a", "<unset>", kInvalid2},
        {"int $r,99999999999", "2147483647", ""},
        {"int $r,-99999999999", "-2147483648", ""},
        {"round $r,3.14159,2", "3.14", ""},
        {"round $r,1.5,3,TRIM", "1.5", ""},
        {"round $r,2,2,trim", "2", ""},
        {"round $r,2.5", "2", ""},
        {"round $r,2,-1", "2.000000", ""},
        {"round $r,2,2,CUT", "<unset>", kInvalid4},
        {"round $r,2,1.5", "<unset>", kInvalid3},
        {"calcvar $r,\"1,000\",+,2", "1002", ""},
        {"calcvar $r,7,/,2", "3", ""},
        {"calcvar $r,7,/,2,2", "3.50", ""},
        {"calcvar $r,7,/,2,2,TRIM", "3.5", ""},
        {"calcvar $r,7,-,9", "-2", ""},
        {"calcvar $r,1.5,*,3,1", "4.5", ""},
        {"calcvar $r,-7,%,3", "-1", ""},
        {"calcvar $r,7,/,0", "<unset>", kInvalid4},
        {"calcvar $r,7,%,0", "<unset>", kInvalid4},
        {"calcvar $r,7.5,%,2", "<unset>", kInvalid2},
        {"calcvar $r,7,x,2", "<unset>", kInvalid3},
        {"calcvar $r,7,**,2", "<unset>", kInvalid3},
        {"calcvar $r,-2147483648,%,-1", "<unset>", kInvalid4},
        {"calcvar $r,99999999999,%,7", "<unset>", kInvalid2},
        {"calcvar $r,99999999999,*,99999", "2147483647", ""},
        {"calcvar $r,\"\",+,5", "5", ""},
        {"calcvar $r,1,+,2,x", "<unset>", "Parameter 5 is invalid"},
        {"calcvar $r,1,+,2,1,cut", "<unset>", "Parameter 6 is invalid"},
        {"calcvar r,1", "<unset>", kNotVariable},
        {"calcvar $r,1,+", "<unset>", kMissing},
    });
}

TEST(ScriptValueCommandsTest, DateCommands)
{
    ScriptCommandBed bed;
    // This is the format for rows that name none. A lone digit in the format's place, as in
    // "weekday $r,04.03.2024,2", is then read as the first day of the week.
    bed.Script().SetDateFormat(QStringLiteral("DMY"));
    // Padding follows the mask: DD gives "07" where D gives "7". Results in the default format use
    // slashes, while an explicit mask keeps its own punctuation. Adding months clamps to the
    // month's last day, so 31.01.2023 becomes 28/02/2023, but a year added to 29.02.2024 is
    // refused. 3 March 2024 is a Sunday: weekday 1 in a week from Sunday, 7 in a week from Monday.
    // A 1965 date gives weekday 0 rather than an error.
    RunTable(bed, {
        {"day $r,07.03.2024,DD.MM.YYYY", "07", ""},
        {"day $r,7.3.2024,D.M.YYYY", "7", ""},
        {"month $r,07.03.2024,DD.MM.YYYY", "03", ""},
        {"year $r,07.03.24,DD.MM.YY", "24", ""},
        {"year $r,07.03.0987,DD.MM.YYYY", "0987", ""},
        {"day $r,07.03.2024,QQ", "<unset>", kInvalid3},
        {"day $r,07.03.2024,\"\"", "<unset>", kInvalid3},
        {"day $r,\"12/ 5/2024\",MDY", "05", ""},
        {"month $r,\" 7. 3.2024\",D.M.YYYY", "3", ""},
        {"dateadd $r,D,1,\"12/31/ 2024\",MM/DD/YYYY", "01/01/2025", ""},
        {"day $r,32.03.2024,DD.MM.YYYY", "<unset>", kInvalid2},
        {"weekday $r,03.03.2024", "1", ""},
        {"weekday $r,04.03.2024,2", "1", ""},
        {"weekday $r,03.03.2024,2", "7", ""},
        {"weekday $r,03.03.2024,0", "1", ""},
        {"weekday $r,03.03.2024,DMY,8", "<unset>", kInvalid4},
        {"weekday $r,03.03.2024,DMY,12", "<unset>", kInvalid4},
        {"weekday $r,03.03.1965", "0", ""},
        {"weekday $r,03.03.1865", "<unset>", kInvalid2},
        {"monthname $r,2", "February", ""},
        {"monthname $r,2,TRUE", "Feb", ""},
        {"monthname $r,2,yes", "<unset>", kInvalid3},
        {"monthname $r,15.03.2024", "March", ""},
        {"monthname $r,13", "<unset>", kInvalid2},
        {"weekdayname $r,1", "Sunday", ""},
        {"weekdayname $r,1,FALSE,2", "Monday", ""},
        {"weekdayname $r,7,false,2", "Sunday", ""},
        {"weekdayname $r,1,true", "Sun", ""},
        {"weekdayname $r,1,false,9", "<unset>", kInvalid4},
        {"weekdayname $r,04.03.2024", "Monday", ""},
        // Weekday 0 has no name.
        {"weekdayname $r,04.03.1965", "<unset>", kInvalid2},
        {"dateadd $r,m,1,31.01.2023", "28/02/2023", ""},
        {"dateadd $r,M,1,31.01.2024", "29/02/2024", ""},
        {"dateadd $r,M,-1,15.01.2024", "15/12/2023", ""},
        {"dateadd $r,M,13,15.01.2024", "15/02/2025", ""},
        {"dateadd $r,Y,1,29.02.2024", "<unset>", kInvalid3},
        {"dateadd $r,W,2,25.12.2024", "08/01/2025", ""},
        {"dateadd $r,D,0,25.12.2024", "<unset>", kInvalid3},
        {"dateadd $r,Q,1,25.12.2024", "<unset>", kInvalid2},
        {"dateadd $r,D,1,31.12.99,DD.MM.YY", "01.01.00", ""},
        {"dateadd $r,Y,2000,01.01.2024", "<unset>", kInvalid3},
        {"dateadd $r,D,2147483647,01.01.2024", "<unset>", kInvalid3},
    });
    // With no default format the format parameter becomes required, so its absence counts as
    // missing, not invalid.
    bed.Script().SetDateFormat(QString());
    EXPECT_EQ(bed.Run(QStringLiteral("day $r,07.03.2024")).message, QString::fromUtf8(kMissing));
}

TEST(ScriptValueCommandsTest, FirstDayOfTheLocale)
{
    ScriptCommandBed bed;
    // Has to run before the default locale is replaced below. Days count from Sunday as 1.
    EXPECT_EQ(ScriptDateCommands::LocaleFirstDay(), 1);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ScriptDateCommands::LocaleFirstDay(), 2);
    bed.Script().SetDateFormat(QStringLiteral("DMY"));
    // First day 0 means the locale's own. 4 March 2024 is a Monday, so it is day 1 of a German
    // week and would be 2 in a week from Sunday.
    EXPECT_EQ(bed.Run(QStringLiteral("weekday $r,04.03.2024,0")).value, QStringLiteral("1"));
    // The locale supplies the language of the name as well as the start of the week.
    EXPECT_EQ(bed.Run(QStringLiteral("weekdayname $r,1,false,0")).value, QStringLiteral("Montag"));
}

TEST(ScriptValueCommandsTest, TextExtraction)
{
    ScriptCommandBed bed;
    bed.Script().SetVariable(QStringLiteral("$src"), QStringLiteral("one two six"));
    // The commas inside the variable do not split the command's parameters, so getfield receives
    // the whole list as parameter 2.
    bed.Script().SetVariable(QStringLiteral("$csv"), QStringLiteral("a,b,,d"));
    // In "one two six" position 6 lies in "two"; position 4 is a blank and yields the word after
    // it. A length stretches the result over each word it touches: 4 characters from position 2
    // reach the "t" at 5, giving "one two". With leftwildcards "##" matches "12" in "id 1234 x",
    // so the text starts after it, at "34". getfield gives an empty text for a field past the end,
    // but refuses field 0.
    RunTable(bed, {
        {"getstringat $r,$src,6", "two", ""},
        {"getstringat $r,$src,4", "two", ""},
        {"getstringat $r,$src,0", "two", ""},
        {"getstringat $r,$src,1", "one", ""},
        {"getstringat $r,$src,2,4", "one two", ""},
        {"getstringat $r,$src,10,1", "six", ""},
        {"getstringat $r,$src,10,2", "<unset>", kInvalid4},
        {"getstringat $r,$src,12", "<unset>", kInvalid3},
        {"getstringat $r,$src,-1", "<unset>", kInvalid3},
        {"getstringat $r,$src,5,0", "<unset>", kInvalid4},
        {"getstringat $r,\"k=:v1=:v2 end\",9,1,\"\\=:\"", "v2", ""},
        {"getstringat $r,\"id 1234 x\",5,1,\"##\",\" \",leftwildcards", "34", ""},
        {"getstringat $r,$src,6,1,\" \",\" \",sometimes", "<unset>", "Parameter 7 is invalid"},
        {"getstringat r,$src,6", "<unset>", kNotVariable},
        {"getstringat $r,$src", "<unset>", kMissing},
        {"getfield $r,$csv,2", "b", ""},
        {"getfield $r,$csv,3", "", ""},
        {"getfield $r,$csv,4", "d", ""},
        {"getfield $r,$csv,5", "", ""},
        {"getfield $r,\"a;b\",2,\";\"", "b", ""},
        {"getfield $r,\"a;b\",1,\"\"", "a;b", ""},
        {"getfield $r,$csv,0", "<unset>", kInvalid3},
        {"getfield $r,$csv,2,\";;\"", "<unset>", kInvalid4},
        {"getfield $r,$csv,99999999999999", "", ""},
    });
}

TEST(ScriptValueCommandsTest, FunctionForms)
{
    ScriptCommandBed bed;
    CTermoraScript& script = bed.Script();
    script.SetVariable(QStringLiteral("$t"), QStringLiteral("abc"));
    script.SetVariable(QStringLiteral("$s"), QStringLiteral("a-b"));
    script.SetDateFormat(QStringLiteral("DMY"));
    // Function forms take no target variable; their result becomes part of the expression.
    // Arguments may be expressions too: "ab" & "cd" is joined first, so len gives 4. In the int
    // and round row, "2" and "2.2" are joined as text, not added, and 2.25 is a tie that goes to
    // 2.2.
    struct
    {
        const char* line;
        const char* value;
    } rows[] = {
        {"$r = len($t)", "3"},
        {"$r = \"<\" & ucase($t) & \">\" & len(\"ab\" & \"cd\")", "<ABC>4"},
        {"$r = mid(\"abcdef\",2,3)", "bcd"},
        {"$r = replace($s,\"-\",\"+\")", "a+b"},
        {"$r = trim(\"  x  \")", "x"},
        {"$r = int(2.7) & round(2.25,1)", "22.2"},
        {"$r = monthname(3) & day(\"05.06.2024\")", "March05"},
        {"$r = getfield(\"x,y\",2)", "y"},
        {"$r = dateadd(\"D\",1,\"28.02.2024\")", "29/02/2024"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bed.Run(QString::fromUtf8(row.line)).value, QString::fromUtf8(row.value)) << row.line;
    // The function forms of replace and trim leave their argument's variable as it was.
    EXPECT_EQ(script.Variables().at(QStringLiteral("$s")), QStringLiteral("a-b"));
    // A statement-only command inside an expression is refused.
    EXPECT_FALSE(bed.Run(QStringLiteral("$r = calcvar(1,\"+\",2)")).message.isEmpty());
}

} // namespace
