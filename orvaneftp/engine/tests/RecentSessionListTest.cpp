// The recent sessions: their order, the menu items they give, and the list kept in the settings
// from one run of the program to the next.

#include "orvaneftp/engine/app/CFtpDoc.h"
#include "orvaneftp/engine/protocol/CFtpPersistentSession.h"
#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "orvaneftp/engine/app/CRecentSessionList.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Tests the recent-session list at two levels: alone, as an object with a capacity of ten, and
// inside the program, where opening a session fills it and the settings carry it over. Names()
// reads the display names from the top down, so one comparison covers both order and count. The
// fixture's start() stands for one run of the program. A second start() in the same sandbox is the
// next run, and it sees what the earlier one left in the settings.
QStringList Names(const CRecentSessionList& list)
{
    QStringList names;
    for (int index = 0; index < list.Count(); ++index)
        names << list.GetDisplayName(index);
    return names;
}

TEST(RecentSessionListTest, AddingMovesToTheTopAndDropsTheOldest)
{
    struct Case
    {
        const char* what;
        QStringList added;
        QStringList expected;
    };
    // In the second case the fourth add finds "a" at the bottom and moves it up, so three entries
    // remain and not four. In the last case "1" is the bottom entry when "11" arrives, and it
    // drops out to keep the count at ten.
    const std::vector<Case> cases = {
        {"newest first", {"a", "b", "c"}, {"c", "b", "a"}},
        {"a name already listed moves up", {"a", "b", "c", "a"}, {"a", "c", "b"}},
        {"names compare with case", {"a", "A"}, {"A", "a"}},
        {"the eleventh pushes the oldest out",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRecentSessionList list(10);
        // The file name is built from the display name so that the check below can tell whether
        // both travel together when an entry moves.
        for (const QString& name : c.added)
            list.Add(name, name + ".fps");
        EXPECT_EQ(Names(list), c.expected);
        EXPECT_EQ(list.GetFileName(0), c.expected.first() + ".fps");
    }
}

TEST(RecentSessionListTest, MenuItemsAreNumberedAndShowAmpersands)
{
    CRecentSessionList list(10);
    // "R&D" goes in first and so ends at index 9, while "j" goes in last and ends at index 0.
    for (const char* name : {"R&D", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        list.Add(name, "x.fps");
    const auto items = list.MenuItems();
    // Stops the test here on a wrong size, because items[9] below would read past the end of a
    // shorter result.
    ASSERT_EQ(items.size(), 10u);
    // The command id is 57616 plus the index, so index 8 gives 57624 and the shortcut digit 9.
    EXPECT_EQ(items[0], std::make_pair(57616u, QString("&1 j")));
    EXPECT_EQ(items[8], std::make_pair(57624u, QString("&9 b")));
    // The tenth is numbered 0, and its ampersand shows as one.
    EXPECT_EQ(items[9], std::make_pair(57625u, QString("&0 R&&D")));
    EXPECT_TRUE(CRecentSessionList(10).MenuItems().empty());
}

class RecentSessionsAcrossRunsTest : public ::testing::Test
{
protected:
    // One run of the program's settings part.
    std::unique_ptr<COrvaneftpApp> start()
    {
        auto app = std::make_unique<COrvaneftpApp>();
        // EXPECT is needed here: the ASSERT macros return without a value, which a function
        // returning a pointer can't do.
        EXPECT_TRUE(app->InitInstance({}, 0));
        return app;
    }

    ConfigSandbox sandbox;
    // Must stay above dataVariable, whose initializer calls dataHome.path(). Members are destroyed
    // in reverse, so the folder also outlives the guard.
    QTemporaryDir dataHome;
    EnvironmentGuard dataVariable{"XDG_DATA_HOME", QFile::encodeName(dataHome.path())};
    testsupport::ScriptedMessageBoxes boxes;
};

TEST_F(RecentSessionsAcrossRunsTest, OpenedSessionsAreOfferedAgainAfterARestart)
{
    {
        // The inner block ends the first run completely, document before application, before the
        // second one starts.
        auto app = start();
        CFtpDoc doc(*app);
        for (const char* name : {"alpha", "beta & co"}) {
            CFtpPersistentSession session(app.get());
            session.ResetToDefaults();
            session.Profile().name = name;
            session.Profile().host = "127.0.0.1";
            // The session has to be on disk first, since the document opens it by its file path.
            session.Save();
            ASSERT_TRUE(doc.OnOpenDocument(session.FilePath()));
        }
        app->ExitInstance();
    }
    auto app = start();
    const CRecentSessionList& list = app->RecentSessions();
    EXPECT_EQ(Names(list), QStringList({"beta & co", "alpha"}));
    // 57617 is 57616 + 1, the second entry. The text is the file name without its folder.
    EXPECT_EQ(app->GetRecentSessionText(57617), "alpha.fps");
    // The stored keys count from 1, so index 0 is under "File1". With two entries "File3" reads as
    // empty.
    EXPECT_EQ(app->FtpString("Recent File List", "File1"), "\"beta & co\",\"beta & co.fps\"");
    EXPECT_EQ(app->FtpString("Recent File List", "File3"), "");
}

TEST_F(RecentSessionsAcrossRunsTest, AnEntryWhoseFileIsGoneLeavesTheList)
{
    auto app = start();
    app->AddRecentSession(app->SessionsFolder() + "kept.fps", "kept");
    app->AddRecentSession(app->SessionsFolder() + "gone.fps", "gone");
    // A path without a folder is refused. Had it been accepted, it would be on top and 57616 below
    // would mean this entry and not "gone".
    app->AddRecentSession("no-folder.fps", "not added");
    CFtpDoc doc(*app);
    // Neither file was ever created, yet only the entry that is tried gets removed. "kept" stays,
    // and even survives the restart below.
    EXPECT_FALSE(doc.OnRecentSession(57616));
    EXPECT_EQ(Names(app->RecentSessions()), QStringList({"kept"}));
    EXPECT_FALSE(doc.InUse(0));
    app->ExitInstance();
    EXPECT_EQ(start()->RecentSessions().Count(), 1);
}

TEST(RecentSessionListTest, DamagedEntriesGiveEmptyNames)
{
    ConfigSandbox sandbox;
    platform::AppBase app;
    const QString section = "FTP\\Recent File List";
    // A value that can't be split still takes up a place, with both names empty. The missing
    // "File2" takes none, so "File3" becomes index 1, and "File11" lies beyond the capacity of ten
    // and isn't read.
    app.WriteProfileStringEx(section, "File1", "no separator");
    app.WriteProfileStringEx(section, "File3", "\"x\",\"x.fps\"");
    app.WriteProfileStringEx(section, "File11", "\"beyond\",\"capacity.fps\"");
    CRecentSessionList list(10);
    list.ReadList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetDisplayName(0), "");
    EXPECT_EQ(list.GetFileName(0), "");
    EXPECT_EQ(list.GetDisplayName(1), "x");
    // Writing numbers the entries afresh without the gap, so "x" moves from "File3" to "File2",
    // and the leftover "File11" no longer has a value.
    list.WriteList();
    EXPECT_EQ(app.GetProfileStringEx(section, "File2"), "\"x\",\"x.fps\"");
    EXPECT_EQ(app.GetProfileStringEx(section, "File11"), "");
}

} // namespace
