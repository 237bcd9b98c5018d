// The keyboard map editor and the key capture dialog, offscreen: assignments of every group made
// through the editor and read back from the map file, the defaults brought back by the reset
// buttons, Save As under a new name, the VT control sequences; the key capture's rules, its
// modifier keys, mouse buttons and refusals. Real X11 keys are in tests/gui.
#include "common/ui/CTermoraSaveAsDialog.h"
#include "termora/dialogs/CKeyMapperDialog.h"
#include "termora/dialogs/CTypeKeyDialog.h"
#include "termora/dialogs/tests/SettingsControls.h"

#include "platform/AppBase.h"
#include "platform/KeyIdentity.h"
#include "platform/ModalDialog.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/KeyStrings.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace settings_controls;

using MapperIds = CKeyMapperDialog::Control;
using TypeKeyIds = CTypeKeyDialog::Control;
using SaveAsIds = CTermoraSaveAsDialog::Control;

namespace {

// Drives the key map editor and the key capture through their public methods and controls, with no
// real key events. In the editor tests a queue of key and modifier pairs answers the captures: a
// test fills it, picks a group and a row, calls AddKey and reads the row's second column. Edits
// gather in the editor's working copy and reach the stored map on accept, so the tests look at
// both. The capture tests feed presses, releases and clicks with scan codes and modifier states,
// then read the captured key, its text and the OK button.
constexpr std::uint32_t kType3270 = 16;
constexpr std::uint16_t kVkF5 = 0x74;
constexpr std::uint16_t kVkF7 = 0x76;
constexpr std::uint16_t kVkA = 0x41;
constexpr std::uint16_t kVkE = 0x45;
constexpr std::uint8_t kAlt = platform::KeyModAlt;
constexpr std::uint8_t kCtrl = platform::KeyModCtrl;
constexpr std::uint8_t kShift = platform::KeyModShift;

class KeyMapperDialogTest : public ::testing::Test
{
protected:
    // The key strings are installed before the store is loaded, so they are in place before an
    // editor is built.
    void SetUp() override
    {
        platform::StringTable::install(kKeyStrings, kKeyStringCount);
        // The trailing slash matters: the tests append map file names straight to this folder.
        folder = sandbox.root() + u"/data/"_s;
        store = LoadedStore(folder);
        // The macro belongs to the 3270 type, which makes it the single row of the macro group
        // when a 3270 map is edited.
        auto macro = std::make_shared<CTermoraMacro>(u"Logon"_s, kType3270);
        macro->SetText(u"user<Tab>"_s);
        store->AddMacro(macro, true);
    }
    // The handler is set through a free function and would outlive the fixture, so it is cleared
    // for the next test.
    void TearDown() override { platform::setModalDialogHandler(nullptr); }

    // The editor on a stored map, whose key captures answer from the queue.
    std::unique_ptr<CKeyMapperDialog> Mapper(const QString& name)
    {
        // The name must be one the store knows, as the lookup's result is passed on unchecked.
        auto mapper = std::make_unique<CKeyMapperDialog>(store->FindKeyboardMap(name), *store);
        // The callback holds the fixture's address, so the editor must not outlive the test. An
        // empty queue returns false and leaves both outputs untouched, which is how a cancelled
        // capture answers.
        mapper->SetKeyCapture([this](std::uint16_t& virtualKey, std::uint8_t& modifiers) {
            if (keys.empty())
                return false;
            virtualKey = keys.front().first;
            modifiers = keys.front().second;
            keys.pop_front();
            return true;
        });
        return mapper;
    }

    // Compares the whole text of the first column over the top-level rows and returns the first
    // match, or -1.
    static int RowOf(const CKeyMapperDialog& mapper, const QString& text)
    {
        for (int i = 0; i < mapper.List()->topLevelItemCount(); ++i) {
            if (mapper.List()->topLevelItem(i)->text(0) == text)
                return i;
        }
        return -1;
    }
    // A missing row is reported as a failure, but the assertion leaves this helper only: the
    // calling test goes on with whatever row was current before.
    static void Select(CKeyMapperDialog& mapper, const QString& text)
    {
        const int row = RowOf(mapper, text);
        ASSERT_GE(row, 0) << text.toStdString();
        mapper.List()->setCurrentItem(mapper.List()->topLevelItem(row));
    }
    // A missing row gives a marker text, so it can't be confused with a row that exists but has no
    // keys, which gives an empty string.
    static QString KeysAt(const CKeyMapperDialog& mapper, const QString& text)
    {
        const int row = RowOf(mapper, text);
        return row < 0 ? u"<no row>"_s : mapper.List()->topLevelItem(row)->text(1);
    }

    // Declaration order counts: the sandbox exists before the application object and the store,
    // and is destroyed after both of them.
    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
    // Virtual key first, modifiers second, used from the front.
    std::deque<std::pair<std::uint16_t, std::uint8_t>> keys;
};

// One editor is taken through four groups before OK, so this also shows that switching groups
// keeps the assignments made earlier.
TEST_F(KeyMapperDialogTest, AssignsAKeyACharacterAMacroAndACommandAndTheFileReadsThemBack)
{
    auto mapper = Mapper(u"3270 Default"_s);
    EXPECT_EQ(mapper->windowTitle(), u"Keyboard Setup [3270 Default] - Termora"_s);
    EXPECT_EQ(mapper->CurrentGroup(), KeyGroupTerminal);

    // Keys without Ctrl: the map has both Ctrl keys, so a Ctrl key would ask first.
    keys = {{kVkF7, kAlt | kShift}, {kVkF5, kAlt | kShift}, {kVkA, kAlt | kShift}, {kVkF5, kAlt}};
    // The four captures are used in queue order: Clear gets Shift+Alt+F7, the first general
    // command Shift+Alt+F5, the character A Shift+Alt+A and the macro Alt+F5.
    Select(*mapper, u"Clear"_s);
    mapper->AddKey();
    // Only the end is compared, because a terminal function may have default keys and the new key
    // is listed after them.
    EXPECT_TRUE(KeysAt(*mapper, u"Clear"_s).endsWith(u"Shift+Alt+F7"_s))
        << KeysAt(*mapper, u"Clear"_s).toStdString();
    mapper->SelectGroup(KeyGroupGeneral);
    // The name is taken from the list instead of being written here. The expected function id is
    // later looked up from it, so the test holds whichever command comes first.
    const QString command = mapper->List()->topLevelItem(0)->text(0);
    mapper->List()->setCurrentItem(mapper->List()->topLevelItem(0));
    mapper->AddKey();
    mapper->SelectGroup(KeyGroupCharacter);
    Select(*mapper, u"A     (65, 0x41)"_s);
    mapper->AddKey();
    EXPECT_EQ(KeysAt(*mapper, u"A     (65, 0x41)"_s), u"Shift+Alt+A"_s);
    mapper->SelectGroup(KeyGroupMacro);
    EXPECT_EQ(mapper->List()->topLevelItemCount(), 1);
    Select(*mapper, u"Logon"_s);
    mapper->AddKey();
    EXPECT_EQ(KeysAt(*mapper, u"Logon"_s), u"Alt+F5"_s);
    // Four AddKey calls have used up four captures, so none of them skipped its capture.
    EXPECT_TRUE(keys.empty());

    // Nothing reaches the stored map before OK.
    const std::shared_ptr<CTermoraKeyboardMap> stored = store->FindKeyboardMap(u"3270 Default"_s);
    // The editor's list already shows this key, yet the stored map has no entry for it.
    EXPECT_EQ(stored->FindEntry(kVkA, kAlt | kShift), nullptr);
    mapper->accept();
    // OK changes the stored object itself and doesn't swap in another, so pointers to the map held
    // elsewhere stay good.
    EXPECT_EQ(mapper->EditedMap(), stored);

    CTermoraKeyboardMap read;
    // A fresh map is filled from disk, so the comparisons below test the written file and not what
    // is still in memory.
    ASSERT_TRUE(read.ReadFile(folder, stored->GetFileName()));
    struct Expected
    {
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        std::uint32_t functionId;
        QString data;
    };
    // The function id depends on the group: a character is its own code, so 'A' is stored as 65,
    // while a macro shares one common id and is told apart by its name in the data field.
    const Expected expected[] = {
        {kVkF7, kAlt | kShift, 32904, QString()},
        {kVkF5, kAlt | kShift,
         std::uint32_t(CTermoraStatic::GetFunctionIdByName(0, command)), QString()},
        {kVkA, kAlt | kShift, 'A', QString()},
        {kVkF5, kAlt, kPlayMacroFunction, u"Logon"_s},
    };
    for (const Expected& e : expected) {
        // The lookup needs the exact modifiers: F5 with Alt and F5 with Shift+Alt are two entries
        // with different functions. The assertion guards the dereferences after it.
        const KEYMAPENTRY* entry = read.FindEntry(e.virtualKey, e.modifiers);
        ASSERT_NE(entry, nullptr) << e.virtualKey;
        EXPECT_EQ(entry->functionId, e.functionId) << e.virtualKey;
        EXPECT_EQ(entry->data, e.data) << e.virtualKey;
    }
}

TEST_F(KeyMapperDialogTest, GroupsListTheirFunctionsWithTheKeysInLayoutNames)
{
    auto mapper = Mapper(u"3270 Default"_s);
    EXPECT_EQ(control<QComboBox>(*mapper, MapperIds::Groups)->currentText(), u"Terminal Keys"_s);
    // The row counts here are fixed numbers, so a change to the 3270 function table or to the
    // character list has to be followed in this test.
    EXPECT_EQ(mapper->List()->topLevelItemCount(), 74);
    // CursorTo is a macro token that takes a number, as in <CursorTo 80>, and is not offered for a
    // key.
    EXPECT_EQ(RowOf(*mapper, u"CursorTo"_s), -1);
    // Several keys of one function share a cell, separated by commas. The right Ctrl key counts as
    // a key of its own here, not as a modifier.
    EXPECT_EQ(KeysAt(*mapper, u"Enter"_s), u"Enter, NumEnter, RightCtrl"_s);
    mapper->SelectGroup(KeyGroupCharacter);
    EXPECT_EQ(mapper->List()->topLevelItemCount(), 224);
    // Without a selection only the group buttons work.
    EXPECT_FALSE(control<QPushButton>(*mapper, MapperIds::AddKey)->isEnabled());
    EXPECT_FALSE(control<QPushButton>(*mapper, MapperIds::ResetEntry)->isEnabled());
}

TEST_F(KeyMapperDialogTest, ResetsBringBackTheDefaultsAndEmptyTheOtherGroups)
{
    auto mapper = Mapper(u"VT100 Default"_s);
    Select(*mapper, u"F1"_s);
    // The defaults are read from the list before anything changes. They must not be empty, or the
    // comparisons after the resets would prove nothing.
    const QString defaults = KeysAt(*mapper, u"F1"_s);
    ASSERT_FALSE(defaults.isEmpty());
    EXPECT_TRUE(control<QPushButton>(*mapper, MapperIds::ClearEntry)->isEnabled());
    mapper->ClearEntry();
    EXPECT_EQ(KeysAt(*mapper, u"F1"_s), QString());
    // Clear follows the row's content, not just the selection: F1 is still selected but has no key
    // left to remove.
    EXPECT_FALSE(control<QPushButton>(*mapper, MapperIds::ClearEntry)->isEnabled());
    mapper->ResetEntry();
    EXPECT_EQ(KeysAt(*mapper, u"F1"_s), defaults);

    // A macro's reset only removes its keys.
    store->AddMacro(std::make_shared<CTermoraMacro>(u"Vi"_s, 259), false);
    // The macro joined the store after the editor was opened and still gets a row, so the list has
    // to be read from the store when the group is chosen.
    mapper->SelectGroup(KeyGroupMacro);
    Select(*mapper, u"Vi"_s);
    keys = {{kVkF5, kAlt}};
    mapper->AddKey();
    EXPECT_EQ(KeysAt(*mapper, u"Vi"_s), u"Alt+F5"_s);
    mapper->ResetEntry();
    EXPECT_EQ(KeysAt(*mapper, u"Vi"_s), QString());

    mapper->SelectGroup(KeyGroupTerminal);
    // The list was refilled for other groups in between, so F1 has to be selected again before it
    // can be cleared.
    Select(*mapper, u"F1"_s);
    mapper->ClearEntry();
    mapper->ResetGroup();
    EXPECT_EQ(KeysAt(*mapper, u"F1"_s), defaults);
    // No new Select comes before this, so the call acts on the row that is current after the group
    // reset.
    mapper->ClearEntry();
    mapper->ResetAll();
    EXPECT_EQ(KeysAt(*mapper, u"F1"_s), defaults);
}

TEST_F(KeyMapperDialogTest, ScriptsFirstAskForAFileWhichThenGetsARow)
{
    auto mapper = Mapper(u"3270 Default"_s);
    QStringList asked;
    // The callback uses the local list by reference, and the list's size tells the calls apart: 1
    // on the first call, which returns an empty name as a cancelled browser does, and 2 on the
    // second, which returns a path.
    mapper->SetScriptBrowser([&] {
        asked.append(u"asked"_s);
        return asked.size() == 1 ? QString() : u"/home/u/logon.txt"_s;
    });
    mapper->SelectGroup(KeyGroupScript);
    ASSERT_EQ(mapper->List()->topLevelItemCount(), 1);
    EXPECT_EQ(mapper->List()->topLevelItem(0)->text(0), u"<<Select Script File Name>>"_s);
    mapper->List()->setCurrentItem(mapper->List()->topLevelItem(0));
    keys = {{kVkF7, kAlt}};
    mapper->AddKey();   // cancelled in the file dialog: no key is asked for
    // The queued key is still there, which shows that the capture was not reached.
    EXPECT_EQ(keys.size(), 1u);
    // The placeholder row is selected anew, so the second try starts the same way whatever the
    // cancelled one did to the selection.
    mapper->List()->setCurrentItem(mapper->List()->topLevelItem(0));
    mapper->AddKey();
    EXPECT_TRUE(keys.empty());
    // The new row is labelled with the full path, and the key sits there instead of on the
    // placeholder row.
    EXPECT_EQ(KeysAt(*mapper, u"/home/u/logon.txt"_s), u"Alt+F7"_s);
}

TEST_F(KeyMapperDialogTest, SaveAsGoesOnWithANewMapAndLeavesTheOldOneAsItWas)
{
    auto mapper = Mapper(u"3270 Default"_s);
    testsupport::ScriptedMessageBoxes boxes;
    testsupport::ScriptedDialogs dialogs;
    // Both answers serve the single SaveAs call below. "vt100 default" clashes with "VT100
    // Default", since map names are compared without regard to case, and "My 3270" is then taken.
    dialogs.push(QDialog::Accepted, {{ControlName(SaveAsIds::Edit), u"vt100 default"_s}});
    dialogs.push(QDialog::Accepted, {{ControlName(SaveAsIds::Edit), u"My 3270"_s}});
    mapper->SaveAs();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"That name already exists, please choose another."_s);
    EXPECT_EQ(mapper->windowTitle(), u"Keyboard Setup [My 3270] - Termora"_s);
    const std::shared_ptr<CTermoraKeyboardMap> made = store->FindKeyboardMap(u"My 3270"_s);
    ASSERT_NE(made, nullptr);
    // The new map's file exists before OK is pressed, so Save As writes at once.
    EXPECT_TRUE(QFileInfo::exists(folder + made->GetFileName()));

    keys = {{kVkA, kAlt | kShift}};
    mapper->SelectGroup(KeyGroupCharacter);
    Select(*mapper, u"A     (65, 0x41)"_s);
    mapper->AddKey();
    mapper->accept();
    // After Save As the editor works on the new map, so OK stores the added key there and the map
    // it was opened on doesn't get it.
    EXPECT_EQ(mapper->EditedMap(), made);
    ASSERT_NE(made->FindEntry(kVkA, kAlt | kShift), nullptr);
    EXPECT_EQ(store->FindKeyboardMap(u"3270 Default"_s)->FindEntry(kVkA, kAlt | kShift), nullptr);

    // The name of a map file that is there already is refused too.
    auto again = Mapper(u"3270 Default"_s);
    // The file is created after the store was loaded, so no known map has this name and only the
    // check on disk can refuse it. The name "Stray" becomes the file "Stray.tkm".
    QFile stray(folder + u"Stray.tkm"_s);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    dialogs.push(QDialog::Accepted, {{ControlName(SaveAsIds::Edit), u"Stray"_s}});
    again->SaveAs();
    // The recorder lives for the whole test, so the count includes the earlier refusal and the new
    // message has index 1.
    ASSERT_EQ(boxes.requests().size(), 2u);
    EXPECT_EQ(boxes.requests()[1].text,
              u"File 'Stray.tkm' already exists, please choose another name."_s);
    // Only one name was queued, so no accepted name follows the refusal and the editor stays on
    // its first map.
    EXPECT_EQ(again->EditedMap(), store->FindKeyboardMap(u"3270 Default"_s));
}

TEST_F(KeyMapperDialogTest, AVtKeysSequenceIsChangedAndEmptiedBackToTheDefault)
{
    auto mapper = Mapper(u"VT100 Default"_s);
    QLineEdit* sequence = control<QLineEdit>(*mapper, MapperIds::Sequence);
    Select(*mapper, u"F1"_s);
    // The dialog is not shown here, so isVisible would be false for any child; isHidden tells
    // whether the field itself was hidden.
    ASSERT_FALSE(sequence->isHidden());
    const QString defaultText = sequence->text();
    // Change is off while the field holds the sequence in force and comes on once the text
    // differs.
    EXPECT_FALSE(control<QPushButton>(*mapper, MapperIds::Change)->isEnabled());
    type(*mapper, MapperIds::Sequence, u"^[[11~"_s);
    EXPECT_TRUE(control<QPushButton>(*mapper, MapperIds::Change)->isEnabled());
    mapper->ChangeControlSequence();
    // A caret and a character stand for one control byte: '[' is 0x5B, less 0x40 gives 0x1B. The
    // typed ^[[11~ is therefore stored as five bytes: escape, '[', '1', '1' and '~'.
    EXPECT_EQ(mapper->WorkingCopy().GetControlSequence(33147, false), QByteArray("\x1b[11~"));
    EXPECT_EQ(sequence->text(), u"^[[11~"_s);

    testsupport::ScriptedMessageBoxes boxes;
    // The digit 1 has no control character, so the caret form is refused with a message.
    type(*mapper, MapperIds::Sequence, u"^1"_s);
    mapper->ChangeControlSequence();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text, u"An invalid control sequence was entered."_s);

    // An empty field means "use the default", not "send nothing", and the default text comes back
    // into the field.
    type(*mapper, MapperIds::Sequence, QString());
    mapper->ChangeControlSequence();
    EXPECT_EQ(sequence->text(), defaultText);
    // Only VT maps have sequences.
    auto other = Mapper(u"3270 Default"_s);
    Select(*other, u"Enter"_s);
    EXPECT_TRUE(control<QLineEdit>(*other, MapperIds::Sequence)->isHidden());
}

// With TERMORA_SCREENSHOT_DIR set, the editor's picture is written there (make
// preferences-screenshots).
TEST_F(KeyMapperDialogTest, PictureOfTheEditor)
{
    auto mapper = Mapper(u"VT100 Default"_s);
    mapper->resize(640, 460);
    Select(*mapper, u"F1"_s);
    // grab renders the widget without showing it, so the picture needs no visible window.
    const QPixmap picture = mapper->grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_FALSE(control<QLineEdit>(*mapper, MapperIds::Sequence)->isHidden());
    const QString folderOut = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    // Without the variable the test still checks that a picture was made. With it, the folder has
    // to exist, because save doesn't create it and returns false.
    if (!folderOut.isEmpty()) {
        EXPECT_TRUE(picture.save(folderOut + u"/key-mapper.png"_s, "PNG", 0));
    }
}

// ---- The key capture ----

class TypeKeyDialogTest : public ::testing::Test
{
protected:
    // The capture needs neither a store nor a map, so the string table is the whole setup.
    TypeKeyDialogTest() { platform::StringTable::install(kDialogStrings, kDialogStringCount); }
};

TEST_F(TypeKeyDialogTest, KeysTheDesktopOrTheMenusNeedAreRefusedWithTheirReason)
{
    struct Case
    {
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        const char* reason; // null: accepted
    };
    // The cases come in near pairs that mark where a rule ends. Alt+E is refused with or without
    // Shift but accepted once Ctrl joins; keypad 7 is fine alone and refused with Shift; the
    // extended flag makes no difference to Ctrl+Alt+Delete.
    const Case cases[] = {
        {kVkE, kAlt, "Edit menu"},
        {kVkE, kAlt | kShift, "Edit menu"},
        {kVkE, kAlt | kCtrl, nullptr},
        {'H', kAlt, "Help menu"},
        {platform::VK_SPACE, kAlt, "System menu"},
        {platform::VK_TAB, kAlt, "Used by Windows"},
        {platform::VK_ESCAPE, kCtrl, "Used by Windows"},
        {platform::VK_ESCAPE, 0, nullptr},
        {platform::VK_DELETE, kCtrl | kAlt, "Used by Windows"},
        {platform::VK_DELETE, kCtrl | kAlt | platform::KeyModExtended, "Used by Windows"},
        {platform::VK_SNAPSHOT, kCtrl, "Used by Windows"},
        {platform::VK_SNAPSHOT, kAlt, nullptr},
        {platform::VK_SNAPSHOT, 0, nullptr},
        {platform::VK_NUMPAD0 + 7, kShift, "Not configurable"},
        {platform::VK_DECIMAL, kShift, "Not configurable"},
        {platform::VK_NUMPAD0 + 7, 0, nullptr},
        {kVkF5, kAlt, nullptr},
    };
    for (const Case& c : cases) {
        // The rule is a static function of key and modifiers, so the table runs without a dialog.
        // An empty text means accepted.
        const QString refusal = CTypeKeyDialog::Refusal(c.virtualKey, c.modifiers);
        // The modifiers are cast to int in the messages, since an 8-bit value would be printed as
        // a character.
        if (c.reason)
            EXPECT_EQ(refusal, u"The key you have chosen is not configurable. Reason: '"_s
                                   + QLatin1String(c.reason) + u"'"_s)
                << c.virtualKey << " " << int(c.modifiers);
        else
            EXPECT_TRUE(refusal.isEmpty()) << c.virtualKey << " " << int(c.modifiers);
    }
}

TEST_F(TypeKeyDialogTest, AKeyIsTakenOnItsReleaseAndShiftAloneTakesNothing)
{
    CTypeKeyDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Type Key - Termora"_s);
    // The OK button is found by its object name, which is the number 1.
    QPushButton* ok = dialog.findChild<QPushButton*>(u"1"_s);
    QLineEdit* edit = control<QLineEdit>(dialog, TypeKeyIds::Key);

    // The left Ctrl key alone.
    dialog.KeyDown(platform::VK_CONTROL, 0x1D, kCtrl);
    // The press alone must not enable OK, because another key may still follow while Ctrl is held.
    EXPECT_FALSE(ok->isEnabled());
    dialog.KeyUp(platform::VK_CONTROL, 0x1D, 0);
    EXPECT_TRUE(dialog.Captured());
    EXPECT_EQ(dialog.VirtualKey(), platform::VK_CONTROL);
    // The release arrived with no modifiers, yet Ctrl is reported: the state comes from the press,
    // not from the release.
    EXPECT_EQ(dialog.Modifiers(), kCtrl);
    EXPECT_EQ(edit->text(), u"LeftCtrl"_s);
    EXPECT_TRUE(ok->isEnabled());

    // Shift alone shows but ends nothing; Shift with F5 is taken when F5 is released.
    dialog.Reset();
    dialog.KeyDown(platform::VK_SHIFT, 0x2A, kShift);
    EXPECT_EQ(edit->text(), u"Shift"_s);
    dialog.KeyUp(platform::VK_SHIFT, 0x2A, 0);
    EXPECT_FALSE(dialog.Captured());
    EXPECT_FALSE(ok->isEnabled());
    dialog.KeyDown(platform::VK_SHIFT, 0x2A, kShift);
    dialog.KeyDown(kVkF5, 0x3F, kShift);
    // The repeat carries the same scan code with the 0x4000 bit added. It must neither end the
    // capture nor disturb the held Shift.
    dialog.KeyDown(kVkF5, 0x3F | 0x4000, kShift);   // auto-repeat
    dialog.KeyUp(kVkF5, 0x3F, kShift);
    EXPECT_TRUE(dialog.Captured());
    EXPECT_EQ(dialog.VirtualKey(), kVkF5);
    EXPECT_EQ(dialog.Modifiers(), kShift);
    EXPECT_EQ(edit->text(), u"Shift+F5"_s);

    // Ctrl pressed while Alt is held changes only the modifiers.
    dialog.Reset();
    dialog.KeyDown(platform::VK_MENU, 0x38, kAlt);
    dialog.KeyDown(platform::VK_CONTROL, 0x1D, kAlt | kCtrl);
    dialog.KeyDown(kVkE, 0x12, kAlt | kCtrl);
    // Ctrl+Alt+E is an accepted combination. This test has no message box recorder, so a refused
    // key would open a real box here.
    dialog.KeyUp(kVkE, 0x12, kAlt | kCtrl);
    EXPECT_EQ(dialog.VirtualKey(), kVkE);
    EXPECT_EQ(dialog.Modifiers(), kAlt | kCtrl);
}

TEST_F(TypeKeyDialogTest, CapsLockBeepsRefusedKeysStartAgainAndClicksEndAtOnce)
{
    testsupport::ScriptedMessageBoxes boxes;
    CTypeKeyDialog dialog;
    // Caps Lock is passed over without a message box and without a capture, and the dialog stays
    // ready for the next key.
    dialog.KeyDown(platform::VK_CAPITAL, 0x3A, 0);
    dialog.KeyUp(platform::VK_CAPITAL, 0x3A, 0);
    EXPECT_FALSE(dialog.Captured());
    EXPECT_TRUE(boxes.requests().empty());

    dialog.KeyDown(platform::VK_MENU, 0x38, kAlt);
    dialog.KeyDown(kVkE, 0x12, kAlt);
    dialog.KeyUp(kVkE, 0x12, kAlt);
    // The refusal comes when E is released, and it clears the capture so that another key can be
    // tried.
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].text,
              u"The key you have chosen is not configurable. Reason: 'Edit menu'"_s);
    EXPECT_FALSE(dialog.Captured());
    // The Alt key's release after the refusal asks nothing more.
    dialog.KeyUp(platform::VK_MENU, 0x38, 0);
    // Alt was pressed before the refusal. Its late release must not count as Alt typed alone, nor
    // bring a second message.
    EXPECT_EQ(boxes.requests().size(), 1u);
    EXPECT_FALSE(dialog.Captured());

    dialog.MouseClick(platform::VK_RBUTTON, true, 0);
    EXPECT_TRUE(dialog.Captured());
    EXPECT_EQ(dialog.VirtualKey(), platform::VK_RBUTTON);
    // A double click has no key code of its own: it is the button's code with the extended flag
    // set among the modifiers.
    EXPECT_EQ(dialog.Modifiers(), platform::KeyModExtended);
    EXPECT_EQ(dialog.KeyText(), u"MouseRightDoubleClick"_s);
    // A later click replaces it.
    dialog.MouseClick(platform::VK_LBUTTON, false, kCtrl);
    // No Reset is needed between clicks, and the double-click flag of the first doesn't carry over
    // into the second.
    EXPECT_EQ(dialog.KeyText(), u"Ctrl+MouseLeftClick"_s);
    EXPECT_EQ(boxes.requests().size(), 1u);
}

} // namespace
