// The main frame's menus, bars and full screen, offscreen: the menu bar's popups per policy, the
// macro and script lists per list state, the update step's greying, the Connect command, the
// status bar's panes and its bit in the profile, full screen and back.
#include "termora/shell/tests/FrameTestBed.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/CAboutDialog.h"
#include "platform/ModalDialog.h"
#include "platform/KeyIdentity.h"
#include "termora/dialogs/CProgressDialog.h"
#include "termora/dialogs/CTermoraColorsDialog.h"
#include "termora/dialogs/CTermoraConnectDialog.h"
#include "termora/dialogs/CTermoraDisplayDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "termora/dialogs/CTermoraFullScreenPrompt.h"
#include "termora/dialogs/CTermoraPreferencesDialog.h"
#include "termora/dialogs/CTermoraTerminalDialog.h"
#include "termora/dialogs/CTypeKeyDialog.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/printscreen/ScreenFileWriter.h"
#include "termora/engine/screen/ScreenColours.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/shell/AppPreferencesEnvironment.h"
#include "termora/shell/CTermoraView.h"
#include "termora/shell/MainMenuResource.h"
#include "termora/shell/ScriptEditor.h"
#include "termora/shell/StatusBarPane.h"
#include "testsupport/EnvironmentGuard.h"
#include "testsupport/FakeUrlHandler.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using ColorsIds = CTermoraColorsDialog::Control;
using ConnectIds = CTermoraConnectDialog::Control;
using DisplayIds = CTermoraDisplayDialog::Control;
using FullScreenIds = CTermoraFullScreenPrompt::Control;
using PreferencesIds = CTermoraPreferencesDialog::Control;
using SessionIds = CTermoraEditSessionDialog::Control;
using TerminalIds = CTermoraTerminalDialog::Control;
using TypeKeyIds = CTypeKeyDialog::Control;

using frametest::FrameBed;
using namespace Qt::StringLiterals;

namespace {

// Mnemonic ampersands stay in the titles, so a comparison pins the order of the popups and their
// access keys as well as their words.
QStringList titles(const QList<QMenu*>& menus)
{
    QStringList texts;
    for (const QMenu* menu : menus)
        texts.append(menu->title());
    return texts;
}

// The texts and ids of a submenu's items, separators as "-".
QStringList entries(const QMenu& menu)
{
    // An item reads as its command number, a space and its text with the ampersand kept, for
    // instance "33340 (Empty)". One list comparison thus checks order, ids, mnemonics and the
    // places of the separators together.
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            texts.append(u"-"_s);
        else
            texts.append(QStringLiteral("%1 %2").arg(MainMenuResource::CommandOf(action)).arg(action->text()));
    }
    return texts;
}

// Goes through the main menus in bar order and gives the first match. FindCommand also looks
// inside submenus, since the ids of the macro and script lists are found this way. A null result
// means that no main menu holds the id, which the test of the removed items relies on.
QAction* item(const CMainFrame& frame, std::uint32_t id)
{
    for (QMenu* menu : frame.MainMenus()) {
        if (QAction* found = MainMenuResource::FindCommand(*menu, id))
            return found;
    }
    return nullptr;
}

// The item after the update step of its menu.
QAction* updated(CMainFrame& frame, std::uint32_t id)
{
    // An id that the menus lack gives null and skips the update. Callers that dereference the
    // result at once therefore have to pass an id the menus hold at that moment; a numbered script
    // entry, for example, exists after UpdateScriptMenus has listed it.
    QAction* action = item(frame, id);
    if (action)
        frame.UpdateCommand(*action);
    return action;
}

// Fills the store so that the recent list reads in the order of names. Given {M1, M2}, it adds M2
// first and M1 last, which leaves M1 on top and gives it number 1. The index is signed, so an
// empty list starts at -1 and the loop does not run.
void addMacros(CTermoraPersistentData& store, const QStringList& names,
               std::uint32_t family = kFamilyVt220)
{
    // The recent list puts the last added first.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        // The macro itself and its place in the recent list are two separate entries. The lists
        // need both: a recent name without a macro of the session's terminal group gets no number.
        store.AddMacro(std::make_shared<CTermoraMacro>(names[i], family), false);
        store.AddRecentMacro(names[i]);
    }
}

TEST(MainFrameMenus, TheMenuBarHoldsItsPopupsWithoutTheRemovedItems)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // Internet's commands come from a module this system lacks: the popup goes.
    EXPECT_EQ(titles(frame.MainMenus()),
              (QStringList{u"&Host"_s, u"&Edit"_s, u"&View"_s, u"&Setup"_s, u"&Macros"_s,
                           u"&Help"_s}));
    // The frame is not shown in this test, and isVisible() is false for the children of a hidden
    // window. isVisibleTo() asks whether the bar would show if the frame did.
    EXPECT_TRUE(frame.menuBar()->isVisibleTo(&frame));
    for (std::uint32_t removed : {menuid::SpecialCharactersToolbar, menuid::WordWrap,
                                  menuid::WordWrapInsert, menuid::MoreMacros, menuid::Finger}) {
        // The lookup covers submenus too, so an item that had merely moved to another popup would
        // still be found and fail here.
        EXPECT_EQ(item(frame, removed), nullptr) << removed;
    }
    EXPECT_NE(item(frame, menuid::Connect), nullptr);
    EXPECT_EQ(frame.HostMenu()->actions().last()->text(), u"E&xit"_s);
    // The desktop shortcut is set up from the Setup menu.
    const QAction* shortcut =
        MainMenuResource::FindCommand(*frame.MainMenus()[menuid::kSetup], menuid::DesktopShortcut);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->text(), u"Desktop Shortc&ut..."_s);
    // Together with the lookup above this proves that the command moved: it is in Setup and no
    // longer in Host.
    EXPECT_EQ(MainMenuResource::FindCommand(*frame.HostMenu(), menuid::DesktopShortcut), nullptr);
}

TEST(MainFrameMenus, PoliciesGreyOrHideTheirMenus)
{
    struct Case
    {
        const char* what;
        CMainFrame::MenuPolicies policies;
        bool setup, macros, macroEdit, menuBar;
    };
    // Policies start with their flags off, and the copies below switch on one flag apiece. A popup
    // that goes grey in a case can then be put down to that one policy.
    CMainFrame::MenuPolicies none;
    CMainFrame::MenuPolicies sessionChanges;
    sessionChanges.sessionChangesDisabled = true;
    CMainFrame::MenuPolicies macrosMenu;
    macrosMenu.macrosMenuDisabled = true;
    CMainFrame::MenuPolicies recording;
    recording.macroRecordingDisabled = true;
    CMainFrame::MenuPolicies menuBar;
    menuBar.menuBarDisabled = true;
    CMainFrame::MenuPolicies internet;
    internet.internetMenuDisabled = true;
    // The last four columns are the states expected of the Setup popup, the Macros popup, the
    // submenu for editing macros and the menu bar. The row for the Internet policy expects no
    // difference from "none", because that popup is absent with or without the policy.
    const Case cases[] = {
        {"none", none, true, true, true, true},
        {"DisableSessionChanges", sessionChanges, false, true, true, true},
        {"DisableMacrosMenu", macrosMenu, true, false, true, true},
        {"DisableMacroRecording", recording, true, true, false, true},
        {"DisableMenuBar", menuBar, true, true, true, false},
        {"DisableInternetMenu", internet, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameBed bed;
        auto& frame = bed.MakeFrame();
        // MakeFrame has already built the menus with the default policies. The popups and the bar
        // take the new ones when LoadMainMenu runs again, so the assignment has to come before
        // that call.
        frame.policies = c.policies;
        frame.LoadMainMenu();
        const QList<QMenu*> menus = frame.MainMenus();
        // Six popups after a second load also show that the old ones were replaced and not added
        // to. The check guards the indexing below, which would run past the end of a shorter list.
        ASSERT_EQ(menus.size(), 6);
        EXPECT_EQ(menus[menuid::kSetup]->menuAction()->isEnabled(), c.setup);
        EXPECT_EQ(menus[menuid::kMacros]->menuAction()->isEnabled(), c.macros);
        // The submenu is found through a command it holds, so its title and its place among the
        // other items don't matter here.
        QMenu* edit = MainMenuResource::FindSubmenuHolding(*menus[menuid::kMacros],
                                                           menuid::EditMacro);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->menuAction()->isEnabled(), c.macroEdit);
        EXPECT_EQ(frame.menuBar()->isVisibleTo(&frame), c.menuBar);
        // The context menu follows the same policies.
        const std::unique_ptr<QMenu> context = frame.MakeContextMenu();
        // The context menu begins with the same popups in the same order as the bar, which is why
        // the main menu's index finds Setup in it.
        EXPECT_EQ(context->actions()[menuid::kSetup]->isEnabled(), c.setup);
    }
}

// The four macro submenus share one rule for their entries: the first nine usable recent macros
// with the digits 1 to 9, then an item for the rest. What counts as usable depends on the active
// session, so the same store gives different lists before, during and after a session.
TEST(MainFrameMenus, MacroListsNumberNineMacrosAndOfferTheRest)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names.append(QStringLiteral("M%1").arg(i));
    addMacros(*bed.store, names);
    // A recent name whose macro is gone, or whose macro is of another terminal group than the
    // session's, takes no number.
    bed.store->AddRecentMacro(u"Gone"_s);
    // Added last, "Other" and "Gone" stand before M1 in the recent list. If either took a number,
    // M1 would no longer be the first entry, so the exact comparison below would show it.
    addMacros(*bed.store, {u"Other"_s}, kFamily3278);
    // The submenu is found by its first command id, which the greyed placeholder carries as well.
    // The pointer is kept for the whole test, so a refill has to change the contents of this menu
    // and not put another menu in its place.
    QMenu* replay = MainMenuResource::FindSubmenuHolding(*frame.MacrosMenu(), menuid::ReplayMacro);
    ASSERT_NE(replay, nullptr);

    // Without a session: the greyed placeholder alone.
    frame.UpdateMacroMenus();
    EXPECT_EQ(entries(*replay), (QStringList{u"33340 (Empty)"_s}));
    EXPECT_FALSE(replay->actions()[0]->isEnabled());

    bed.OpenSessions(1);
    frame.UpdateMacroMenus();
    QStringList expected;
    // For k = 0 this gives "33340 &1 M1" and for k = 8 "33348 &9 M9". The item for the remaining
    // macros follows on at 33349. The second placeholder occurs twice and one arg() call fills
    // both places.
    for (int k = 0; k < 9; ++k)
        expected.append(QStringLiteral("%1 &%2 M%2").arg(33340 + k).arg(k + 1));
    expected.append(u"33349 More Macros..."_s);
    EXPECT_EQ(entries(*replay), expected);
    for (std::uint32_t base : {menuid::EditMacro, menuid::DeleteMacro, menuid::AssignMacroKey}) {
        QMenu* list = MainMenuResource::FindSubmenuHolding(*frame.MacrosMenu(), base);
        ASSERT_NE(list, nullptr);
        // Ten is the nine numbered macros plus the item that offers the rest; M10 to M12 have no
        // entry of their own.
        EXPECT_EQ(list->actions().size(), 10) << base;
        // The numbering of a list starts at the id of its submenu's first command, so the position
        // of an entry is its id less that base.
        EXPECT_EQ(MainMenuResource::CommandOf(list->actions()[0]), base);
    }
    EXPECT_TRUE(updated(frame, menuid::ReplayMacro)->isEnabled());
    EXPECT_TRUE(updated(frame, menuid::EditMacro)->isEnabled());
    EXPECT_TRUE(updated(frame, menuid::AssignMacroKey)->isEnabled());

    // Closing the session empties the lists again.
    frame.CloseSession(frame.GetActiveSession());
    // The lists follow the active session at the time of this call, so it has to come after the
    // close. With no session there is no terminal group to match, and the store's macros are left
    // out although they still exist.
    frame.UpdateMacroMenus();
    EXPECT_EQ(entries(*replay), (QStringList{u"33340 (Empty)"_s}));
}

// Both script submenus show the same nine recent files, but under different command numbers, and
// keep their browse item below a separator. With nothing recent, the browse item stands alone
// without the separator.
TEST(MainFrameMenus, ScriptListsShowTheFirstNineFileNames)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    QMenu* run = MainMenuResource::FindSubmenuHolding(*frame.HostMenu(), menuid::RunScriptBrowse);
    QMenu* edit = MainMenuResource::FindSubmenuHolding(*frame.HostMenu(), menuid::EditScriptBrowse);
    // Both pointers are dereferenced from here on, and a null one would crash the run and not just
    // fail this test.
    ASSERT_TRUE(run && edit);
    EXPECT_EQ(entries(*run), (QStringList{u"32854 &Browse..."_s}));

    // Fifteen scripts of the data folder, the last one started first in the list.
    for (int i = 15; i >= 1; --i) {
        // Counting down from 15 makes s1.txt the most recent file, so it takes number 1. The files
        // s10.txt to s15.txt fall outside the nine places.
        const QString path = bed.folder + QStringLiteral("s%1.txt").arg(i);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        bed.store->AddRecentScript(path);
    }
    frame.UpdateScriptMenus();
    QStringList expectedRun;
    QStringList expectedEdit;
    for (int i = 0; i < 9; ++i) {
        // i = 0 gives "33401 &1 s1.txt" here and "33491 &1 s1.txt" in the edit list; i = 8 gives
        // 33409 and 33499. The entries show the file name without its folder.
        expectedRun.append(QStringLiteral("%1 &%2 s%2.txt").arg(33401 + i).arg(i + 1));
        expectedEdit.append(QStringLiteral("%1 &%2 s%2.txt").arg(33491 + i).arg(i + 1));
    }
    expectedRun << u"-"_s << u"32854 &Browse..."_s;
    // The browse item for editing has the number just below its list, 33490 before 33491, while
    // the one for running, 32854, lies outside its list's range.
    expectedEdit << u"-"_s << u"33490 &Browse..."_s;
    EXPECT_EQ(entries(*run), expectedRun);
    EXPECT_EQ(entries(*edit), expectedEdit);
    // Rebuilding keeps one list, not two.
    frame.UpdateScriptMenus();
    EXPECT_EQ(entries(*run), expectedRun);

    // Running and editing the listed scripts are offered; no script runs, so none can be
    // cancelled.
    EXPECT_TRUE(updated(frame, menuid::FirstRunScript)->isEnabled());
    // The base id plus 8 is the ninth and last entry. Testing both ends shows that the update step
    // covers the whole range and not just its first id.
    EXPECT_TRUE(updated(frame, menuid::FirstRunScript + 8)->isEnabled());
    EXPECT_TRUE(updated(frame, menuid::RunScriptBrowse)->isEnabled());
    EXPECT_TRUE(updated(frame, menuid::FirstEditScript + 8)->isEnabled());
    EXPECT_FALSE(updated(frame, menuid::CancelScript)->isEnabled());
}

TEST(MainFrameMenus, TheUpdateStepEnablesWhatWorksAndGreysTheRest)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // One table serves two passes over the same frame, before and after a session opens. A row
    // whose two values differ marks a command that depends on having a session; a row with equal
    // values marks one that a single open session does not change.
    struct Case
    {
        std::uint32_t id;
        bool enabledWithout; // no session open
        bool enabledWith;    // one session open
    };
    const Case cases[] = {
        {menuid::Connect, true, true},
        {menuid::Exit, true, true},
        {menuid::StatusBar, true, true},
        {menuid::FullScreen, true, true},
        {menuid::About, true, true},
        {menuid::OperatorInformationArea, false, true},
        {menuid::ResponseTime, false, false}, // no response measured yet
        {32851, false, false},                // Next Session with one session
        {menuid::Sessions, true, true},       // on the first profile without a session
        // A page of the settings sets up the shown session.
        {menuid::SetupHost, false, true},
        {menuid::SetupSecurity, false, true},
        {menuid::DesktopShortcut, true, true},
        // Parts that are not built are greyed, never silent.
        {menuid::Close, false, false},
        {menuid::Preferences, true, true},
        {57634, false, false},
        {menuid::StandardToolbar, true, true},
        {menuid::KeypadToolbar, false, true}, // the session's bars
        {menuid::CancelScript, false, false},
        // Macros: recording starts with a session; nothing records or replays yet.
        {33332, false, true},
        {33333, false, false},
        {33428, false, false},
    };
    // updated() runs the update step afresh at each lookup, so the same actions can be asked again
    // in the second pass without rebuilding the menus.
    for (const Case& c : cases)
        EXPECT_EQ(updated(frame, c.id)->isEnabled(), c.enabledWithout) << c.id;
    bed.OpenSessions(1);
    for (const Case& c : cases)
        EXPECT_EQ(updated(frame, c.id)->isEnabled(), c.enabledWith) << c.id;
    EXPECT_EQ(updated(frame, menuid::About)->text(), u"&About Termora..."_s);
    // The status bar's item is checked because the open session's profile has the bar on; full
    // screen has not been entered.
    EXPECT_TRUE(updated(frame, menuid::StatusBar)->isChecked());
    EXPECT_FALSE(updated(frame, menuid::FullScreen)->isChecked());
}

// Under the session-changes policy the logging items are greyed and do nothing, from the menu or
// a key: logging stays as the profile set it.
TEST(MainFrameMenus, LoggingItemsFollowTheSessionChangesPolicy)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    auto* view = new CTermoraView(&frame, u"Termora"_s);
    frame.SetView(view, view);
    QTemporaryDir folder;
    auto profile = bed.AddProfile(u"Logged"_s);
    // The log file is named before the session opens from the profile. The session then has
    // somewhere to log to but starts with logging off, as the first phase below finds it.
    profile->LogFile = folder.filePath(u"session.log"_s);
    CTermoraSession* session = frame.OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    constexpr std::uint32_t kEnable = menuid::EnableLogging, kDisable = menuid::DisableLogging,
                            kToggle = menuid::ToggleLogging;

    // The menus are not loaded again here: the update step and the commands read the policy at the
    // time they run, so the switch works on a frame that is already built.
    frame.policies.sessionChangesDisabled = true;
    EXPECT_FALSE(updated(frame, kEnable)->isEnabled());
    // RunCommand goes straight to the command, past the greyed item, in the way a key would.
    // Greying alone is therefore not enough: the command has to check the policy itself.
    frame.RunCommand(kEnable);
    frame.RunCommand(kToggle);
    EXPECT_FALSE(session->ScreenFiles().LoggingEnabled());

    frame.policies.sessionChangesDisabled = false;
    EXPECT_TRUE(updated(frame, kEnable)->isEnabled());
    frame.RunCommand(kEnable);
    // The last phase needs logging to be on. Without this assertion its final check would be about
    // a session that had not begun to log.
    ASSERT_TRUE(session->ScreenFiles().LoggingEnabled());

    // The same policy is now tried in the other direction. While logging runs, neither switching
    // off nor toggling may end it, so the policy freezes the state and does not merely forbid a
    // start.
    frame.policies.sessionChangesDisabled = true;
    EXPECT_FALSE(updated(frame, kDisable)->isEnabled());
    frame.RunCommand(kDisable);
    frame.RunCommand(kToggle);
    EXPECT_TRUE(session->ScreenFiles().LoggingEnabled());
}

TEST(MainFrameMenus, AssignKeyCapturesAKeyForTheMacroWhichTheListsThenShow)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    addMacros(*bed.store, {u"Logon"_s});
    bed.OpenSessions(1);
    frame.UpdateMacroMenus();
    QStringList shown;
    // The handler takes the place of a modal dialog's own event loop: it gets the dialog, operates
    // it and returns the result. It refers to local variables, so it is taken out again before
    // they go out of scope.
    platform::setModalDialogHandler([&](QDialog& dialog) {
        shown.append(dialog.objectName());
        if (auto* capture = dynamic_cast<CTypeKeyDialog*>(&dialog)) {
            // The key is pressed and released with the same modifiers before the dialog is
            // accepted, so the capture is complete by then. VK_F1 + 10 is F11, as the label at the
            // end of the test shows.
            capture->KeyDown(platform::VK_F1 + 10, 0x57, platform::KeyModAlt | platform::KeyModShift);
            capture->KeyUp(platform::VK_F1 + 10, 0x57, platform::KeyModAlt | platform::KeyModShift);
            capture->accept();
        }
        // accept() has set the result to Accepted for the key dialog. Another dialog arriving here
        // would be untouched and return Rejected, and its name would then show up in the list of
        // shown dialogs.
        return dialog.result();
    });
    frame.RunCommand(menuid::AssignMacroKey);
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(shown, QStringList{ControlName(TypeKeyIds::Dialog)});
    // The assignment goes to the keyboard map that the active session's profile names, so the map
    // is looked up by that name and not by a fixed one.
    const std::shared_ptr<CTermoraKeyboardMap> map =
        bed.store->FindKeyboardMap(frame.GetActiveSession()->Profile().KeyboardMapName);
    ASSERT_NE(map, nullptr);
    const KEYMAPENTRY* entry = map->FindByFunction(kPlayMacroFunction, u"Logon"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->virtualKey, platform::VK_F1 + 10);
    EXPECT_EQ(entry->group, KeyGroupMacro);
    // Saved at once.
    EXPECT_FALSE(map->IsModified());
    // UpdateMacroMenus is not called again after the assignment: the command itself has to refresh
    // the lists for the new key to be in the text.
    QMenu* replay = MainMenuResource::FindSubmenuHolding(*frame.MacrosMenu(), menuid::ReplayMacro);
    ASSERT_NE(replay, nullptr);
    // In a Qt menu the text after a tab is drawn in the shortcut column. The entry keeps its
    // number and name on the left, and the key appears on the right.
    EXPECT_EQ(replay->actions()[0]->text(), u"&1 Logon\tShift+Alt+F11"_s);
}

// The setting is checked in two places because either could be missed alone: the bit in the stored
// preferences, and the window flag of the frame that is already open.
TEST(MainFrameMenus, PreferencesAppliesAlwaysOnTopAfterOk)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    QStringList shown;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        shown.append(dialog.objectName());
        // findChild gives null in a dialog that has no such box, so a different dialog would be
        // accepted unchanged and then fail the comparison of the names.
        if (auto* box = dialog.findChild<QCheckBox*>(ControlName(PreferencesIds::AlwaysOnTop)))
            box->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    frame.RunCommand(menuid::Preferences);
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(shown, QStringList{ControlName(PreferencesIds::Dialog)});
    EXPECT_TRUE(bed.store->configuration.preferences & ProgramConfiguration::kAlwaysOnTop);
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Moving the data folder: the copy dialog runs over the frame and its outcome is the answer.
TEST(MainFrameMenus, PreferencesCopyTheSettingsFilesThroughTheCopyDialog)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    QTemporaryDir folders;
    const QString from = folders.path() + u"/old/"_s;
    const QString to = folders.path() + u"/new/"_s;
    ASSERT_TRUE(QDir().mkpath(from));
    ASSERT_TRUE(QDir().mkpath(to));
    ASSERT_TRUE(testfiles::writeBytes(from + u"Host.tsp"_s, "[Session Profile]\nName=Host\n"));
    // The environment is used directly, without the preferences dialog, so the result of the copy
    // can be read from its return value.
    AppPreferencesEnvironment environment(*bed.store, &frame, nullptr);
    QWidget* owner = nullptr;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        owner = dialog.parentWidget();
        // The cast is unchecked, so the handler suits only calls whose modal dialog is the
        // progress dialog. The click on OK closes it in the way a user would, and the dialog's
        // result goes back to the copy.
        static_cast<CProgressDialog&>(dialog).OkButton()->click();
        return dialog.result();
    });
    EXPECT_TRUE(environment.CopyConfigurationFiles(from, to));
    // With the frame as its parent the dialog belongs to that window; without a parent it could
    // end up behind it.
    EXPECT_EQ(owner, &frame);
    EXPECT_EQ(testfiles::readBytes(to + u"Host.tsp"_s), QByteArray("[Session Profile]\nName=Host\n"));
    // Nothing to copy is a failed copy, said in a message.
    ASSERT_TRUE(QDir().mkpath(folders.path() + u"/empty/"_s));
    // The count is taken just before the call, so the comparison finds the one message of the
    // failed copy whatever was said earlier.
    const std::size_t messages = bed.boxes.requests().size();
    EXPECT_FALSE(environment.CopyConfigurationFiles(folders.path() + u"/empty/"_s, to));
    EXPECT_EQ(bed.boxes.requests().size(), messages + 1);
    platform::setModalDialogHandler(nullptr);
}

// The current data folder typed otherwise ("./" at its end, a link to it) with every question
// answered Yes: it is the same folder, so nothing is copied onto itself and every file stays whole.
TEST(MainFrameMenus, PreferencesGivenTheCurrentFolderSpeltOtherwiseKeepEveryFileWhole)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QString link = bed.sandbox.root() + u"/link"_s;
    ASSERT_TRUE(QFile::link(bed.folder, link));
    const char* names[] = {"Extra.ini", "Host.tsp", "Map.tkm", "Blue.tcs", "Bar.ttb",
                           "Logon.mac", "Notes.txt"};
    // The contents include the file's own name, so a file that was emptied, cut short or
    // overwritten with another one's contents is told from a whole one.
    for (const char* name : names)
        ASSERT_TRUE(testfiles::writeBytes(bed.folder + QString::fromLatin1(name),
                                          QByteArray("contents of ") + name));
    // The folder's path ends in a slash, so the first spelling ends in "/./". The other two go
    // through the link, without and with a closing slash. A plain comparison of strings would take
    // all three for a new folder.
    for (const QString& spelling : {bed.folder + u"./"_s, link, link + u"/"_s}) {
        testsupport::ScriptedDialogs dialogs;
        dialogs.push(QDialog::Accepted, {{ControlName(PreferencesIds::Folder), spelling}});
        dialogs.push(QDialog::Accepted, {});   // the copy, should it be offered
        // These answers stand ready so that an offered copy would go through to the end and do its
        // harm visibly. That the list of requests stays empty shows that the question did not come
        // up at all.
        testsupport::ScriptedMessageBoxes boxes{platform::IDYES, platform::IDYES, platform::IDYES};
        frame.RunCommand(menuid::Preferences);
        ASSERT_FALSE(dialogs.shown().empty());
        EXPECT_EQ(dialogs.shown()[0].name, ControlName(PreferencesIds::Dialog));
        // The preferences dialog is the one dialog shown, so the second scripted answer, meant for
        // a copy, was not used.
        EXPECT_EQ(dialogs.shown().size(), 1u) << spelling.toStdString();
        EXPECT_TRUE(boxes.requests().empty()) << spelling.toStdString();
        for (const char* name : names)
            EXPECT_EQ(testfiles::readBytes(bed.folder + QString::fromLatin1(name)),
                      QByteArray("contents of ") + name)
                << spelling.toStdString() << " " << name;
        // The data path setting stays empty, so the other spelling is not stored as though the
        // folder had moved.
        EXPECT_TRUE(bed.app.GetProfileStringEx(u"Configuration"_s, u"DataPath"_s).isEmpty());
    }
}

TEST(MainFrameMenus, TheContextMenuEndsWithMinimizeAndMaximizeOrRestore)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // With no preference bits set, the full screen command below shows no reminder first, so the
    // test needs no answer for a dialog.
    bed.store->configuration.preferences = 0;
    auto tail = [&] {
        const std::unique_ptr<QMenu> menu = frame.MakeContextMenu();
        const QList<QAction*> actions = menu->actions();
        QStringList texts;
        // Starts two from the end, so the check does not depend on how many items come before. The
        // count of popups then confirms that the six main menus are in this menu too.
        for (qsizetype i = actions.size() - 2; i < actions.size(); ++i)
            texts.append(QStringLiteral("%1 %2").arg(MainMenuResource::CommandOf(actions[i])).arg(actions[i]->text()));
        int popups = 0;
        for (const QAction* action : actions)
            popups += action->menu() ? 1 : 0;
        EXPECT_EQ(popups, 6);
        return texts;
    };
    EXPECT_EQ(tail(), (QStringList{u"32782 Mi&nimize"_s, u"32784 M&aximize"_s}));
    // Full screen changes the last item, both its text and its command id: 33310 takes the place
    // of 32784. Minimize stays as it was.
    frame.RunCommand(menuid::FullScreen);
    EXPECT_EQ(tail(), (QStringList{u"32782 Mi&nimize"_s, u"33310 &Restore"_s}));
}

TEST(MainFrameMenus, AboutShowsTheAboutBox)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    QString title;
    // The checks run inside the handler, while the dialog is known to exist; the title is copied
    // out for the comparison afterwards.
    platform::setModalDialogHandler([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(CAboutDialog::Control::Dialog));
        title = dialog.windowTitle();
        return int(QDialog::Accepted);
    });
    frame.RunCommand(menuid::About);
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(title, u"About Termora"_s);
}

// Help > Trace Socket: the first run asks for the file (a binary trace by default) and starts
// the trace, which the item then shows checked; the next run stops it. A file that exists is
// replaced, appended to or left alone, as the question's answer says. The first file chosen is
// the one a trace at start-up opens.
TEST(MainFrameMenus, TraceSocketAsksForTheFileAndStartsOrStopsTheTrace)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QString path = bed.folder + u"wire.trc"_s;
    QString title;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* files = dynamic_cast<QFileDialog*>(&dialog);
        // An ASSERT in a handler that returns a value would not compile, since it leaves the
        // function with a plain return. The expectation therefore records the failure, and the
        // test for null below does the leaving.
        EXPECT_NE(files, nullptr);
        if (!files)
            return int(QDialog::Rejected);
        title = files->windowTitle();
        files->selectFile(path);
        dialog.accept();
        return dialog.result();
    });
    const auto traceSocket = [&] { return frame.RunCommand(menuid::TraceSocket); };
    // Both conditions count: a trace that is active but paused is treated as stopped, so
    // IsActive() alone would not tell whether the command had ended it.
    const auto traceRunning = [&] { return frame.Trace()->IsActive() && !frame.Trace()->IsPaused(); };
    const auto fileSize = [&] { return QFileInfo(path).size(); };

    ASSERT_TRUE(traceSocket());
    EXPECT_EQ(title, u"Select Trace File Name - Termora"_s);
    EXPECT_TRUE(traceRunning());
    EXPECT_TRUE(updated(frame, menuid::TraceSocket)->isChecked());
    // The default of -1 sets a missing entry apart from a stored 0 or 1, so this proves that the
    // choice was written down.
    EXPECT_EQ(bed.app.GetProfileIntEx(u"Configuration"_s, u"TraceFileBinary"_s, -1), 1);
    EXPECT_EQ(bed.app.GetProfileStringEx(u"Configuration"_s, u"TraceFilePath"_s), path);
    ASSERT_TRUE(traceSocket());
    EXPECT_FALSE(traceRunning());
    EXPECT_FALSE(updated(frame, menuid::TraceSocket)->isChecked());
    const qint64 first = fileSize();
    // The file holds something even though no session was opened, which gives the rounds below a
    // size to compare with.
    ASSERT_GT(first, 0);

    // The order of the rows matters. No appends and makes the file longer; Yes then starts a new
    // file, which is no longer than the appended one; Cancel starts nothing and leaves the size
    // alone.
    const struct
    {
        int answer;
        bool started;
        bool grows; // than the file before
    } answers[] = {
        {platform::IDNO, true, true},
        {platform::IDYES, true, false},
        {platform::IDCANCEL, false, false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        const qint64 before = fileSize();
        // The answer has to be queued before the command runs, because the question comes up
        // inside it.
        bed.boxes.push(a.answer);
        const std::size_t asked = bed.boxes.requests().size();
        ASSERT_TRUE(traceSocket());
        ASSERT_EQ(bed.boxes.requests().size(), asked + 1);
        EXPECT_TRUE(bed.boxes.requests().back().text.startsWith(u"File "_s + path + u" already exists."_s));
        EXPECT_EQ(traceRunning(), a.started);
        // A started trace is stopped before the size is read, and so that the next round's command
        // starts a trace and does not stop one. After Cancel nothing runs, and a further command
        // would ask again, so it is left out.
        if (traceRunning()) {
            ASSERT_TRUE(traceSocket());
        }
        EXPECT_EQ(fileSize() > before, a.grows) << fileSize() << " " << before;
    }
    platform::setModalDialogHandler(nullptr);
}

// TraceAtStartup without a trace file asks for one at start-up.
TEST(MainFrameMenus, ATraceAtStartupWithoutAFileAsksForIt)
{
    FrameBed bed;
    // Written before the frame is made, because start-up reads it. The dialog handler is likewise
    // in place before MakeFrame, so that the file dialog has an answer whenever it comes.
    bed.app.WriteProfileIntEx(u"Configuration"_s, u"TraceAtStartup"_s, 1);
    const QString path = bed.folder + u"start.trc"_s;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
            files->selectFile(path);
            dialog.accept();
        }
        return dialog.result();
    });
    auto& frame = bed.MakeFrame();
    // The request need not be served inside MakeFrame, so events are pumped until the trace is
    // active. If that does not happen the result is false, and the expectation below reports it
    // after the handler is gone.
    const bool started = bed.PumpUntil([&] { return frame.Trace()->IsActive(); });
    platform::setModalDialogHandler(nullptr);
    EXPECT_TRUE(started);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(MainFrameMenus, ConnectOpensASessionOfTheProfileTheDialogStored)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // The address is the local test peer with the port it listens on, written as host:port in the
    // one host field of the dialog.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(bed.farEnd.port());
    platform::setModalDialogHandler([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(ConnectIds::Dialog));
        // The name is typed into the combo box and not picked from its list, so accepting the
        // dialog has to create a profile under it before a session can open.
        dialog.findChild<QComboBox*>(ControlName(ConnectIds::Session))->setEditText(u"Loopback"_s);
        dialog.findChild<QLineEdit*>(ControlName(ConnectIds::Host))->setText(host);
        dialog.accept();
        return dialog.result();
    });
    frame.RunCommand(menuid::Connect);
    platform::setModalDialogHandler(nullptr);
    ASSERT_NE(frame.GetActiveSession(), nullptr);
    EXPECT_EQ(frame.GetActiveSession()->GetName(), u"Loopback"_s);
    EXPECT_EQ(frame.created, QStringList{u"Loopback"_s});
    // The profile is looked up in the store, not through the session, which shows that the dialog
    // kept it there with the host as typed.
    EXPECT_EQ(bed.store->FindSessionProfile(u"Loopback"_s)->Host, host);

    // Cancel opens nothing.
    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    frame.RunCommand(menuid::Connect);
    // The one open slot is the session from the first part, so the cancelled dialog has neither
    // added a session nor closed that one.
    EXPECT_EQ(frame.Slots().OpenCount(), 1);
}

// Setup's entries reach the session settings dialog, and Apply reaches the open session at once.
TEST(MainFrameMenus, SessionSettingsApplyToTheLiveSession)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const auto sessions = bed.OpenSessions(1);
    // The cast is unchecked and relies on the test bed making its sessions of this type.
    auto* session = static_cast<frametest::MarkableSession*>(sessions[0]);
    for (std::uint32_t id : {menuid::Sessions, menuid::SetupHost, menuid::SetupColors,
                             menuid::SetupSecurity})
        EXPECT_TRUE(updated(frame, id)->isEnabled()) << id;
    frame.policies.sessionChangesDisabled = true;
    EXPECT_FALSE(updated(frame, menuid::SetupColors)->isEnabled());
    frame.policies.sessionChangesDisabled = false;

    // A fixed face other than the session's, as the font dialog would give it.
    QString face;
    // QFontInfo gives the family Qt really uses for a listed name, so an alias of the session's
    // present face is not taken for another one. If the machine has no second fixed face, the
    // string stays empty and the font steps below are left out.
    for (const QString& listed : QFontDatabase::families()) {
        const QString family = QFontInfo(QFont(listed)).family();
        if (QFontDatabase::isFixedPitch(listed)
            && family != session->Presentation().Fonts().FaceName()
            && ScreenFonts::FaceInstalled(family)) {
            face = family;
            break;
        }
    }
    // Colours and cell height are noted before the dialog opens; the handler compares with them
    // after Apply, while the dialog is still up.
    const auto colours = session->Presentation().SessionColourTable();
    const int cellHeight = session->Presentation().Fonts().CellHeight();
    std::uint16_t shownPage = 0;
    testsupport::ScriptedMessageBoxes boxes;
    platform::setModalDialogHandler([&](QDialog& shown) {
        // The button for the font opens this dialog from inside the settings dialog, so the
        // handler is entered a second time while its first call is still running. The inner call
        // takes this branch and returns; the outer one then goes on.
        if (auto* fonts = dynamic_cast<QFontDialog*>(&shown)) {
            fonts->setCurrentFont(QFont(face, 14));
            return int(QDialog::Accepted);
        }
        auto* dialog = dynamic_cast<CTermoraEditSessionDialog*>(&shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        shownPage = dialog->PageId();
        auto* pages = dialog->findChild<QListWidget*>(ControlName(SessionIds::Pages));
        auto* apply = dialog->findChild<QPushButton*>(ControlName(SessionIds::Apply));
        // Colours: every foreground red, applied.
        dialog->findChild<QListWidget*>(ControlName(ColorsIds::Attributes))->setCurrentRow(0);
        // Row 0 stands for the whole list of attributes, so a single click on the red button
        // changes the foreground of all entries, which the loop below checks one by one.
        dialog->findChild<QPushButton*>(ControlName(ColorsIds::FirstForeground + 1))->click();
        EXPECT_TRUE(apply->isEnabled());
        apply->click();
        // Checked before the dialog is accepted: it is Apply that changes the live session, not
        // the closing of the dialog.
        EXPECT_NE(session->Presentation().SessionColourTable(), colours);
        for (const auto& entry : session->Presentation().SessionColourTable())
            EXPECT_EQ(entry.foreground, qRgb(255, 0, 0));
        // Display: another font and the cursor shape, applied.
        pages->setCurrentRow(3);
        if (!face.isEmpty())
            dialog->findChild<QPushButton*>(ControlName(DisplayIds::ChangeFont))->click();
        dialog->findChild<QAbstractButton*>(ControlName(DisplayIds::CursorBar))->click();
        apply->click();
        if (!face.isEmpty()) {
            // The session made its fonts again, at the larger size.
            EXPECT_EQ(session->Profile().ScreenFont.faceName, face);
            EXPECT_GT(session->Presentation().Fonts().CellHeight(), cellHeight);
        }
        // The mask picks the cursor shape out of the option bits, so the comparison does not
        // depend on the other display options.
        EXPECT_EQ(session->Profile().DisplayOptions & dispopt::CursorShapeMask, dispopt::CursorBar);
        // Terminal: the model of a connected session stays.
        pages->setCurrentRow(1);
        // The choice of another family is refused with a message while the session is connected.
        // The profile keeps its family, and the message is checked after the dialog has closed.
        dialog->findChild<QListWidget*>(ControlName(TerminalIds::Families))->setCurrentRow(5);
        EXPECT_EQ(session->Profile().Family, kFamilyVt220);
        dialog->accept();
        return dialog->result();
    });
    frame.RunCommand(menuid::SetupColors);
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(shownPage, sessionpage::Colors);
    // One message for the whole visit: the refused family spoke once, and neither Apply nor the
    // final accept asked again.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"You must disconnect this session before changing the terminal type"_s);
    // The stored profile and its file hold the choices.
    EXPECT_EQ(bed.store->FindColorScheme(session->Profile().ColorSchemeName)->GetColor(0), 0xFFu);

    // Sessions... opens the page shown last.
    platform::setModalDialogHandler([&](QDialog& shown) {
        if (auto* dialog = dynamic_cast<CTermoraEditSessionDialog*>(&shown))
            shownPage = dialog->PageId();
        return int(QDialog::Rejected);
    });
    frame.RunCommand(menuid::Sessions);
    platform::setModalDialogHandler(nullptr);
    // The dialog was opened on the colours page, but the handler had moved on to the terminal page
    // before accepting. It is that last page, not the first, that is remembered.
    EXPECT_EQ(shownPage, sessionpage::Terminal);
}

TEST(MainFrameBars, TheStatusBarHasItsPanesAndItsBitFollowsTheSession)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    // The panes are numbered from 1 to 10 and carry the number in their object name. The message
    // pane has a name of its own and is not among them.
    for (int pane = 1; pane <= 10; ++pane)
        EXPECT_NE(frame.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(pane)),
                  nullptr)
            << pane;
    EXPECT_EQ(frame.StatusPaneLabel(8)->text(), u"CAP"_s);
    EXPECT_EQ(frame.StatusPaneLabel(10)->text(), u"REC"_s);
    EXPECT_FALSE(frame.StatusPaneLabel(10)->isEnabled());
    // Pane 3 is as wide as its template.
    EXPECT_GE(frame.StatusPaneLabel(3)->minimumWidth(),
              frame.StatusPaneLabel(3)->fontMetrics().horizontalAdvance(u"000.000.000.000"_s));

    // isVisible() is true only when the parent window is shown as well, so the frame has to be
    // shown before the bar's visibility can be tested.
    frame.show();
    const auto sessions = bed.OpenSessions(2);
    // A reference, so the profile's bits can be read again after the command has changed them. The
    // session opened last is the active one, and the command works on its profile.
    CTermoraSessionProfile& second = sessions[1]->Profile();
    ASSERT_TRUE(second.DisplayOptions & dispopt::StatusBar);
    frame.RunCommand(menuid::StatusBar);
    EXPECT_FALSE(frame.statusBar()->isVisible());
    EXPECT_FALSE(second.DisplayOptions & dispopt::StatusBar);
    // The first session's profile still has it: activating it shows the bar again.
    frame.ActivateSession(sessions[0]);
    // The bar follows the profile of the session being activated, so switching brings it back
    // without the command being run again.
    EXPECT_TRUE(frame.statusBar()->isVisible());
    frame.hide();
}

// The status bar of a 24x80 3270 session at the frame's own size, and narrower and wider: the
// panes shown never overlap and keep their widths, a text too long for its pane ends in an
// ellipsis, and the panes a narrow bar cannot hold leave it, least important first (the terminal
// type, the cursor position and the lock indicator stay longest; all show when there is room).
TEST(MainFrameBars, StatusPanesNeverOverlapAndTheLeastImportantLeaveANarrowBar)
{
    FrameBed bed;
    auto& frame = bed.MakeFrameWithView();
    auto profile = bed.AddProfile(u"Mainframe"_s);
    profile->SetTerminalType(*bed.store, kFamily3278, 24, 80);
    frame.show();
    CTermoraSession* session = frame.OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    QCoreApplication::processEvents();
    const int defaultWidth = frame.width();
    // The width the session's screen needs is also the frame's limit. The cases with an open
    // session may therefore narrow the frame but not widen it.
    ASSERT_EQ(defaultWidth, frame.maximumWidth()) << "the session's screen sets the frame's width";

    // The texts a connected TN3270E session shows, sized as the session sizes them.
    const auto fill = [&](const QString& message) {
        // The texts are set again in each case, after the resize and after a session may have
        // closed. The panes for the address and the terminal type are also sized by their text, so
        // long names take room from the others.
        frame.SetMessageText(message);
        frame.SetStatusPaneText(3, u"127.0.0.1"_s);
        frame.SizeStatusPane(3, u"127.0.0.1"_s);
        frame.SetStatusPaneText(5, u"00:00.000"_s);
        frame.SetStatusPaneText(6, u"01,01"_s);
        frame.SetStatusPaneText(7, u"IBM-3278-2-E"_s);
        frame.SizeStatusPane(7, u"IBM-3278-2-E"_s);
    };
    const auto* messagePane = frame.statusBar()->findChild<StatusBarPane*>(u"MessagePane"_s);
    ASSERT_NE(messagePane, nullptr);
    const QString longMessage =
        u"Script processing line 12 of 40: /home/operator/scripts/logon-to-the-test-system.txt"_s;
    struct Case
    {
        int width; // 0: the frame's own
        bool sessionOpen;
        QString message;
        std::vector<int> shownPanes; // at least these
        bool all;
        bool messageCut;
    };
    // The widths get smaller and then large. At 400 the long message has to be cut while panes 4
    // and 7 stay whole; at 200 no numbered pane is promised; at 1400 the whole set fits beside the
    // uncut message.
    const Case cases[] = {
        {0, true, u"Connected"_s, {1, 4, 6, 7}, false, false},
        {400, true, longMessage, {4, 7}, false, true},
        {200, true, u"Connected"_s, {}, false, false},
        {1400, false, longMessage, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The session is closed for the 1400 row, because its screen would hold the frame to the
        // smaller width and the check of the resized width below would fail.
        if (!c.sessionOpen && frame.IsSessionOpen(session))
            frame.CloseSession(session);
        const int width = c.width ? c.width : defaultWidth;
        frame.resize(width, frame.height());
        QCoreApplication::processEvents();
        ASSERT_EQ(frame.width(), width);
        fill(c.message);

        // The message pane is put in without asking whether it is visible, since it is expected at
        // any of these widths. The ten numbered panes join when the bar has kept them.
        std::vector<const StatusBarPane*> shown{messagePane};
        for (int pane = 1; pane <= 10; ++pane) {
            const auto* label = static_cast<const StatusBarPane*>(frame.StatusPaneLabel(pane));
            if (label->isVisible())
                shown.push_back(label);
        }
        // Sorted from left to right, so comparing neighbours is enough to show that no two panes
        // overlap, whatever order the bar lays them out in.
        std::sort(shown.begin(), shown.end(),
                  [](const auto* a, const auto* b) { return a->x() < b->x(); });
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const StatusBarPane* pane = shown[i];
            SCOPED_TRACE(pane->objectName().toStdString());
            if (i + 1 < shown.size()) {
                // The right edge of a QRect is its last pixel, left + width - 1. A pane at 0 that
                // is 50 wide ends at 49, so the next one may start at 50: the two touch without
                // overlapping.
                EXPECT_LE(pane->geometry().right(), shown[i + 1]->geometry().left() - 1)
                    << "runs into " << shown[i + 1]->objectName().toStdString();
            }
            EXPECT_LE(pane->geometry().right(), frame.statusBar()->width());
            // The minimum width counts while panes share the bar. When the message pane is alone
            // it may have to be narrower, since nothing else can leave to make room.
            if (shown.size() > 1) {
                EXPECT_GE(pane->width(), pane->minimumWidth());
            }
            // The text fits, or what fits of it ends in an ellipsis.
            const QString text = pane->ShownText();
            // ShownText() is what is drawn, text() what was set. The width is measured on the
            // drawn text, and the next check allows the two to differ only by an ellipsis at the
            // end.
            EXPECT_LE(pane->fontMetrics().horizontalAdvance(text), pane->contentsRect().width())
                << text.toStdString();
            EXPECT_TRUE(text == pane->text() || text.endsWith(u'\u2026')) << text.toStdString();
        }
        for (int pane : c.shownPanes) {
            EXPECT_TRUE(frame.StatusPaneLabel(pane)->isVisible()) << pane;
            // A pane named in the row has to show its text in full; being visible with a shortened
            // text is not enough.
            EXPECT_EQ(static_cast<StatusBarPane*>(frame.StatusPaneLabel(pane))->ShownText(),
                      frame.StatusPaneLabel(pane)->text())
                << pane;
        }
        // Compared in both directions: the long message has to be cut at 400, and the messages of
        // the other rows must not be.
        EXPECT_EQ(messagePane->ShownText() != c.message, c.messageCut)
            << messagePane->ShownText().toStdString();
        if (c.all) {
            // Eleven is the ten numbered panes plus the message pane.
            EXPECT_EQ(shown.size(), 11u);
        }
    }
    frame.hide();
}

// What the status line says when a WinHLLAPI program that has ended let go of the session (the
// keys its intercept lost, with their count) shows whole in the message pane of a connected
// 24x80 session's window at its own width.
TEST(MainFrameBars, TheWordsOfAnEndedWinHllapiProgramFitTheMessagePane)
{
    FrameBed bed;
    auto& frame = bed.MakeFrameWithView();
    auto profile = bed.AddProfile(u"Mainframe"_s);
    profile->SetTerminalType(*bed.store, kFamily3278, 24, 80);
    frame.show();
    ASSERT_NE(frame.OpenSession(-1, profile), nullptr);
    QCoreApplication::processEvents();
    // The address and the terminal type are filled in and sized first, because they take their
    // width from the bar and so decide how much is left for the message.
    frame.SetStatusPaneText(3, u"127.0.0.1"_s);
    frame.SizeStatusPane(3, u"127.0.0.1"_s);
    frame.SetStatusPaneText(7, u"IBM-3278-2-E"_s);
    frame.SizeStatusPane(7, u"IBM-3278-2-E"_s);
    const auto* messagePane = frame.statusBar()->findChild<StatusBarPane*>(u"MessagePane"_s);
    ASSERT_NE(messagePane, nullptr);
    // The wordings come from the resources and not from copies in the test, so a longer text put
    // there later is measured here too. The count is tried with one digit and with two.
    const QString words[] = {
        LoadResourceString(sessiontext::HllInterceptEnded),
        FormatString(LoadResourceString(sessiontext::HllInterceptKeysDropped), 6),
        FormatString(LoadResourceString(sessiontext::HllInterceptKeysDropped), 12),
        LoadResourceString(sessiontext::HllInterceptKeyDropped),
        LoadResourceString(sessiontext::HllReservationEnded),
        LoadResourceString(sessiontext::HllCloseInterceptEnded),
    };
    for (const QString& word : words) {
        // An empty string would fit any pane and pass the check below, so a text the resources
        // lack has to fail here.
        ASSERT_FALSE(word.isEmpty());
        frame.SetMessageText(word);
        QCoreApplication::processEvents();
        EXPECT_EQ(messagePane->ShownText(), word);
    }
    // Index 2 is the wording filled in with 12; this shows that the number really took the place
    // of the placeholder.
    EXPECT_EQ(words[2], u"12 keys lost"_s);
    frame.hide();
}

// The panes show texts of the host (the device name a TN3270E host assigned, its address) and
// the message pane texts of scripts: markup in them is shown as it stands.
TEST(MainFrameBars, StatusPanesShowHostTextsAsPlainText)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QString deviceName = u"<b>TERM</b><img src=x>LU1"_s;
    frame.SetStatusPaneText(7, deviceName);
    EXPECT_EQ(frame.StatusPaneLabel(7)->text(), deviceName);
    // A QLabel left at its default format guesses from the text and would render these tags. The
    // text() check above would pass even then, so the format has to be checked for itself.
    EXPECT_EQ(frame.StatusPaneLabel(7)->textFormat(), Qt::PlainText);
    for (int pane = 1; pane <= 10; ++pane)
        EXPECT_EQ(frame.StatusPaneLabel(pane)->textFormat(), Qt::PlainText) << pane;
    const auto* message = frame.statusBar()->findChild<QLabel*>(u"MessagePane"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
}

TEST(MainFrameBars, FullScreenKeepsOnlyWhatThePreferencesAskForAndComesBack)
{
    struct Case
    {
        // The whole preference value is replaced for each case, which also leaves the reminder's
        // bit off, so full screen starts without a dialog. The two flags beside it say which bars
        // should remain.
        std::uint32_t preferences;
        bool menu, status;
    };
    const Case cases[] = {
        {0, false, false},
        {ProgramConfiguration::kFullScreenMenuBar, true, false},
        {ProgramConfiguration::kFullScreenKeepsSessionBars | ProgramConfiguration::kFullScreenMenuBar,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferences);
        FrameBed bed;
        auto& frame = bed.MakeFrame();
        frame.show();
        bed.OpenSessions(1);
        bed.store->configuration.preferences = c.preferences;
        // The same command enters and leaves full screen. Whatever was hidden on the way in has to
        // be back after the second run, in all three cases.
        frame.RunCommand(menuid::FullScreen);
        EXPECT_TRUE(frame.IsFullScreen());
        EXPECT_EQ(frame.menuBar()->isVisible(), c.menu);
        EXPECT_EQ(frame.statusBar()->isVisible(), c.status);
        frame.RunCommand(menuid::FullScreen);
        EXPECT_FALSE(frame.IsFullScreen());
        EXPECT_TRUE(frame.menuBar()->isVisible());
        EXPECT_TRUE(frame.statusBar()->isVisible());
        frame.hide();
    }
}

TEST(MainFrameBars, TheReminderCanStopFullScreenAndItsChoicesStay)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    bed.store->configuration.preferences = ProgramConfiguration::kShowFullScreenInstructions;
    // Unticking "Show this reminder next time", then Cancel.
    platform::setModalDialogHandler([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Full Screen Mode - Termora"_s);
        // The box starts ticked because the preference is set, so one click clears it.
        dialog.findChild<QCheckBox*>(ControlName(FullScreenIds::ShowReminder))->click();
        return int(QDialog::Rejected);
    });
    frame.RunCommand(menuid::FullScreen);
    platform::setModalDialogHandler(nullptr);
    EXPECT_FALSE(frame.IsFullScreen());
    // Cancel refuses full screen but does not discard the box: the reminder's bit is cleared all
    // the same.
    EXPECT_FALSE(bed.store->configuration.preferences
                 & ProgramConfiguration::kShowFullScreenInstructions);

    // OK goes on into full screen.
    bed.store->configuration.preferences = ProgramConfiguration::kShowFullScreenInstructions;
    testsupport::ScriptedDialogs dialogs{QDialog::Accepted};
    frame.RunCommand(menuid::FullScreen);
    EXPECT_TRUE(frame.IsFullScreen());
    // The separate command for leaving is used here instead of the toggle, so both ways out are
    // covered by the tests of this group.
    frame.RunCommand(menuid::FullScreenOff);
    EXPECT_FALSE(frame.IsFullScreen());
}


// The secure-connection and print-waiting icons show in their panes, beside a pane's count, and
// go again.
TEST(MainFrameBars, StatusIconsShowAndGo)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    frame.show();
    // The icon is a label of its own inside the pane's label, which lets the pane show a text at
    // the same time. The result is null when the pane has no such child.
    const auto picture = [&](int pane) {
        return frame.StatusPaneLabel(pane)->findChild<QLabel*>(u"StatusIcon"_s);
    };
    SessionFrame& sessionFrame = frame;
    sessionFrame.SetStatusIcon(1, SessionFrame::StatusIcon::Secure, u"TLS_AES_256_GCM_SHA384"_s);
    sessionFrame.SetStatusIcon(2, SessionFrame::StatusIcon::Print, u"2 screens waiting"_s);
    // The count is set after the icon, so the checks below also show that a new text does not
    // remove the picture.
    sessionFrame.SetStatusPaneText(2, u"2"_s);
    for (int pane : {1, 2}) {
        SCOPED_TRACE(pane);
        QLabel* icon = picture(pane);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        ASSERT_FALSE(icon->pixmap().isNull());
        // Something is drawn.
        const QImage image = icon->pixmap().toImage();
        // A pixmap can have a size and still be fully transparent, so the pixels are searched for
        // one with some opacity; both loops stop at the first.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn);
    }
    EXPECT_EQ(frame.StatusPaneLabel(1)->toolTip(), u"TLS_AES_256_GCM_SHA384"_s);
    EXPECT_EQ(frame.StatusPaneLabel(2)->text(), u"2"_s);
    // The count is not under the icon.
    EXPECT_GE(frame.StatusPaneLabel(2)->contentsRect().left(), 16);
    EXPECT_NE(picture(1)->pixmap().toImage(), picture(2)->pixmap().toImage());
    sessionFrame.SetStatusIcon(1, SessionFrame::StatusIcon::None, QString());
    // The icon's label is still there after the icon has gone, but hidden; the lookup is
    // dereferenced here and relies on that. The tool tip is cleared along with it.
    EXPECT_FALSE(picture(1)->isVisible());
    EXPECT_EQ(frame.StatusPaneLabel(1)->toolTip(), QString());
}

// A session closed in full screen (the frame closing) keeps the window's placement from before.
TEST(MainFrameBars, ClosingInFullScreenKeepsTheNormalPlacement)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    frame.show();
    frame.setGeometry(40, 50, 500, 380);
    QCoreApplication::sendPostedEvents();
    bed.OpenSessions(1);
    // The size is read back and not assumed to be 500 by 380, because the session that has just
    // opened may have changed the frame's size.
    const QSize normal = frame.size();
    frame.RunCommand(menuid::FullScreenOn);
    ASSERT_TRUE(frame.IsFullScreen());
    // If full screen had the same size as the window, the saved numbers could not tell which of
    // the two was stored.
    ASSERT_NE(frame.size(), normal);
    ASSERT_TRUE(frame.close());
    const QStringList numbers =
        bed.app.GetProfileStringEx(u"Window size"_s, u"S1"_s).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(numbers.size(), 6) << bed.app.GetProfileStringEx(u"Window size"_s, u"S1"_s).toStdString();
    // The first four numbers are left, top, right and bottom, so the differences give the size: a
    // left of 40 with a right of 540, for example, is a width of 500.
    EXPECT_EQ(numbers[2].toInt() - numbers[0].toInt(), normal.width());
    EXPECT_EQ(numbers[3].toInt() - numbers[1].toInt(), normal.height());
}

TEST(MainFrameBars, SessionTabTooltipsNameTheSessionOrTheEmptySlot)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    bed.OpenSessions(2);
    // The tab ids are 32000 plus the session's number: 32001 is the first session and 32007 the
    // empty seventh slot. An id outside the tabs, such as 57665, gets an empty text.
    EXPECT_TRUE(frame.ToolTipText(32001).startsWith(u"S1"_s));
    EXPECT_EQ(frame.ToolTipText(32007), u"Session 7 (inactive)"_s);
    EXPECT_EQ(frame.ToolTipText(57665), QString());
}

TEST(ScriptEditorTest, TheEditorIsAProgramWithItsArgumentsNeverAShellLine)
{
    // The blank and the semicolon would split this path or end the command in a shell line. In an
    // argument list the path stays one element and needs no quoting.
    const QString path = u"/data/my script; rm -rf x.txt"_s;
    EXPECT_EQ(ScriptEditor::ConfiguredCommand(u"gedit"_s, path), (QStringList{u"gedit"_s, path}));
    // Double quotes keep a program path with a blank together and are removed themselves; the
    // option after it becomes its own argument, and the script's path comes last.
    EXPECT_EQ(ScriptEditor::ConfiguredCommand(u"\"/opt/my editor/ed\" -n"_s, path),
              (QStringList{u"/opt/my editor/ed"_s, u"-n"_s, path}));
    // With no editor configured the result is an empty list, which a caller can tell from a
    // command to run.
    EXPECT_TRUE(ScriptEditor::ConfiguredCommand(QString(), path).isEmpty());

    // Where the desktop opens nothing: the terminal editor inside a terminal emulator.
    struct Case
    {
        const char* visual;
        const char* editor;
        const char* terminal;
        QStringList expected;
    };
    // The first row shows that the visual editor is preferred to the plain one, the second that
    // the plain one steps in when it is empty and is split into words. Without an editor, or
    // without a terminal to run it in, there is no command.
    const Case cases[] = {
        {"vim", "nano", "/usr/bin/xterm", {u"/usr/bin/xterm"_s, u"-e"_s, u"vim"_s, path}},
        {"", "emacs -nw", "/usr/bin/x-terminal-emulator",
         {u"/usr/bin/x-terminal-emulator"_s, u"-e"_s, u"emacs"_s, u"-nw"_s, path}},
        {"", "", "/usr/bin/xterm", {}},
        {"vim", "", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptEditor::TerminalCommand(QString::fromLatin1(c.visual),
                                                QString::fromLatin1(c.editor),
                                                QString::fromLatin1(c.terminal), path),
                  c.expected)
            << c.visual << "|" << c.editor << "|" << c.terminal;
}

// Run Script > Browse... and Edit Script > Browse... list the script files first: the script
// extension's, then text files, then all.
TEST(MainFrameMenus, ScriptBrowseOffersTheScriptExtensionsFiles)
{
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    struct Case
    {
        const char* extension;
        QStringList filters;
    } cases[] = {
        {"", {u"Text Files (*.txt)"_s, u"All Files (*)"_s}},
        {"scr", {u"Script Files (*.scr)"_s, u"Text Files (*.txt)"_s, u"All Files (*)"_s}},
    };
    for (const Case& c : cases) {
        // The extension is changed on a frame that already exists, so the filters have to be made
        // up when the dialog opens. With none set, the list simply starts at the text files.
        bed.store->configuration.scriptExtension = QString::fromLatin1(c.extension);
        for (const std::uint32_t command : {menuid::RunScriptBrowse, menuid::EditScriptBrowse}) {
            QStringList filters;
            QString title;
            // Both strings are empty at the start of each round, so a command that opened no file
            // dialog would fail the comparisons below and not pass on the previous round's values.
            platform::setModalDialogHandler([&](QDialog& dialog) {
                if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                    filters = files->nameFilters();
                    title = files->windowTitle();
                }
                // Rejecting the dialog ends the command after the filters have been read, so no
                // script is run or opened.
                return int(QDialog::Rejected);
            });
            frame.RunCommand(command);
            platform::setModalDialogHandler(nullptr);
            EXPECT_EQ(filters, c.filters) << c.extension << " " << command;
            EXPECT_EQ(title, u"Select Script File Name - Termora"_s);
        }
    }
}

// Host > Edit Script with no editor configured: the desktop's application opens the script (a
// terminal editor started without a terminal would show nothing).
TEST(MainFrameMenus, EditScriptOpensTheScriptInTheDesktopsEditor)
{
    // Both variables name a command that succeeds without showing anything. If the frame started
    // it instead of asking the desktop, no window would appear, and the count of opened addresses
    // would give it away. The guards are declared before the bed and so outlive the frame.
    const EnvironmentGuard editor("EDITOR", QByteArray("true"));
    const EnvironmentGuard visual("VISUAL", QByteArray("true"));
    FrameBed bed;
    auto& frame = bed.MakeFrame();
    const QString script = bed.folder + u"logon.txt"_s;
    ASSERT_TRUE(testfiles::writeBytes(script, "Connect\n"));
    // As the one recent script it becomes the first entry of the edit list, which is the entry the
    // command below stands for.
    bed.store->AddRecentScript(script);
    frame.UpdateScriptMenus();
    // The handler takes over addresses of the file scheme and notes them, so it has to be in place
    // before the command runs; no real application is started.
    FakeUrlHandler desktop({u"file"_s});
    frame.RunCommand(menuid::FirstEditScript);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(script));
}

} // namespace
