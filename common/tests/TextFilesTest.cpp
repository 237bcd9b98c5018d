#include "common/TextFiles.h"

#include "testsupport/PlantedNames.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::PlantedNames;

class TextFilesTest : public ::testing::Test
{
protected:
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(TextFilesTest, DetectsTheByteOrderMark)
{
    struct Case
    {
        QByteArray content;
        int encoding;
    };
    const Case cases[] = {
        {QByteArray(), TEXT_FILE_NO_BOM},
        {"A", TEXT_FILE_NO_BOM},
        {"\xFF", TEXT_FILE_NO_BOM},
        {"\xFF\xFE", TEXT_FILE_UTF16LE},
        {"\xFF\xFE" "A\0", TEXT_FILE_UTF16LE},
        {"\xFE\xFF", TEXT_FILE_UTF16BE},
        {"\xFE\xFF\0A", TEXT_FILE_UTF16BE},
        {"\xEF\xBB", TEXT_FILE_NO_BOM},
        {"\xEF\xBB\xBF", TEXT_FILE_UTF8},
        {"\xEF\xBB\xBFtext", TEXT_FILE_UTF8},
        {"\xFE\xFE", TEXT_FILE_NO_BOM},
        {"plain text", TEXT_FILE_NO_BOM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toHex(' ').toStdString());
        EXPECT_EQ(DetectTextFileEncoding(writeFile(QStringLiteral("bom.txt"), c.content)), c.encoding);
    }
}

TEST_F(TextFilesTest, FileThatCannotBeOpenedGivesZero)
{
    EXPECT_EQ(DetectTextFileEncoding(m_dir.filePath(QStringLiteral("missing.txt"))),
              TEXT_FILE_CANNOT_OPEN);
    EXPECT_EQ(DetectTextFileEncoding(m_dir.path()), TEXT_FILE_CANNOT_OPEN);
    // A pipe without a writer has no start to read: answered at once, nothing waits for a writer.
    const QString pipe = m_dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(DetectTextFileEncoding(pipe), TEXT_FILE_CANNOT_OPEN);
}

TEST_F(TextFilesTest, CollapseCrLfTurnsEachCrLfIntoOneLf)
{
    struct Case
    {
        QString text;
        QString collapsed;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb\n")},
        {QStringLiteral("\r\r\n"), QStringLiteral("\r\n")},
        {QStringLiteral("lone\rcr\r"), QStringLiteral("lone\rcr\r")},
        {QStringLiteral("lone\nlf"), QStringLiteral("lone\nlf")},
        {QStringLiteral("\n\r"), QStringLiteral("\n\r")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CollapseCrLf(c.text), c.collapsed);
    }
}

TEST_F(TextFilesTest, ConvertsAnsiToUtf16WithOneCrLfPerLineEnd)
{
    // CR LF stays CR LF (never CR CR LF), a lone LF gets its CR, a lone CR stays; 0xE9 is é and
    // 0x80 the euro sign in Windows-1252.
    const QString path = writeFile(QStringLiteral("ansi.txt"), "A\r\nB\nC\r\xE9\x80");
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    ASSERT_TRUE(ConvertTextFileToUnicode(path));

    const QByteArray expected("\xFF\xFE"
                              "A\0\r\0\n\0"
                              "B\0\r\0\n\0"
                              "C\0\r\0"
                              "\xE9\0\xAC\x20",
                              22);
    EXPECT_EQ(readFile(path).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
    EXPECT_EQ(DetectTextFileEncoding(path), TEXT_FILE_UTF16LE);
    const auto modeBits = QFile::Permissions::fromInt(0x7077);    // owner, group, others (not "this user")
    EXPECT_EQ(QFile::permissions(path) & modeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(TextFilesTest, ConvertingAnEmptyFileLeavesTheMarkAlone)
{
    const QString path = writeFile(QStringLiteral("empty.txt"), QByteArray());
    ASSERT_TRUE(ConvertTextFileToUnicode(path));
    EXPECT_EQ(readFile(path), QByteArray("\xFF\xFE"));
}

TEST_F(TextFilesTest, ConvertingAMissingFileFailsAndCreatesNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("missing.txt"));
    EXPECT_FALSE(ConvertTextFileToUnicode(path));
    EXPECT_FALSE(QFile::exists(path));
}

// As an ordinary user, another user's link (at the name or at a folder of the path), pipe or file
// where others may write is neither read nor rewritten: the user's file keeps its bytes and
// nothing reaches the other user. The user's own link is converted where it points.
TEST(TextFilesRule, AsAnOrdinaryUserAnotherUsersNamesAreNotConverted)
{
    if (PlantedNames::RanAsNobody())
        return;
    PlantedNames planted;
    if (!planted.Planted())
        GTEST_SKIP() << PlantedNames::kOnlyRoot;
    for (const auto& refused : PlantedNames::Refusals()) {
        SCOPED_TRACE(refused.what);
        EXPECT_FALSE(ConvertTextFileToUnicode(planted.Path(refused.path)));
    }
    // Nor is the mark looked for through another user's link (the user's file would give "no
    // mark"), nor in their pipe.
    for (const char* name : {"shared/sub/secret", "shared/theirs-link", "shared/theirs-fifo"})
        EXPECT_EQ(DetectTextFileEncoding(planted.Path(name)), TEXT_FILE_CANNOT_OPEN) << name;
    planted.ExpectUntouched();

    QFile mine(planted.Path("private/mine"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("A\r\n");
    mine.close();
    ASSERT_TRUE(ConvertTextFileToUnicode(planted.Path("shared/mine-link")));
    EXPECT_EQ(planted.Read("private/mine"), QByteArray("\xFF\xFE" "A\0\r\0\n\0", 8));
    EXPECT_EQ(DetectTextFileEncoding(planted.Path("shared/mine-link")), TEXT_FILE_UTF16LE);
    EXPECT_TRUE(QFileInfo(planted.Path("shared/mine-link")).isSymLink());
}

} // namespace
