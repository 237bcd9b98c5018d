// Orvaneftp's toolbar store and toolbar offscreen: the default Standard toolbar, definitions that
// go to the settings and come back the same, damaged definitions that are not used, captions,
// rows of buttons, tooltips and the frame's bar state.

#include "orvaneftp/ui/CFtpPersistentData.h"
#include "orvaneftp/ui/CFtpToolBar.h"
#include "orvaneftp/ui/tests/FtpFrameBed.h"
#include "orvaneftp/ui/tests/FtpUiTestSupport.h"

#include <QMainWindow>
#include <QToolButton>

#include <memory>
#include <vector>

namespace {

// The tests write toolbar definitions into the sandbox's settings, let a CFtpPersistentData load
// them and look at the toolbars it then has. SavedButtons() can be read straight after loading,
// while button widgets are looked at only once the toolbar has been made in a window and its
// buttons applied. In the other direction, a toolbar marked as modified is written back by
// SaveToolBars(), and a second store can read the result.
class FtpToolBarTest : public ::testing::Test, protected FtpUiSandbox
{
protected:
    // Writes key by key and leaves the section's other keys alone, so a second call can change a
    // single value of a definition already there.
    void writeSection(const QString& name, const std::vector<std::pair<QString, QString>>& values)
    {
        for (const auto& [key, value] : values)
            app.WriteFtpString("Toolbars\\" + name, key, value);
    }

    // A store loaded from the settings, its Standard toolbar made in a window.
    CFtpToolBar* loadStandard(CFtpPersistentData& store)
    {
        // The order matters: load the definitions, create the bar in its window, then apply the
        // buttons. Failure to find or create the bar gives null, which callers must check before
        // using it.
        store.LoadToolBars();
        CFtpToolBar* bar = store.GetToolBar("Standard");
        EXPECT_NE(bar, nullptr);
        if (bar == nullptr || !bar->CreateInFrame(&frame))
            return nullptr;
        bar->ApplySavedButtons();
        return bar;
    }

    // Keeps the bar's order and includes the separators, so the result can be compared entry by
    // entry with DefaultButtons().
    static std::vector<int> Commands(const CFtpToolBar& bar)
    {
        std::vector<int> commands;
        for (int i = 0; i < bar.ButtonCount(); ++i)
            commands.push_back(bar.Button(i).command);
        return commands;
    }

    // A plain main window is enough to hold a toolbar. As a member it is built after the sandbox
    // base has started the application, and destroyed before that base.
    QMainWindow frame;
};

TEST_F(FtpToolBarTest, AnEmptyProfileGivesTheStandardToolbarAndClosingWritesIt)
{
    CFtpPersistentData store(app);
    CFtpToolBar* bar = loadStandard(store);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_TRUE(bar->IsBuiltIn());
    EXPECT_EQ(bar->ToolBarId(), 162);
    // begin() and end() come from two separate calls, which works only while DefaultButtons()
    // refers to the same sequence each time.
    const std::vector<int> defaults(CFtpToolBar::DefaultButtons().begin(),
                                    CFtpToolBar::DefaultButtons().end());
    EXPECT_EQ(Commands(*bar), defaults);
    EXPECT_EQ(defaults.size(), 26u);

    // Nothing is written until a customisation marks the toolbar.
    store.SaveToolBars();
    // Saving an unmarked toolbar leaves its section unwritten, so the name reads back empty, yet
    // the list of names is stored all the same.
    EXPECT_EQ(app.FtpString("Toolbars\\Standard", "Name"), "");
    EXPECT_EQ(app.FtpString("Toolbars", "Names"), "Standard");
    // Removing the first of 26 buttons moves the others down by one: Save goes from 1 to 0 and the
    // first separator from 6 to 5, which is what the stored keys show.
    bar->DeleteButton(0);
    bar->SetModified(true);
    store.SaveToolBars();
    EXPECT_EQ(app.FtpString("Toolbars\\Standard", "Buttons"), "25");
    EXPECT_EQ(app.FtpString("Toolbars\\Standard", "Button_0"), "HostSave");
    EXPECT_EQ(app.FtpString("Toolbars\\Standard", "Button_5"), "Separator");
    // Writing the toolbar clears its mark.
    EXPECT_FALSE(bar->IsModified());
}

TEST_F(FtpToolBarTest, ADefinitionComesBackAsItWasWritten)
{
    // A button entry is a command name, optionally followed by a comma and a caption. Of these
    // five entries two name no known command: NoSuchCommand, and actionupload because of its case.
    writeSection("Mine", {{"Name", "My bar"},
                          {"Type", "whatever"},
                          {"ID", "4711"},
                          {"Dockable", "0"},
                          {"Columns", "3"},
                          {"Buttons", "5"},
                          {"Button_0", "ActionDownload,Get"},
                          {"Button_1", "Separator"},
                          {"Button_2", "NoSuchCommand"},
                          {"Button_3", "actionupload"},
                          {"Button_4", "ViewSynchronise"}});
    // The names are separated by colons, and the empty one between the two colons makes no
    // toolbar.
    app.WriteFtpString("Toolbars", "Names", "Mine::Missing");
    CFtpPersistentData store(app);
    store.LoadToolBars();
    EXPECT_EQ(store.Count(), 2); // Mine, and the Standard made for the missing one
    // Toolbar names, unlike command names, are found regardless of case.
    CFtpToolBar* bar = store.GetToolBar("MINE");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->DisplayName(), "My bar");
    EXPECT_EQ(bar->ToolBarId(), 4711);
    EXPECT_EQ(bar->Columns(), 3);
    // Unknown names (the vocabulary compares with case) are skipped.
    ASSERT_EQ(bar->SavedButtons().size(), 3u);
    EXPECT_EQ(bar->SavedButtons()[0].command, 32798);
    EXPECT_TRUE(bar->SavedButtons()[1].IsSeparator());
    // What was Button_4 is now at index 2, since the two skipped entries leave no gap.
    EXPECT_EQ(bar->SavedButtons()[2].command, 32873);
    EXPECT_EQ(bar->Caption(32798), "Get");

    bar->SetModified(true);
    store.SaveToolBars();
    EXPECT_EQ(app.FtpString("Toolbars", "Names"), "Mine:Standard");
    const QString section = "Toolbars\\Mine";
    EXPECT_EQ(app.FtpString(section, "Buttons"), "3");
    // The type is not carried over from the settings: "whatever" is replaced on saving.
    EXPECT_EQ(app.FtpString(section, "Type"), "Standard");
    EXPECT_EQ(app.FtpString(section, "Button_0"), "ActionDownload,Get");
    EXPECT_EQ(app.FtpString(section, "Button_2"), "ViewSynchronise");
    // The old section had a Button_3. After the save only entries 0 to 2 count, and the leftover
    // key must not survive beside them.
    EXPECT_EQ(app.FtpString(section, "Button_3"), "");

    // A second store reads what the first has just written, which checks writer and reader against
    // each other.
    CFtpPersistentData again(app);
    again.LoadToolBars();
    CFtpToolBar* reread = again.GetToolBar("Mine");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->SavedButtons(), bar->SavedButtons());
    EXPECT_EQ(reread->Caption(32798), "Get");
    EXPECT_EQ(reread->Dockable(), 0);
}

TEST_F(FtpToolBarTest, DamagedDefinitionsAreNotUsed)
{
    // A complete, valid definition with one button. Each case below overwrites one of its values,
    // so the outcome depends on that value alone.
    const std::vector<std::pair<QString, QString>> good = {
        {"Name", "Standard"}, {"ID", "162"},      {"Dockable", "1"},
        {"Columns", "0"},     {"Buttons", "1"},   {"Button_0", "EditCut"}};
    struct Case
    {
        const char* key;
        const char* value;
        bool valid;
    };
    // The cases sit around the limits: an ID of 65535 is taken, while 0 and 70000 are refused. A
    // huge button count is valid although only Button_0 exists; it yields one button, so the count
    // is an upper bound and the entries present decide.
    const std::vector<Case> cases = {
        {"Name", "", false},       {"ID", "0", false},          {"ID", "abc", false},
        {"ID", "70000", false},    {"Dockable", "2", false},    {"Columns", "-1", false},
        {"Buttons", "0", false},   {"Buttons", "x", false},     {"ID", "65535", true},
        {"Columns", "7", true},    {"Buttons", "2147483647", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A null key removes the whole section, so nothing of the previous case remains. This call
        // takes the full path with "FTP\\", which the WriteFtpString() calls leave out.
        app.WriteProfileStringEx("FTP\\Toolbars\\Standard", QString(), QString());
        writeSection("Standard", good);
        writeSection("Standard", {{c.key, c.value}});
        app.WriteFtpString("Toolbars", "Names", "Standard");
        CFtpPersistentData store(app);
        store.LoadToolBars();
        CFtpToolBar* bar = store.GetToolBar("Standard");
        ASSERT_NE(bar, nullptr);
        // A damaged Standard gives way to the built-in one with the default buttons.
        EXPECT_EQ(bar->IsBuiltIn(), !c.valid);
        // A built-in toolbar has no saved buttons after loading; its defaults show up once it is
        // made in a window and applied.
        EXPECT_EQ(bar->SavedButtons().size(), c.valid ? 1u : 0u);
    }
}

TEST_F(FtpToolBarTest, CaptionsGiveEveryButtonATextAndTooltipsTheShortName)
{
    // A single caption in the definition is enough to give all buttons a text: the first shows its
    // own, "Get", and the second falls back to the command's short name, "Upload".
    writeSection("Standard", {{"Name", "Standard"},
                              {"ID", "162"},
                              {"Dockable", "1"},
                              {"Buttons", "3"},
                              {"Button_0", "ActionDownload,Get"},
                              {"Button_1", "ActionUpload"},
                              {"Button_2", "HostOpen"}});
    app.WriteFtpString("Toolbars", "Names", "Standard");
    CFtpPersistentData store(app);
    CFtpToolBar* bar = loadStandard(store);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->ButtonCount(), 3);
    EXPECT_EQ(bar->ButtonWidget(0)->text(), "Get");
    EXPECT_EQ(bar->ButtonWidget(1)->text(), "Upload");
    // The tooltip stays with the command's short name even where a caption replaces the button's
    // text.
    EXPECT_EQ(bar->ButtonWidget(0)->toolTip(), "Download");
    // Open is no button of the standard set: it shows its text.
    EXPECT_TRUE(bar->ButtonWidget(2)->icon().isNull());
    EXPECT_EQ(bar->ButtonWidget(2)->text(), "Open");
    EXPECT_FALSE(bar->ButtonWidget(1)->icon().isNull());

    CFtpPersistentData plain(app);
    // The store made just above reads the settings only in LoadToolBars(), so emptying the list
    // here still takes effect. The Standard section remains, but without its name in the list the
    // built-in toolbar is used.
    app.WriteFtpString("Toolbars", "Names", "");
    CFtpToolBar* standard = loadStandard(plain);
    ASSERT_NE(standard, nullptr);
    standard->SetTransferModeText([] { return QString("Transfer Mode Binary"); });
    // The text comes from the callback, so the callback has to be set before the refresh.
    standard->RefreshTransferModeTip();
    EXPECT_EQ(standard->ButtonWidget(18)->toolTip(), "Transfer Mode Binary");
    EXPECT_EQ(standard->ButtonWidget(13)->toolTip(), "Download");
    EXPECT_EQ(standard->ButtonWidget(13)->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST_F(FtpToolBarTest, ColumnsWrapRowsAndSeparatorsEndTheirRow)
{
    CFtpPersistentData store(app);
    store.LoadToolBars();
    CFtpToolBar* bar = store.GetToolBar("Standard");
    ASSERT_NE(bar, nullptr);
    // The column count is set before the buttons are applied; AppliedColumns() then gives the
    // count the rows were laid out with.
    bar->SetColumns(5);
    ASSERT_TRUE(bar->CreateInFrame(&frame));
    bar->ApplySavedButtons();
    EXPECT_EQ(bar->AppliedColumns(), 5);
    // New, Save, Connect, Disconnect, Reconnect | Run Script, sep | Cut ... Undo (5) sep | ...
    std::vector<int> rowEnds;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        if (bar->Button(i).EndsRow())
            rowEnds.push_back(i);
    }
    // Buttons 0 to 4 fill the first row of five, and the separator at 6 ends the second early.
    // Buttons 7 to 11 are five again, but the row ends at 12, because a separator straight after a
    // full row still belongs to it. The last row, 23 to 25, has no end mark.
    EXPECT_EQ(rowEnds, (std::vector<int>{4, 6, 12, 17, 22}));
}

TEST_F(FtpToolBarTest, TheBarStateIsLoadedOnlyWhenEveryBarItNamesExists)
{
    CFtpPersistentData store(app);
    store.LoadToolBars();
    const QString section = CFtpPersistentData::BarStateSection(4.008);
    EXPECT_EQ(section, "Release 4.0\\ToolBars");
    // An empty result means no usable state. It differs from a stored false, so the comparisons
    // with false below also prove that a state was found.
    EXPECT_EQ(store.LoadBarStateChecked(section), std::nullopt);
    store.SaveBarState(section, false);
    EXPECT_EQ(store.LoadBarStateChecked(section), false);

    // A bar of the store's ids is known; one that no toolbar has spoils the whole state.
    app.WriteFtpInt(section + "-Summary", "Bars", 3);
    // Bars are numbered from 0, so a count of 3 covers Bar0 to Bar2. Bar1 names the Standard
    // toolbar's id; Bar2 names one that no toolbar in this store has.
    app.WriteFtpInt(section + "-Bar1", "BarID", 162);
    app.WriteFtpInt(section + "-Bar2", "BarID", 4711);
    EXPECT_EQ(store.LoadBarStateChecked(section), std::nullopt);
    // A missing id ends the list, which is shortened to it.
    app.WriteProfileStringEx("FTP\\" + section + "-Bar2", QString(), QString());
    app.WriteFtpInt(section + "-Summary", "Bars", 1000000);
    EXPECT_EQ(store.LoadBarStateChecked(section), false);
    // With Bar2 gone the list ends after Bar0 and Bar1, and the count of 1000000 is corrected to 2
    // in the settings themselves.
    EXPECT_EQ(app.FtpInt(section + "-Summary", "Bars", 0), 2);
}

// These tests use the client's real main frame. There is no SetUp because each test makes the
// frame itself, one of them twice; TearDown drops it while the application still exists.
class FtpFrameToolBarTest : public ::testing::Test, protected FtpUiSandbox, protected FtpFrameBed
{
protected:
    void TearDown() override { drop(); }
    CMainFrame& makeFrame() { return FtpFrameBed::makeFrame(app); }
};

TEST_F(FtpFrameToolBarTest, EveryButtonIsSafeWithoutASession)
{
    makeFrame();
    CFtpToolBar* bar = frame->GetStandardToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), frame.get());
    QStringList dialogs;
    // Records each dialog's title and rejects it, so that none waits for a user. The handler is
    // global and refers to a local list, so the previous one must be put back before the test
    // ends.
    const auto previous = platform::setModalDialogHandler([&dialogs](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    // The signal is emitted directly, so a command is tried even if its button is disabled.
    // Entries of 0 carry no command and are passed over.
    for (int32_t command : CFtpToolBar::DefaultButtons()) {
        if (command != 0)
            emit bar->commandTriggered(command);
    }
    platform::setModalDialogHandler(previous);
    // New and Connect ask with their dialogs, Log Files shows the logs; nothing else runs
    // without a session.
    EXPECT_EQ(dialogs, QStringList({"New Session Setup - Orvane FTP", "Connect to Host - Orvane FTP",
                                    "Log Files"}));
    for (int slot = 0; slot < CFtpDoc::kSlots; ++slot)
        EXPECT_FALSE(doc->InUse(slot)) << slot;
}

TEST_F(FtpFrameToolBarTest, ClosingKeepsTheToolbarAndWhetherItShows)
{
    makeFrame();
    ASSERT_NE(frame->GetStandardToolBar(), nullptr);
    frame->show();
    EXPECT_TRUE(frame->IsToolBarVisible());
    // This command toggles the toolbar, which is visible at this point, so triggering it once
    // hides it.
    frame->Action(59392)->trigger();
    EXPECT_FALSE(frame->IsToolBarVisible());
    // Without the mark, closing would store only the list of names and not the toolbar's 26
    // buttons.
    frame->GetStandardToolBar()->SetModified(true);
    frame->close();
    EXPECT_EQ(app.FtpString("Toolbars", "Names"), "Standard");
    EXPECT_EQ(app.FtpString("Toolbars\\Standard", "Buttons"), "26");
    // The first frame has to be gone before a second is made from the same settings, which stands
    // for the next start of the program.
    drop();

    makeFrame();
    frame->show();
    EXPECT_FALSE(frame->IsToolBarVisible());
    // The toolbar now comes from its stored section, so it no longer counts as built in, although
    // its buttons were never changed.
    EXPECT_FALSE(frame->GetStandardToolBar()->IsBuiltIn());
}

} // namespace
