#include "termora/shell/CLocalFonts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSystemFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");

// A folder with one font file named as on Windows, one broken font file and a text file.
class CLocalFontsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(kSystemFont))
            GTEST_SKIP() << "no font file to copy";
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(QFile::copy(kSystemFont, path("MONO.TTF")));
        for (const char* name : {"broken.ttf", "readme.txt"}) {
            QFile file(path(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a font");
        }
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

TEST_F(CLocalFontsTest, AddsTheFontFilesOfTheFolderWhateverTheCaseAndSkipsBrokenOnes)
{
    CLocalFonts fonts;
    EXPECT_EQ(fonts.AddFolderFonts(m_folder.path()), 1);
    EXPECT_EQ(fonts.Files(), QStringList{path(QStringLiteral("MONO.TTF"))});
}

TEST_F(CLocalFontsTest, TheSameFolderTwiceIsAddedTwice)
{
    // The data folder may be the program's folder: each addition is kept, and removed, on its own.
    CLocalFonts fonts;
    EXPECT_EQ(fonts.AddFolderFonts(m_folder.path()), 1);
    EXPECT_EQ(fonts.AddFolderFonts(m_folder.path()), 1);
    EXPECT_EQ(fonts.Files().size(), 2);
}

} // namespace
