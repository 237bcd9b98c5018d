#include "platform/StringTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::StringTable;

namespace {

const platform::StringTableEntry kTexts[] = {
    {60001, "Alpha"},
    {60002, "Beta"},
    {60003, ""},
    {60004, "Gr\xC3\xB6\xC3\x9F" "e"}, // "Größe" in UTF-8
};

class StringTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        StringTable::install(kTexts);
        StringTable::clearLanguage();
    }
    void TearDown() override { StringTable::clearLanguage(); }

    QString writeFile(const QByteArray& content)
    {
        const QString path = m_folder.filePath(QStringLiteral("lang%1.txt").arg(m_files++));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QString text(std::uint16_t id)
    {
        return StringTable::lookup(id).value_or(QStringLiteral("<none>"));
    }

    QTemporaryDir m_folder;
    int m_files = 0;
};

} // namespace

TEST_F(StringTableTest, LooksUpTheProgramTable)
{
    EXPECT_EQ(text(60001), QStringLiteral("Alpha"));
    EXPECT_EQ(text(60004), QString::fromUtf8("Größe"));
    EXPECT_FALSE(StringTable::lookup(60003).has_value()) << "an empty text counts as missing";
    EXPECT_FALSE(StringTable::lookup(60099).has_value());
}

TEST_F(StringTableTest, ALaterTableIsAddedBesideTheFirstAndWinsOnTheSameNumber)
{
    static const platform::StringTableEntry kMore[] = {{60101, "Own"}, {60102, "First"}};
    static const platform::StringTableEntry kCommon[] = {{60102, "Second"}, {60103, "Common"}};
    StringTable::install(kMore);
    StringTable::install(kCommon);
    EXPECT_EQ(text(60101), QStringLiteral("Own"));
    EXPECT_EQ(text(60102), QStringLiteral("Second"));
    EXPECT_EQ(text(60103), QStringLiteral("Common"));
}

TEST_F(StringTableTest, LanguageFileReplacesItsTextsAndKeepsTheOthers)
{
    ASSERT_TRUE(StringTable::loadLanguageFile(writeFile("# German\n"
                                                        "; comment\n"
                                                        "\n"
                                                        "60002=Zweite\\nZeile\n"
                                                        "60050=Nur hier\n"
                                                        "60001=\n")));
    EXPECT_EQ(text(60002), QStringLiteral("Zweite\nZeile"));
    EXPECT_EQ(text(60050), QStringLiteral("Nur hier"));
    EXPECT_EQ(text(60001), QStringLiteral("Alpha")) << "an empty translation falls back";

    StringTable::clearLanguage();
    EXPECT_EQ(text(60002), QStringLiteral("Beta"));
    EXPECT_FALSE(StringTable::lookup(60050).has_value());
}

TEST_F(StringTableTest, EscapesInLanguageTexts)
{
    struct Case
    {
        const char* written;
        QString expected;
    } cases[] = {
        {"a\\nb", QStringLiteral("a\nb")},
        {"a\\\\nb", QStringLiteral("a\\nb")}, // an escaped backslash before 'n' is no newline
        {"tab\\there", QStringLiteral("tab\there")},
        {"C:\\\\temp\\\\", QStringLiteral("C:\\temp\\")},
        {"odd\\q", QStringLiteral("odd\\q")}, // unknown escapes stay as written
        {"end\\", QStringLiteral("end\\")},
        {" x = y ", QStringLiteral(" x = y ")}, // the text is kept as written after '='
    };
    for (const Case& c : cases) {
        const QString path = writeFile(QByteArray("60002=") + c.written + "\n");
        ASSERT_TRUE(StringTable::loadLanguageFile(path));
        EXPECT_EQ(text(60002), c.expected) << c.written;
    }
}

TEST_F(StringTableTest, LanguageFileWithByteOrderMarkWindowsLineEndsAndBadLines)
{
    ASSERT_TRUE(StringTable::loadLanguageFile(writeFile("\xEF\xBB\xBF" "60001=Un\r\n"
                                                        "no equals sign\r\n"
                                                        "abc=letters\r\n"
                                                        "70000=too big\r\n"
                                                        "=no number\r\n"
                                                        "  60002 =Deux\r\n"
                                                        "60004=Gr\xC3\xB6\xC3\x9F" "e!")));
    EXPECT_EQ(text(60001), QStringLiteral("Un"));
    EXPECT_EQ(text(60002), QStringLiteral("Deux"));
    EXPECT_EQ(text(60004), QString::fromUtf8("Größe!"));
    EXPECT_FALSE(StringTable::lookup(4464).has_value()) << "70000 must not wrap to 4464";
}

TEST_F(StringTableTest, ANewLanguageFileReplacesTheWholePreviousLanguage)
{
    ASSERT_TRUE(StringTable::loadLanguageFile(writeFile("60001=Eins\n60002=Zwei\n")));
    ASSERT_TRUE(StringTable::loadLanguageFile(writeFile("60002=Deux\n")));
    EXPECT_EQ(text(60001), QStringLiteral("Alpha"));
    EXPECT_EQ(text(60002), QStringLiteral("Deux"));
}

TEST_F(StringTableTest, UnreadableLanguageFileFailsAndChangesNothing)
{
    ASSERT_TRUE(StringTable::loadLanguageFile(writeFile("60002=Zwei\n")));
    const QString bad[] = {
        m_folder.filePath(QStringLiteral("missing.txt")),
        m_folder.path(),                          // a folder
        writeFile("60001=\xFF\xFE broken UTF-8\n"), // not UTF-8
    };
    for (const QString& path : bad) {
        EXPECT_FALSE(StringTable::loadLanguageFile(path)) << path.toStdString();
        EXPECT_EQ(text(60002), QStringLiteral("Zwei")) << path.toStdString();
        EXPECT_EQ(text(60001), QStringLiteral("Alpha")) << path.toStdString();
    }
}

TEST_F(StringTableTest, LookupsRunWhileAnotherThreadLoadsLanguages)
{
    const QString first = writeFile("60002=Zwei\n");
    const QString second = writeFile("60002=Deux\n");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const QString t = text(60002);
                if (t != QLatin1String("Zwei") && t != QLatin1String("Deux")
                    && t != QLatin1String("Beta"))
                    ++wrong;
            }
        });
    for (int i = 0; i < 60; ++i) {
        StringTable::loadLanguageFile(i % 2 ? first : second);
        if (i % 10 == 0)
            StringTable::clearLanguage();
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}
