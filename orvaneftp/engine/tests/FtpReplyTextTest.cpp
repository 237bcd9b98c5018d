// What the session reads out of PWD, PASV and SYST replies.

#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Feeds raw reply lines to the static parsers of the session class and compares what they return,
// so no connection or session object is needed. The PWD and PASV tables run through parameterized
// tests, while the EPSV, SYST and argument checks are plain tests. Output arguments start with
// values a parser must overwrite, and they are compared only when the row expects success and the
// parser reports it.
struct ReplyTextPwdCase
{
    const char* text;
    bool found;
    const char* folder;
    bool partitioned;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// without it a failure would show the row as raw bytes.
void PrintTo(const ReplyTextPwdCase& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class FtpPwdText : public ::testing::TestWithParam<ReplyTextPwdCase>
{
};

TEST_P(FtpPwdText, FolderBetweenTheQuotes)
{
    QByteArray folder = "unchanged";
    // Starts true so that a parser leaving the flag unset fails the rows that expect false.
    bool partitioned = true;
    const bool found = CFtpPersistentSession::ParsePwdText(GetParam().text, folder, partitioned);
    EXPECT_EQ(found, GetParam().found);
    if (found) {
        EXPECT_EQ(folder, QByteArray(GetParam().folder));
        EXPECT_EQ(partitioned, GetParam().partitioned);
    }
}

// An opening quote alone is enough: a reply ending right after it gives an empty folder and still
// counts as found. Single quotes inside the double ones are stripped, so "'USER1.DATA'" yields
// USER1.DATA.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpPwdText,
    ::testing::Values(ReplyTextPwdCase{"257 \"/home/bob\" is the current directory", true, "/home/bob", false},
                      ReplyTextPwdCase{"257 \"/a b/c\"", true, "/a b/c", false},
                      ReplyTextPwdCase{"257 \"'USER1.DATA'\" partitioned data set", true, "USER1.DATA", true},
                      ReplyTextPwdCase{"257 \"'USER1.'\" is working directory", true, "USER1.", false},
                      ReplyTextPwdCase{"257 no quote here", false, "", false},
                      ReplyTextPwdCase{"257 \"", true, "", false},
                      ReplyTextPwdCase{"257 \"\"", true, "", false},
                      ReplyTextPwdCase{"\"", true, "", false}));

struct ReplyTextPasvCase
{
    const char* text;
    bool ok;
    // Compared only when ok is true, so the refused rows leave it empty.
    int numbers[6];
};

void PrintTo(const ReplyTextPasvCase& row, std::ostream* out)
{
    *out << '"' << row.text << '"';
}

class FtpPasvText : public ::testing::TestWithParam<ReplyTextPasvCase>
{
};

TEST_P(FtpPasvText, SixNumbersOfAByteEach)
{
    // No valid field is negative, so a number the parser did not store shows up as -1.
    int numbers[6] = {-1, -1, -1, -1, -1, -1};
    const bool ok = CFtpPersistentSession::ParsePasvText(GetParam().text, numbers);
    EXPECT_EQ(ok, GetParam().ok);
    if (ok) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(numbers[i], GetParam().numbers[i]) << i;
    }
}

// Parentheses are optional, but six numbers from 0 to 255 are required: 256, a missing sixth
// number and a value too large for an integer are each refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, FtpPasvText,
    ::testing::Values(
        ReplyTextPasvCase{"227 Entering Passive Mode (127,0,0,1,195,80).", true, {127, 0, 0, 1, 195, 80}},
        ReplyTextPasvCase{"227 =10,1,2,3,4,5", true, {10, 1, 2, 3, 4, 5}},
        ReplyTextPasvCase{"227 Entering Passive Mode 127,0,0,1,4,1", true, {127, 0, 0, 1, 4, 1}},
        ReplyTextPasvCase{"227", false, {}},
        ReplyTextPasvCase{"227 (127,0,0,1,4)", false, {}},
        ReplyTextPasvCase{"227 (127,0,0,1,4,", false, {}},
        ReplyTextPasvCase{"227 (127,0,0,1,4,256)", false, {}},
        ReplyTextPasvCase{"227 (127,0,0,1,99999999999999999999,1)", false, {}},
        ReplyTextPasvCase{"227 no numbers at all", false, {}}));

// Zero means no usable port. The port needs three equal delimiters before it and the same one
// after it, so "|||50123!" gives 0, and 65535 is the highest accepted.
TEST(FtpEpsvText, PortBetweenTheDelimiters)
{
    const struct
    {
        const char* text;
        int port;
    } cases[] = {
        {"229 Entering Extended Passive Mode (|||50123|)", 50123},
        {"229 Entering extended passive mode (!!!21!)", 21},
        {"229 (|||65535|)", 65535},
        {"229 (|||65536|)", 0},
        {"229 (|||99999999999999999999|)", 0},
        {"229 (||||)", 0},
        {"229 (|||50123)", 0},
        {"229 (|||50123!)", 0},
        {"229 (||50123|)", 0},
        {"229 (111502)", 0},
        {"229 no port", 0},
        {"229 (|||", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFtpPersistentSession::ParseEpsvText(c.text), c.port) << c.text;
}

TEST(FtpSystText, TextAfterTheCodeDashAndBlanks)
{
    EXPECT_EQ(CFtpPersistentSession::SystText("215 UNIX Type: L8"), "UNIX Type: L8");
    EXPECT_EQ(CFtpPersistentSession::SystText("215-  MVS is the operating system"),
              "MVS is the operating system");
    EXPECT_EQ(CFtpPersistentSession::SystText("215 "), "");
    // A reply of just the code has nothing after it to skip, and must give empty text.
    EXPECT_EQ(CFtpPersistentSession::SystText("215"), "");
}

// A CR or LF inside an argument would end the FTP command line early and turn the rest into
// another command.
TEST(FtpCommandArguments, LineBreaksAndNulAreRefused)
{
    EXPECT_TRUE(CFtpPersistentSession::IsSafeArgument("file name with blanks.txt"));
    EXPECT_TRUE(CFtpPersistentSession::IsSafeArgument(QString::fromUtf8("d\xc3\xa9j\xc3\xa0")));
    EXPECT_FALSE(CFtpPersistentSession::IsSafeArgument("a\rb"));
    EXPECT_FALSE(CFtpPersistentSession::IsSafeArgument("a\nb"));
    // The NUL is appended as a QChar because a C string literal would end at it.
    EXPECT_FALSE(CFtpPersistentSession::IsSafeArgument(QString("a") + QChar(0)));
}

} // namespace
