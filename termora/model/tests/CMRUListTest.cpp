/*
 * Checks how CMRUList reads, reorders and writes back a list of recent files. The tests work on
 * real files in a temporary folder, because the list drops entries whose file is gone. The helpers
 * store() and stored() use the same section and key prefix as the lists, so a test can prepare
 * entries before ReadList and inspect what a list left behind.
 */
#include "termora/model/CMRUList.h"

#include "platform/AppBase.h"
#include "testsupport/ConfigSandbox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CMRUListTest : public ::testing::Test
{
protected:
    // Creates the file on first use and gives the same path afterwards, so it serves both to
    // prepare an entry and to name an expected one. Called for a deleted file, it would bring that
    // file back.
    QString script(const QString& name)
    {
        const QString path = files.path() + u'/' + name;
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write("x");
        return path;
    }
    QString stored(int number)
    {
        return app.GetProfileStringEx(u"RecentScriptsList"_qs, u"Script"_qs + QString::number(number));
    }
    void store(int number, const QString& path)
    {
        app.WriteProfileStringEx(u"RecentScriptsList"_qs, u"Script"_qs + QString::number(number), path);
    }

    // Members are built in this order and destroyed in reverse, so the sandbox is there before the
    // application object and outlives it.
    ConfigSandbox sandbox;
    platform::AppBase app;
    QTemporaryDir files;
};

// Reading stops at the first gap; gone files and repeats are dropped and make the list changed.
TEST_F(CMRUListTest, ReadingStopsAtTheFirstGapAndDropsGoneAndRepeatedFiles)
{
    store(1, script(u"a.txt"_qs));
    store(2, script(u"b.txt"_qs));
    // Number 3 stays empty, so reading ends after two entries and never reaches this one.
    store(4, script(u"d.txt"_qs));
    {
        // The inner block ends the list's life before the stored values are checked, so the checks
        // cover its destructor too.
        CMRUList list(u"RecentScriptsList"_qs, u"Script"_qs, 9);
        list.ReadList();
        EXPECT_EQ(list.Paths(), QStringList({script(u"a.txt"_qs), script(u"b.txt"_qs)}));
        EXPECT_FALSE(list.IsChanged());
    }
    EXPECT_EQ(stored(4), script(u"d.txt"_qs)); // unchanged list: nothing rewritten

    // Filling number 3 closes the gap, so all four entries are read: this one has no file and the
    // next repeats number 1. The path is built by hand because script() would create the file.
    store(3, files.path() + u"/gone.txt"_qs);
    store(4, script(u"a.txt"_qs));
    {
        CMRUList list(u"RecentScriptsList"_qs, u"Script"_qs, 9);
        list.ReadList();
        EXPECT_EQ(list.Paths(), QStringList({script(u"a.txt"_qs), script(u"b.txt"_qs)}));
        EXPECT_TRUE(list.IsChanged());
    } // the destructor writes the repaired list
    EXPECT_EQ(stored(2), script(u"b.txt"_qs));
    EXPECT_EQ(stored(3), QString());
    EXPECT_EQ(stored(4), QString());
}

TEST_F(CMRUListTest, AddPutsFirstRemovesTheOlderCopyAndTrims)
{
    CMRUList list(u"RecentScriptsList"_qs, u"Script"_qs, 9);
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(list.Add(script(QString::number(i) + u".txt"_qs)));
    EXPECT_FALSE(list.Add(script(u"9.txt"_qs))); // already first
    // The full list runs from 9.txt down to 1.txt; this moves 3.txt from seventh place to first
    // and leaves 1.txt last, the next to drop out.
    EXPECT_TRUE(list.Add(script(u"3.txt"_qs)));
    EXPECT_EQ(list.Paths().size(), 9);
    EXPECT_EQ(list.Paths().first(), script(u"3.txt"_qs));
    EXPECT_EQ(list.Paths().count(script(u"3.txt"_qs)), 1);
    EXPECT_TRUE(list.Add(script(u"10.txt"_qs))); // a tenth drops the oldest
    EXPECT_EQ(list.Paths().size(), 9);
    EXPECT_FALSE(list.Paths().contains(script(u"1.txt"_qs)));
}

// A file deleted after reading is skipped at writing and the later entries move up.
TEST_F(CMRUListTest, WritingSkipsVanishedFilesWithoutGaps)
{
    CMRUList list(u"RecentScriptsList"_qs, u"Script"_qs, 9);
    list.Add(script(u"c.txt"_qs));
    list.Add(script(u"b.txt"_qs));
    // Each Add puts its path first, so the order is now a, b, c. Without b.txt, c.txt must move
    // from number 3 to 2.
    list.Add(script(u"a.txt"_qs));
    QFile::remove(script(u"b.txt"_qs));
    list.WriteList();
    EXPECT_EQ(stored(1), script(u"a.txt"_qs));
    EXPECT_EQ(stored(2), script(u"c.txt"_qs));
    EXPECT_EQ(stored(3), QString());
    EXPECT_FALSE(list.IsChanged());
}

} // namespace
