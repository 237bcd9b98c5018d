// Screen files byte for byte in each encoding, the encoding a new file gets, numbered print files
// and the variables of headers, footers and file names.
#include "termora/engine/printscreen/PrintVariables.h"
#include "termora/engine/printscreen/ScreenTextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed byte
// comparison in the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case creates a file, appends to it, then replaces it. The mark must appear once however
// many writes add to the file, so the appended file is the mark followed by two bodies.
TEST(ScreenTextFile, WritesEachEncodingWithItsMarkOnceAndExplicitLineEnds)
{
    QTemporaryDir folder;
    struct Case
    {
        int encoding;
        QByteArray mark;
        // The UTF-16 body is built with an explicit length because its zero bytes would otherwise
        // end the literal early: 7 characters of 2 bytes each make 14.
        QByteArray body;
    } cases[] = {
        {TEXT_FILE_NO_BOM, QByteArray(), QByteArray("A\xE9\r\nB\r\n")},
        {TEXT_FILE_UTF8, QByteArray("\xEF\xBB\xBF"), QByteArray("A\xC3\xA9\r\nB\r\n")},
        {TEXT_FILE_UTF16LE, QByteArray("\xFF\xFE"), QByteArray("A\0\xE9\0\r\0\n\0B\0\r\0\n\0", 14)},
    };
    const QString text = QStringLiteral("A\u00E9\r\nB\r\n");
    for (const Case& c : cases) {
        const QString path = folder.filePath(QStringLiteral("screen%1.txt").arg(c.encoding));
        // The second argument selects appending: false starts the file anew, true adds to what the
        // previous line wrote.
        ASSERT_TRUE(ScreenTextFile::Write(path, false, c.encoding, text, 1252).ok);
        ASSERT_TRUE(ScreenTextFile::Write(path, true, c.encoding, text, 1252).ok);
        EXPECT_EQ(readAll(path), c.mark + c.body + c.body) << c.encoding;
        // Replacing starts the file (and its mark) afresh.
        ASSERT_TRUE(ScreenTextFile::Write(path, false, c.encoding, text, 1252).ok);
        EXPECT_EQ(readAll(path), c.mark + c.body) << c.encoding;
    }
}

TEST(ScreenTextFile, AFileThatCannotBeOpenedSaysWhy)
{
    // The parent folder does not exist, so the write fails at opening, which the result reports
    // apart from the plain failure flag.
    const ScreenTextFile::Result result =
        ScreenTextFile::Write(QStringLiteral("/nonexistent-folder/x.txt"), false, TEXT_FILE_UTF8,
                              QStringLiteral("x"), 1252);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.openFailed);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(ScreenTextFile, ChoosesTheEncodingOfANewFile)
{
    const QString plain = QStringLiteral("abc");
    // The same plain text is used wherever the other arguments should decide alone; here the
    // leading true is enough for UTF-16, although code page 1252 could hold the text.
    EXPECT_EQ(ScreenTextFile::ChooseEncoding(true, 1252, false, plain), TEXT_FILE_UTF16LE);
    EXPECT_EQ(ScreenTextFile::ChooseEncoding(false, 65001, false, plain), TEXT_FILE_UTF8);
    EXPECT_EQ(ScreenTextFile::ChooseEncoding(false, 932, true, plain), TEXT_FILE_UTF16LE);
    // U+20AC lies beyond Latin-1, and this one character is expected to turn the file to UTF-16,
    // where the plain text below stays in the code page.
    EXPECT_EQ(ScreenTextFile::ChooseEncoding(false, 1252, false, QStringLiteral("\u20AC")),
              TEXT_FILE_UTF16LE);
    EXPECT_EQ(ScreenTextFile::ChooseEncoding(false, 1252, false, plain), TEXT_FILE_NO_BOM);
}

TEST(PrintVariables, ExpandsTextsAndFileNames)
{
    PrintVariables values;
    values.userName = QStringLiteral("ann");
    values.computerName = QStringLiteral("pc7");
    values.sessionName = QStringLiteral("HOST1");
    // A fixed moment with single-digit parts makes the zero padding visible in the expected date
    // 2026-03-04.
    values.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The environment belongs to the whole process, so the variable is removed at the end of the
    // test.
    qputenv("TERMORA_TEST_VARIABLE", "env");
    EXPECT_EQ(values.Expand(QStringLiteral("%TERMORA_TEST_VARIABLE% $USERNAME@$COMPUTERNAME $SESSION"), false),
              QStringLiteral("env ann@pc7 HOST1"));
    // In a file name only $DATE, as YYYY-MM-DD.
    EXPECT_EQ(values.Expand(QStringLiteral("$SESSION-$DATE-$TIME.txt"), true),
              QStringLiteral("HOST1-2026-03-04-$TIME.txt"));
    // The layout of these texts is left open; the check only requires that no variable remains
    // unexpanded.
    const QString text = values.Expand(QStringLiteral("$DATE|$LONGDATE|$TIME"), false);
    EXPECT_FALSE(text.contains(u'$'));
    // Expansion comes before fitting to the width: the 13 characters of the expanded title get 7
    // blanks to reach 20, and a width of 5 below cuts them.
    EXPECT_EQ(values.TitleLine(QStringLiteral("Session $SESSION"), 20), QStringLiteral("Session HOST1       "));
    EXPECT_EQ(values.TitleLine(QStringLiteral("Session $SESSION"), 5), QStringLiteral("Sessi"));
    qunsetenv("TERMORA_TEST_VARIABLE");
}

} // namespace
