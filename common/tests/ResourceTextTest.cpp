/*
 * Checks how a text is found by its number: a loaded language file comes first, then the program's
 * own table, and last a "not found" text that carries the number. The fixture installs the table
 * before each test.
 */
#include "common/ResourceText.h"

#include "common/CommonStrings.h"
#include "platform/StringTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ResourceTextTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::StringTable::install(kCommonStrings, kCommonStringCount); }
    // The language texts are kept outside the fixture and would otherwise replace the program's
    // texts in later tests.
    void TearDown() override { platform::StringTable::clearLanguage(); }
};

TEST_F(ResourceTextTest, ReturnsTheProgramsText)
{
    EXPECT_EQ(LoadResourceString(20725), u"File not found"_s);
}

TEST_F(ResourceTextTest, MissingIdGivesNotFoundTextWithTheId)
{
    EXPECT_EQ(LoadResourceString(64999),
              u"String not found, ID=64999. Please inform Orvane - support@orvane.example."_s);
    EXPECT_EQ(LoadResourceString(0),
              u"String not found, ID=0. Please inform Orvane - support@orvane.example."_s);
}

TEST_F(ResourceTextTest, LanguageFileTextWins)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(u"Termora_DEU.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("20725=Datei nicht gefunden\n");
    // Closing writes the buffered line to disk; the table opens the file by name and might
    // otherwise find it empty.
    file.close();
    ASSERT_TRUE(platform::StringTable::loadLanguageFile(file.fileName()));

    EXPECT_EQ(LoadResourceString(20725), u"Datei nicht gefunden"_s);
    EXPECT_EQ(LoadResourceString(20726), u"Invalid path"_s); // not translated: the program's own
}

} // namespace
