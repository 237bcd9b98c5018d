// Orvaneftp's menus offscreen: the commands' texts and pictures, texts reworded from the INI file,
// and the recent sessions in the File menu.

#include "orvaneftp/ui/CMenuTextLoader.h"
#include "orvaneftp/ui/tests/FtpFrameBed.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

// Builds the main frame in a sandbox and reads its menus back as Qt objects, so no test needs a
// real screen or mouse. Items are found by the command number in their action's data or by their
// position, then their text, picture and visibility are compared. Tests that reword menus write
// the INI file before making the frame, so the texts are in place however early the menus are
// built. The recent-session test adds sessions to the application and emits the menu's signal by
// hand to have the list refilled.
class FtpMenuTest : public ::testing::Test, protected FtpUiSandbox, protected FtpFrameBed
{
protected:
    // Runs before the base classes are destroyed, so app and dataHome still exist during drop().
    void TearDown() override { drop(); }
    CMainFrame& makeFrame() { return FtpFrameBed::makeFrame(app); }

    // A failed ASSERT leaves only this helper; the calling test carries on.
    void writeIni(const QByteArray& text)
    {
        const QString folder = dataHome.path() + "/Orvane/Termora";
        QDir().mkpath(folder);
        ASSERT_TRUE(testfiles::writeBytes(folder + "/termora.ini", text));
        // Ties the written path to the one the loader looks up, so a changed folder shows here and
        // not as puzzling menu texts.
        EXPECT_EQ(CMenuTextLoader::IniPath("termora.ini"), folder + "/termora.ini");
    }

    QMenu* topMenu(int index) const { return frame->menuBar()->actions().at(index)->menu(); }

    // The menu bar's item of the command, in any of its menus.
    static QAction* MenuItem(const QList<QAction*>& items, uint32_t command)
    {
        for (QAction* item : items) {
            if (item->menu() != nullptr) {
                if (QAction* found = MenuItem(item->menu()->actions(), command))
                    return found;
            } else if (!item->isSeparator() && item->data().toUInt() == command) {
                return item;
            }
        }
        return nullptr;
    }
    QAction* menuItem(uint32_t command) const
    {
        return MenuItem(frame->menuBar()->actions(), command);
    }
};

TEST_F(FtpMenuTest, CommandsShowTheirTextAndTheirPicture)
{
    makeFrame();
    struct Expected
    {
        uint32_t command;
        const char* text;
        bool picture;
    };
    const Expected table[] = {
        {30024, "&New", true},           {32865, "&Connect...", true},
        {32774, "&Disconnect", true},    {32846, "&Command...", true},
        {32800, "&Refresh", true},       {32847, "&Properties", false},
        {57665, "E&xit", false},         {59393, "&Status Bar", false},
        {59392, "&Toolbar", false},      {57616, "Recent sessions", false},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.command);
        QAction* action = menuItem(e.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), e.text);
        EXPECT_EQ(!action->icon().isNull(), e.picture);
    }
    // The same picture as the table gives the command.
    EXPECT_EQ(menuItem(32865)->icon().cacheKey(),
              frame->MenuPainter().ImageOf(32865).cacheKey());
    EXPECT_TRUE(frame->MenuPainter().ImageOf(0).isNull());
    EXPECT_TRUE(frame->MenuPainter().ImageOf(57665).isNull());
}

TEST_F(FtpMenuTest, TheIniFileRewordsTheMenusItNames)
{
    // Item_1 of Menu_1 renames the first top menu, and Sub_Menu_1=4 sends that menu's entries to
    // Sub_Menu_4, whose Item_1 rewords command 30024.
    writeIni("[Menu_1]\nID=128\nItem_1=&Host\nSub_Menu_1=4\nItem_2=\nSub_Menu_2=4\n"
             "[Sub_Menu_4]\nItem_1=&New session\nItem_5=never a separator\n"
             "[Menu_2]\nItem_1=x\n"
             "[Menu_3]\nID=147\nItem_1=Not read\n");
    makeFrame();
    EXPECT_EQ(topMenu(0)->title(), "&Host");
    EXPECT_EQ(frame->Action(30024)->text(), "&New session");
    // Sub_Menu_4 has no Item_2, so the second entry keeps its built-in text.
    EXPECT_EQ(frame->Action(32865)->text(), "&Connect...");
    // Item numbers start at 1 and count separators, so Item_5 falls on index 4.
    EXPECT_TRUE(topMenu(0)->actions().at(4)->isSeparator());
    EXPECT_EQ(topMenu(0)->actions().at(4)->text(), "");
    // An empty text leaves the second menu (Edit, and any sub-menu) alone.
    EXPECT_EQ(topMenu(1)->title(), "&Edit");
    EXPECT_EQ(topMenu(2)->title(), "&Commands");
    EXPECT_EQ(frame->Action(32846)->text(), "&Command...");

    // The section for the context menu lies behind one without an id: never read.
    frame->ShowFileContextMenu(CMainFrame::kRemoteList, QPoint(10, 10));
    auto* menu = frame->findChild<QMenu*>("147");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->actions().at(0)->text(), "Not read");
    menu->close();
}

TEST_F(FtpMenuTest, TheContextMenuTakesItsOwnSection)
{
    // The same ID=147 is reached here because no section without an id precedes it.
    writeIni("[Menu_1]\nID=147\nItem_1=Look at it\n");
    makeFrame();
    frame->ShowFileContextMenu(CMainFrame::kRemoteList, QPoint(10, 10));
    auto* menu = frame->findChild<QMenu*>("147");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), "Look at it");
    // Rewording replaces the text and leaves the picture.
    EXPECT_FALSE(menu->actions().at(0)->icon().isNull());
    menu->close();
}

TEST_F(FtpMenuTest, RecentSessionsStandInTheFileMenu)
{
    makeFrame();
    QMenu* file = topMenu(0);
    QAction* placeholder = frame->Action(57616);
    // The list is refilled on this signal, so emitting it stands in for opening the menu.
    emit file->aboutToShow();
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(placeholder->isEnabled());

    app.AddRecentSession(app.SessionsFolder() + "a.fps", "Sales & Marketing");
    app.AddRecentSession(app.SessionsFolder() + "b.fps", "b");
    emit file->aboutToShow();
    EXPECT_FALSE(placeholder->isVisible());
    QStringList texts;
    std::map<QString, uint32_t> commands;
    for (QAction* action : file->actions()) {
        // The hidden placeholder shares command 57616 with the first session, hence the visibility
        // check.
        if (action->isVisible() && action->data().toUInt() >= 57616
            && action->data().toUInt() < 57632) {
            texts << action->text();
            commands[action->text()] = action->data().toUInt();
        }
    }
    // The session added last comes first. The ampersand in the name is doubled, since Qt would
    // take a single one as a shortcut mark.
    EXPECT_EQ(texts, QStringList({"&1 b", "&2 Sales && Marketing"}));
    EXPECT_EQ(commands["&1 b"], 57616u);
    // Showing the menu again must replace the old entries, not append to them: command 57617 still
    // occurs once.
    emit file->aboutToShow();
    int count = 0;
    for (QAction* action : file->actions())
        count += action->data().toUInt() == 57617u ? 1 : 0;
    EXPECT_EQ(count, 1);

    // The chosen entry's file is gone: it leaves the list.
    for (QAction* action : file->actions()) {
        if (action->text() == "&1 b")
            action->trigger();
    }
    EXPECT_EQ(app.RecentSessions().Count(), 1);
    // The stored name keeps its single ampersand; the doubling is for the menu text only.
    EXPECT_EQ(app.RecentSessions().GetDisplayName(0), "Sales & Marketing");
}

} // namespace
