/*
 * Checks the texts given for file, archive and system error numbers. The fixture installs the
 * common string table before each test, so each one can run alone. System error numbers end in one
 * of three ways: a system text or a socket text, both closed by a carriage return and line feed,
 * or a failure text that names the number and has no line end.
 */
#include "common/ErrorText.h"

#include "common/CommonStrings.h"
#include "platform/SocketError.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <clocale>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ErrorTextTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::StringTable::install(kCommonStrings, kCommonStringCount); }
};

TEST_F(ErrorTextTest, FileExceptionTexts)
{
    // Causes outside the known range, here 15, 99 and -1, share the text of cause 1.
    const struct
    {
        int cause;
        QString text;
    } cases[] = {
        {0, u"No error occured"_s},
        {1, u"Unspecified error"_s},
        {2, u"File not found"_s},
        {5, u"Access denied"_s},
        {7, u"The current directory cannot be removed"_s},
        {13, u"The disk is full"_s},
        {14, u"End of file"_s},
        {15, u"Unspecified error"_s},
        {99, u"Unspecified error"_s},
        {-1, u"Unspecified error"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(FileExceptionText(c.cause), c.text);
    }
}

TEST_F(ErrorTextTest, ArchiveExceptionTexts)
{
    // Archive causes have their own numbering: 5 is a bad file format here but a denied access in
    // the file causes.
    const struct
    {
        int cause;
        QString text;
    } cases[] = {
        {0, u"No error occured"_s},
        {1, u"Unspecified error"_s},
        {2, u"Archive is read only"_s},
        {3, u"Premature end of file"_s},
        {5, u"Invalid file format"_s},
        {7, u"Wrong archive version"_s},
        {8, u"Unspecified error"_s},
        {-5, u"Unspecified error"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        EXPECT_EQ(ArchiveExceptionText(c.cause), c.text);
    }
}

TEST_F(ErrorTextTest, SystemErrorTextEndsInALineEnd)
{
    // The system's messages follow LC_MESSAGES, so the C locale is set to get the English wording
    // on every machine.
    std::setlocale(LC_MESSAGES, "C");
    EXPECT_EQ(GetSystemErrorText(ENOENT), u"No such file or directory\r\n"_s);
    EXPECT_EQ(GetSystemErrorText(EACCES), u"Permission denied\r\n"_s);
}

TEST_F(ErrorTextTest, SocketErrorsUseTheSocketTexts)
{
    const QString text = GetSystemErrorText(platform::WSAECONNREFUSED);
    EXPECT_EQ(text, platform::socketErrorSystemText(platform::WSAECONNREFUSED) + u"\r\n"_s);
    // The line end alone is two characters, so this proves that the socket text is not empty,
    // which the comparison above would let pass.
    EXPECT_GT(text.size(), 2);
}

TEST_F(ErrorTextTest, CodeWithoutTextGivesTheFailureText)
{
    EXPECT_EQ(GetSystemErrorText(4000),
              u"FormatMessage for message id. 4000 failed. GetLastError = 22."_s);
    // The number is printed as signed, so 0xFFFFFFFF appears as -1.
    EXPECT_EQ(GetSystemErrorText(0xFFFFFFFFu),
              u"FormatMessage for message id. -1 failed. GetLastError = 22."_s);
    // A socket number without a socket text.
    EXPECT_EQ(GetSystemErrorText(10999),
              u"FormatMessage for message id. 10999 failed. GetLastError = 22."_s);
}

} // namespace
