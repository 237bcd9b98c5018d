// The macro editor and the macro selection, offscreen: the line form and its way back, keys and
// characters written in macro form, the checks before acceptance, Save As into a new macro, the
// list of one terminal group.
#include "termora/dialogs/CMacroSelectDialog.h"
#include "termora/dialogs/CTermoraEditMacroDialog.h"
#include "termora/dialogs/DialogStrings.h"

#include "common/DialogButtons.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "platform/AppBase.h"
#include "platform/KeyStroke.h"
#include "platform/ModalDialog.h"
#include "platform/StringTable.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/StoreStrings.h"
#include "testsupport/ConfigSandbox.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using MacroEditIds = CTermoraEditMacroDialog::Control;
using SaveAsIds = CTermoraSaveAsDialog::Control;

namespace {

// Works the macro dialogs through their text box, buttons and public methods. Editor puts a macro
// text and a small key map into a dialog; a test then changes the box or inserts keys, and accept
// either refuses with a recorded message box or makes the text available through MacroText. The
// store tests add a loaded store and call the static Edit, whose modal dialogs are completed by a
// handler the test installs. That handler has to be in place before Edit runs and is removed right
// after it.
constexpr std::uint32_t k3278 = 16;
constexpr std::uint16_t kVkReturn = 13;
constexpr std::uint16_t kVkF2 = 0x71;
constexpr std::uint16_t kVkEscape = 27;

class MacroDialogsTest : public ::testing::Test
{
protected:
    // As the base constructor, this also runs before the store fixture's own, so the strings are
    // installed before a store is loaded.
    MacroDialogsTest()
    {
        platform::StringTable::install(kStoreStrings, kStoreStringCount);
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
    }

    // The editor opened on a macro of the text, with a 3270 map: Enter on Return, "x" on F2.
    std::unique_ptr<CTermoraEditMacroDialog> Editor(const QString& text)
    {
        // The dialog gets pointers to the fixture's macro and map, so both must outlive it. A
        // second call in the same test replaces the text but keeps assignments made to the map in
        // between.
        macro.SetText(text);
        // The entry's fields are function id, data, virtual key, modifiers and group. For a
        // character key the function id is the character itself.
        map.AssignKey({32913, {}, kVkReturn, 0, KeyGroupTerminal}, {}, false);
        map.AssignKey({'x', {}, kVkF2, 0, KeyGroupCharacter}, {}, false);
        auto dialog = std::make_unique<CTermoraEditMacroDialog>();
        dialog->SetMacro(&macro);
        dialog->SetKeyboardMap(&map);
        // Comes last, once the macro and the map are set.
        dialog->InitDialog();
        return dialog;
    }
    // Static and taking any dialog, so the modal handlers can use it on the editor that Edit
    // creates.
    static QPlainTextEdit* Box(QDialog& dialog)
    {
        return dialog.findChild<QPlainTextEdit*>(ControlName(MacroEditIds::Text));
    }

    CTermoraMacro macro {u"Logon"_s, k3278};
    CTermoraKeyboardMap map {u"Keys"_s, k3278};
    testsupport::ScriptedMessageBoxes boxes;
};

TEST_F(MacroDialogsTest, TheLineFormEndsEachKeyTokenAndComesBackUnchanged)
{
    // The samples mix key tokens with the hard cases: a doubled '<' for a literal one, a control
    // character, a pause, a token with a number, and plain '>' characters outside tokens.
    const QString texts[] = {u"<Enter>abc"_s, u"a<<b<^M><,,><CursorTo 80>x>y"_s, u"plain"_s,
                             u"<a>>><PF3>"_s};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        auto dialog = Editor(text);
        // A break follows each '>', even one that is plain text: <a>>><PF3> is shown as four
        // lines, "<a>", ">", ">" and "<PF3>". Taking the breaks out again restores the macro.
        EXPECT_EQ(Box(*dialog)->toPlainText(), QString(text).replace(u">"_s, u">\n"_s));
        EXPECT_EQ(dialog->windowTitle(), u"Macro Editor: Logon - Termora"_s);
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->MacroText(), text);
        EXPECT_FALSE(dialog->SaveAs());
    }
    // The conversion itself uses carriage return and line feed, while the text box hands back a
    // bare line feed, so the way back has to cope with both.
    EXPECT_EQ(CTermoraEditMacroDialog::ToLineForm(u"<Enter>ab"_s), u"<Enter>\r\nab"_s);
    EXPECT_EQ(CTermoraEditMacroDialog::FromLineForm(u"<Enter>\r\nab"_s), u"<Enter>ab"_s);
}

TEST_F(MacroDialogsTest, EmulationKeysWriteKeyTokensAndCharactersInMacroForm)
{
    auto dialog = Editor(QString());
    dialog->findChild<QCheckBox*>(ControlName(MacroEditIds::Emulation))->setChecked(true);
    EXPECT_TRUE(dialog->InsertKey(kVkReturn, 0));
    EXPECT_TRUE(dialog->InsertKey(kVkF2, 0));       // a character key: the character itself
    // The modifiers are part of the lookup: F2 is assigned, Alt+F2 is not, so nothing is written
    // and the result is false.
    EXPECT_FALSE(dialog->InsertKey(kVkF2, platform::KeyModAlt)); // not assigned
    // A literal '<' is doubled, because a single one would open a key token.
    dialog->InsertChar(u'<', 0);
    dialog->InsertChar(u'B', platform::KeyModShift);
    // Code 13 is written as the token <^M>, since 13 plus 64 is 77, the letter M.
    dialog->InsertChar(13, platform::KeyModCtrl);
    dialog->InsertChar(u'q', platform::KeyModAlt);   // dropped
    // The breaks after <Enter> and <^M> belong to the box only; the accepted text below has none.
    EXPECT_EQ(Box(*dialog)->toPlainText(), u"<Enter>\nx<<B<^M>\n"_s);
    dialog->accept();
    EXPECT_EQ(dialog->MacroText(), u"<Enter>x<<B<^M>"_s);
}

// Escape typed into the box with emulation keys on: its assignment's token when it has one, else
// nothing (no control character); the dialog stays open either way.
TEST_F(MacroDialogsTest, EscapeInTheBoxWritesItsAssignmentOrNothing)
{
    // The unassigned case has to run first: the map belongs to the fixture, so the assignment made
    // in the second pass would still be there.
    for (const bool assigned : {false, true}) {
        SCOPED_TRACE(assigned ? "assigned" : "unassigned");
        auto dialog = Editor(QString());
        if (assigned)
            map.AssignKey({32901, {}, kVkEscape, 0, KeyGroupTerminal}, {}, false);
        dialog->findChild<QCheckBox*>(ControlName(MacroEditIds::Emulation))->setChecked(true);
        // The dialog must really be shown, or the visibility check at the end could not tell that
        // Escape left it open.
        dialog->show();
        Box(*dialog)->setFocus();
        // The event carries the escape character as its text, which a plain text box could
        // otherwise insert.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, u"\x1b"_s);
        // sendEvent delivers at once, so the events can live on the stack and the box can be read
        // right afterwards.
        QCoreApplication::sendEvent(Box(*dialog), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, u"\x1b"_s);
        QCoreApplication::sendEvent(Box(*dialog), &release);
        const QString expected = assigned
            ? QStringLiteral("<%1>\n").arg(CTermoraStatic::GetFunctionName(k3278, 32901))
            : QString();
        EXPECT_EQ(Box(*dialog)->toPlainText(), expected);
        EXPECT_TRUE(dialog->isVisible());
        dialog->hide();
    }
}

TEST_F(MacroDialogsTest, OkRefusesAnEmptyOrInvalidText)
{
    auto dialog = Editor(u"a"_s);
    Box(*dialog)->setPlainText(QString());
    // The button is off for an empty text, but accept is called directly next and has to refuse by
    // itself.
    EXPECT_FALSE(DialogButtons::Ok(*dialog)->isEnabled());
    dialog->accept();
    Box(*dialog)->setPlainText(u"<,x>"_s);
    dialog->accept();
    Box(*dialog)->setPlainText(u"<Nope^1>"_s);
    dialog->accept();
    // One message for each refused accept, in the order of the texts: empty, a pause with a letter
    // for its length, an unknown key name.
    ASSERT_EQ(boxes.requests().size(), 3u);
    EXPECT_EQ(boxes.requests()[0].text, u"Please enter a macro definition."_s);
    EXPECT_EQ(boxes.requests()[1].text, u"Invalid pause command in macro: <,x>"_s);
    EXPECT_EQ(boxes.requests()[2].text, u"Invalid key name in macro: <Nope^1>"_s);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    Box(*dialog)->setPlainText(QString());
    dialog->findChild<QPushButton*>(ControlName(MacroEditIds::InsertPause))->click();
    // An inserted pause gets no line break after it, unlike an inserted key token.
    EXPECT_EQ(Box(*dialog)->toPlainText(), u"<,>"_s);
}

class MacroStoreTest : public MacroDialogsTest
{
protected:
    // The folder is built from the sandbox's root, which works because the sandbox is declared
    // before it. The folder is created before the store is opened on it.
    MacroStoreTest() : folder(sandbox.root() + u"/data/"_s)
    {
        QDir().mkpath(folder);
        store = std::make_unique<CTermoraPersistentData>(folder);
        store->Load();
    }

    ConfigSandbox sandbox;
    platform::AppBase app;
    QString folder;
    std::unique_ptr<CTermoraPersistentData> store;
};

TEST_F(MacroStoreTest, EditWithOkReplacesTheTextAndSaveAsMakesANewMacro)
{
    auto edited = std::make_shared<CTermoraMacro>(u"Logon"_s, k3278);
    edited->SetText(u"old"_s);
    store->AddMacro(edited, false);
    int menus = 0;
    // Edit hands its dialog to this handler instead of waiting for a user, and the returned result
    // decides the outcome.
    platform::setModalDialogHandler([](QDialog& dialog) {
        Box(dialog)->setPlainText(u"new<Enter>"_s);
        dialog.accept();
        return dialog.result();
    });
    EXPECT_TRUE(CTermoraEditMacroDialog::Edit(*edited, nullptr, *store, nullptr,
                                              [&] { ++menus; }));
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(edited->GetText(), u"new<Enter>"_s);
    EXPECT_TRUE(edited->IsModified());
    // OK on an existing macro doesn't call the callback; only the new macro made by Save As below
    // does.
    EXPECT_EQ(menus, 0);

    // Save As: the editor, then the name dialog.
    int runs = 0;
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope. The first run is the editor, the second the name dialog that Save As opens.
    platform::setModalDialogHandler([&](QDialog& dialog) {
        if (runs++ == 0) {
            Box(dialog)->setPlainText(u"copy"_s);
            dialog.findChild<QPushButton*>(ControlName(MacroEditIds::SaveAs))->click();
        } else {
            dialog.findChild<QLineEdit*>(ControlName(SaveAsIds::Edit))->setText(u"Copy"_s);
            dialog.accept();
        }
        return dialog.result();
    });
    EXPECT_TRUE(CTermoraEditMacroDialog::Edit(*edited, nullptr, *store, nullptr,
                                              [&] { ++menus; }));
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(menus, 1);
    // Save As leaves the opened macro with the text of the earlier OK; the changed text goes to
    // the new one only.
    EXPECT_EQ(edited->GetText(), u"new<Enter>"_s);
    // Looked up in lower case although it was saved as "Copy": macro names are found without
    // regard to case.
    const auto copy = store->FindMacro(u"copy"_s);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetText(), u"copy"_s);
    EXPECT_EQ(copy->GetGroup(), k3278);
    // The new macro moves to the front of the recent list, takes over the group of the old one and
    // is already on disk.
    EXPECT_EQ(store->RecentMacros().names().value(0), u"Copy"_s);
    EXPECT_TRUE(QFile::exists(folder + u"Copy.mac"_s));
}

TEST_F(MacroStoreTest, TheSelectionListsOneGroupSortedAndReturnsTheChoice)
{
    // The types 16 and 17 fall into one terminal group, 260 and 32 into others, so a list opened
    // for 16 shows two of the four macros. "b" is added before "A" so that the order shown can't
    // be the order of adding.
    for (const auto& [name, family] : {std::pair{u"b"_s, k3278}, std::pair{u"A"_s, 17u},
                                       std::pair{u"vt"_s, 260u}, std::pair{u"c5250"_s, 32u}}) {
        store->AddMacro(std::make_shared<CTermoraMacro>(name, family), false);
    }
    CMacroSelectDialog dialog(*store, k3278);
    EXPECT_EQ(dialog.windowTitle(), u"Select Macro - Termora"_s);
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), u"A"_s);
    EXPECT_EQ(list->item(1)->text(), u"b"_s);
    dialog.accept();
    // Accepting without a selection gives an empty name, which callers have to expect.
    EXPECT_TRUE(dialog.ChosenName().isEmpty());
    list->setCurrentRow(1);
    dialog.accept();
    EXPECT_EQ(dialog.ChosenName(), u"b"_s);
}

} // namespace
