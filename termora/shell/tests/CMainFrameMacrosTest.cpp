// The Macros menu end to end, offscreen: a session records what is typed (characters, a cursor key
// and an AID key) between Start and Stop Recording, Save As names the macro and writes its file;
// after a restart on the same data folder, Replay from the menu sends the host the same bytes.
// Save As that cannot write keeps the macro out of the store; "More Macros..." lists the macros
// of the session's group.
#include "termora/shell/tests/FrameTestBed.h"

#include "platform/ModalDialog.h"
#include "common/ui/CTermoraSaveAsDialog.h"
#include "termora/dialogs/CMacroSelectDialog.h"
#include "termora/engine/keys/MacroRecorder.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/shell/MainMenuResource.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QDialog>
#include <QListWidget>
#include <QMenu>

#include <gtest/gtest.h>

using MacroSelectIds = CMacroSelectDialog::Control;

using frametest::FrameBed;
using frametest::MarkableSession;
using namespace Qt::StringLiterals;

namespace {

constexpr std::uint32_t kStartRecording = menuid::StartRecording;
constexpr std::uint32_t kStopRecording = menuid::StopRecording;
const QString kNameEdit = ControlName(CTermoraSaveAsDialog::Control::Edit);

QByteArray MacroHostBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A session of the family, ready for typing, with nothing sent yet.
MarkableSession* OpenReady(FrameBed& bed, std::uint32_t family)
{
    auto profile = bed.AddProfile(QStringLiteral("F%1").arg(family));
    profile->SetTerminalType(*bed.store, family, 24, 80);
    auto* session = static_cast<MarkableSession*>(bed.frame->OpenSession(-1, profile));
    session->PretendConnected();
    if (family == kFamily3278) {
        // TN3270: the terminal type, END-OF-RECORD and BINARY both ways.
        session->Receive(MacroHostBytes("fffd18 fffa1801fff0 fffd19 fffb19 fffd00 fffb00"));
    } else {
        session->InstallPersonality(family);
    }
    if (family == kFamily5250) {
        // WILL/DO BINARY and END-OF-RECORD, then a screen with one input field at row 1 and
        // Read MDT Fields, so that Enter goes to the host at once.
        session->Receive(MacroHostBytes("fffb00fffd00fffb19fffd19"));
        session->Receive(MacroHostBytes("00 1d 12a0 0000 04 00 00 03 04 40 04 11 00 08 11 01 01 1d "
                                        "40 00 20 00 03 04 52 00 00 ff ef"));
    }
    session->TakeSent();
    return session;
}

// A VT macro in the store and at the top of its recent list, as one saved from the editor.
void AddSavedMacro(FrameBed& bed, const QString& name, const QString& text)
{
    auto macro = std::make_shared<CTermoraMacro>(name, kFamilyVt220);
    macro->SetText(text);
    macro->SetModified(true);
    bed.store->AddMacro(macro, true);
}

// Types what a user would: two letters, "<", a cursor key and Enter.
void TypeSample(CTermoraSession& session, std::uint32_t family)
{
    session.TypeCharacter(u'a');
    session.TypeCharacter(u'<');
    session.TypeCharacter(u'b');
    session.ExecuteKeyFunction(CTermoraStatic::GetFunctionIdByName(family, "CursorRight"));
    session.TypeCharacter(u'c');
    session.ExecuteKeyFunction(CTermoraStatic::GetFunctionIdByName(family, "Enter"));
}

TEST(MainFrameMacros, RecordedMacrosReplayTheSameBytesAfterARestart)
{
    for (const std::uint32_t family : {kFamily3278, kFamily5250, kFamilyVt220}) {
        SCOPED_TRACE(family);
        FrameBed bed;
        bed.MakeFrame();
        const QString name = QStringLiteral("Sample %1").arg(family);
        QByteArray typed;
        {
            MarkableSession* session = OpenReady(bed, family);
            ASSERT_TRUE(bed.frame->RunCommand(kStartRecording));
            ASSERT_TRUE(session->Recorder().Macro());
            TypeSample(*session, family);
            typed = session->TakeSent();
            ASSERT_FALSE(typed.isEmpty());
            testsupport::ScriptedDialogs dialogs;
            dialogs.push(QDialog::Accepted, {{kNameEdit, name}});
            bed.frame->RunCommand(kStopRecording);
            ASSERT_EQ(dialogs.shown().size(), 1u);
            EXPECT_FALSE(session->Recorder().Macro());
        }
        ASSERT_TRUE(QFile::exists(bed.folder + name + u".mac"_s));

        // A restart: a new store reads the folder, a new frame lists the macro.
        bed.frame.reset();
        bed.store = std::make_unique<CTermoraPersistentData>(bed.folder);
        bed.store->Load();
        bed.store->configuration.preferences = 0;
        bed.MakeFrame();
        MarkableSession* session = OpenReady(bed, family);
        bed.frame->UpdateMacroMenus();
        QMenu* replay =
            MainMenuResource::FindSubmenuHolding(*bed.frame->MacrosMenu(), menuid::ReplayMacro);
        ASSERT_NE(replay, nullptr);
        EXPECT_EQ(replay->actions().value(0)->text(), u"&1 "_s + name);
        bed.frame->RunCommand(menuid::ReplayMacro);
        EXPECT_EQ(bed.store->FindMacro(name)->GetText(), u"a<<b<CursorRight>c<Enter>"_s);
        EXPECT_EQ(session->TakeSent().toHex(' '), typed.toHex(' '));
    }
}

TEST(MainFrameMacros, SaveAsThatCannotWriteKeepsTheMacroOutOfTheStore)
{
    FrameBed bed;
    bed.MakeFrame();
    MarkableSession* session = OpenReady(bed, kFamilyVt220);
    bed.frame->RunCommand(kStartRecording);
    session->TypeCharacter(u'x');
    // The data folder is a file now: nothing can be written into it.
    QDir(bed.folder).removeRecursively();
    QFile blocker(QDir::cleanPath(bed.folder));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{kNameEdit, u"Lost"_s}});
    bed.frame->RunCommand(kStopRecording);
    EXPECT_FALSE(bed.store->FindMacro(u"Lost"_s));
    EXPECT_TRUE(bed.store->RecentMacros().names().isEmpty());
    EXPECT_FALSE(bed.frame->GetActiveSession()->Recorder().Macro());
}

TEST(MainFrameMacros, ANameInUseIsReplacedOnlyAfterBothQuestions)
{
    FrameBed bed;
    bed.MakeFrame();
    AddSavedMacro(bed, u"Logon"_s, u"old"_s);
    MarkableSession* session = OpenReady(bed, kFamilyVt220);
    bed.frame->RunCommand(kStartRecording);
    session->TypeCharacter(u'n');
    testsupport::ScriptedDialogs dialogs;
    dialogs.push(QDialog::Accepted, {{kNameEdit, u"logon"_s}});
    dialogs.push(QDialog::Accepted, {{kNameEdit, u"LOGON"_s}});
    // Replace? Yes; delete the old one? No: the name dialog again; then Yes to both.
    bed.boxes.push(platform::IDYES);
    bed.boxes.push(platform::IDNO);
    bed.boxes.push(platform::IDYES);
    bed.boxes.push(platform::IDYES);
    bed.frame->RunCommand(kStopRecording);
    EXPECT_EQ(dialogs.shown().size(), 2u);
    ASSERT_TRUE(bed.store->FindMacro(u"Logon"_s));
    EXPECT_EQ(bed.store->FindMacro(u"Logon"_s)->GetText(), u"n"_s);
    EXPECT_EQ(bed.store->FindMacro(u"Logon"_s)->GetName(), u"LOGON"_s);
}

// Macros > Delete asks first: No keeps the macro with its keys; Yes takes both away.
TEST(MainFrameMacros, DeleteRemovesTheKeysOnlyWithTheMacro)
{
    FrameBed bed;
    bed.MakeFrame();
    AddSavedMacro(bed, u"Logon"_s, u"xy"_s);
    MarkableSession* session = OpenReady(bed, kFamilyVt220);
    const std::shared_ptr<CTermoraKeyboardMap> map =
        bed.store->FindKeyboardMap(session->Profile().KeyboardMapName);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->AssignKey({kPlayMacroFunction, u"Logon"_s, 0x71, 0, KeyGroupMacro}, {}, false));
    ASSERT_NE(map->FindByFunction(kPlayMacroFunction, u"Logon"_s), nullptr);

    bed.boxes.push(platform::IDNO);
    bed.frame->RunCommand(menuid::DeleteMacro);
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_TRUE(bed.boxes.requests()[0].text.contains(u"delete the macro 'Logon'"_s))
        << bed.boxes.requests()[0].text.toStdString();
    EXPECT_NE(bed.store->FindMacro(u"Logon"_s), nullptr);
    EXPECT_NE(map->FindByFunction(kPlayMacroFunction, u"Logon"_s), nullptr);

    bed.boxes.push(platform::IDYES);
    bed.frame->RunCommand(menuid::DeleteMacro);
    EXPECT_EQ(bed.store->FindMacro(u"Logon"_s), nullptr);
    EXPECT_EQ(map->FindByFunction(kPlayMacroFunction, u"Logon"_s), nullptr);
}

TEST(MainFrameMacros, MoreMacrosListsTheSessionsGroupAndReplaysTheChoice)
{
    FrameBed bed;
    bed.MakeFrame();
    for (const auto& [name, family] : {std::pair{u"Vt one"_s, kFamilyVt220},
                                       std::pair{u"Vt two"_s, std::uint32_t(258)},
                                       std::pair{u"Host"_s, kFamily3278}}) {
        auto macro = std::make_shared<CTermoraMacro>(name, family);
        macro->SetText(name.left(1));
        bed.store->AddMacro(macro, false);
    }
    MarkableSession* session = OpenReady(bed, kFamilyVt220);
    QStringList listed;
    platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>(ControlName(MacroSelectIds::List));
        for (int i = 0; i < list->count(); ++i)
            listed.append(list->item(i)->text());
        list->setCurrentRow(1);
        dialog.accept();
        return dialog.result();
    });
    bed.frame->RunCommand(menuid::ReplayMacro + 9);
    platform::setModalDialogHandler(nullptr);
    EXPECT_EQ(listed, (QStringList{u"Vt one"_s, u"Vt two"_s}));
    EXPECT_EQ(session->TakeSent(), QByteArray("V"));
}

// A custom command's macro by its name: replayed on the active session; a missing one is told
// and nothing starts.
TEST(MainFrameMacros, PlayMacroByNameReplaysOrTellsItIsMissing)
{
    FrameBed bed;
    bed.MakeFrame();
    EXPECT_EQ(bed.frame->PlayMacroByName(u"Vt one"_s), 0);
    auto macro = std::make_shared<CTermoraMacro>(u"Vt one"_s, kFamilyVt220);
    macro->SetText(u"xy"_s);
    bed.store->AddMacro(macro, false);
    MarkableSession* session = OpenReady(bed, kFamilyVt220);
    EXPECT_EQ(bed.frame->PlayMacroByName(u"Vt one"_s), 1);
    EXPECT_EQ(session->TakeSent(), QByteArray("xy"));
    testsupport::ScriptedMessageBoxes boxes {platform::IDOK};
    EXPECT_EQ(bed.frame->PlayMacroByName(u"Gone"_s), 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.requests()[0].text.contains(u"Gone"_s));
    EXPECT_TRUE(session->TakeSent().isEmpty());
}

} // namespace
