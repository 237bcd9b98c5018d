// The frame's toolbars: a window for every stored toolbar, the standard bar's buttons run the
// frame's commands (a custom button its command string), a right click on a custom button
// assigns its command and label and writes the bar's file, customising gives the new layout back
// to the bar and its file, the keypad bars show their keys' names, the columns wrap, and View
// switches the bars in the profile.
#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/dialogs/CTermoraToolbarsDialog.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/tests/FrameTestBed.h"

#include "common/ui/CTermoraSaveAsDialog.h"
#include "common/ui/MCustomizeToolbarDialog.h"
#include "termora/dialogs/CTermoraEditSessionDialog.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraMacro.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/KEYMAPENTRY.h"
#include "platform/KeyIdentity.h"
#include "platform/KeyStroke.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/ToolbarResources.h"
#include "termora/script/ScriptHost.h"
#include "termora/shell/MainMenuResource.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using CustomCommandIds = CDialogCustomCommands::Control;
using SaveAsIds = CTermoraSaveAsDialog::Control;
using Customise = MCustomizeToolbarDialog::Control;
using ToolbarsIds = CTermoraToolbarsDialog::Control;

namespace {

CTermoraToolbarWindow* windowOf(frametest::TestFrame& frame, const char* name)
{
    return frame.Toolbars().Find(QLatin1String(name));
}

int indexOf(const CTermoraToolbarWindow& window, int command)
{
    for (int i = 0; i < window.ButtonCount(); ++i) {
        if (window.Button(i).command == command)
            return i;
    }
    return -1;
}

void rightClick(CTermoraToolbarWindow& window, QWidget* at)
{
    const QPoint point = at ? at->mapTo(&window, at->rect().center()) : QPoint(1, 1);
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, window.mapToGlobal(point));
    QCoreApplication::sendEvent(&window, &click);
}

TEST(ToolbarWindowTest, FrameMakesTheBarsAndButtonsRunCommands)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    EXPECT_EQ(frame.Toolbars().Windows().size(), 7);
    CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->ControlId(), 0xE800);
    EXPECT_FALSE(standard->isHidden());
    EXPECT_EQ(standard->ButtonCount(), int(ToolbarResources::Buttons(201).size()));
    EXPECT_EQ(standard->ButtonWidget(0)->toolTip(), u"Connect");

    // A custom button runs its command string: a script is a file of the data folder.
    standard->Bar().SetButtonCommand(35001, QStringLiteral("SCRIPT:hello.txt"));
    standard->ButtonWidget(indexOf(*standard, 35001))->click();
    EXPECT_EQ(frame.scripts, QStringList{bed.folder + u"hello.txt"_qs});

    // The keypad shows its keys by name, text only.
    CTermoraToolbarWindow* keypad = windowOf(frame, "3270 Default");
    ASSERT_TRUE(keypad);
    EXPECT_TRUE(keypad->isHidden());
    const int enter = indexOf(*keypad, CTermoraStatic::GetFunctionIdByName(16, u"Enter"));
    ASSERT_GE(enter, 0);
    EXPECT_EQ(keypad->ButtonWidget(enter)->text(), u"Enter");
    EXPECT_EQ(keypad->ButtonWidget(enter)->toolButtonStyle(), Qt::ToolButtonTextOnly);

    // View > Standard Toolbar without a session hides and shows the bar.
    ASSERT_TRUE(frame.RunCommand(menuid::StandardToolbar));
    EXPECT_TRUE(standard->isHidden());
    EXPECT_EQ(frame.Toolbars().IsShown(menuid::StandardToolbar), false);
    ASSERT_TRUE(frame.RunCommand(menuid::StandardToolbar));
    EXPECT_FALSE(standard->isHidden());
}

TEST(ToolbarWindowTest, SessionProfileChoosesItsBars)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1).front();
    CTermoraSessionProfile& profile = session->Profile();
    profile.DisplayOptions |= dispopt::KeypadToolbar;
    profile.DisplayOptions &= ~dispopt::StandardToolbar;
    frame.ApplySessionBars(profile);
    CTermoraToolbarWindow* keypad = windowOf(frame, profile.KeypadToolbarName.toLatin1().constData());
    ASSERT_TRUE(keypad) << profile.KeypadToolbarName.toStdString();
    EXPECT_FALSE(keypad->isHidden());
    EXPECT_TRUE(windowOf(frame, "Standard")->isHidden());
    // View > Custom Toolbar switches the profile's bit.
    ASSERT_TRUE(frame.RunCommand(menuid::CustomToolbar));
    EXPECT_TRUE(profile.DisplayOptions & dispopt::CustomToolbar);
    EXPECT_FALSE(windowOf(frame, profile.CustomToolbarName.toLatin1().constData())->isHidden());
}

TEST(ToolbarWindowTest, ABarsWindowIsMadeWhenItIsFirstShown)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    // The frame starts with the standard bar alone.
    ASSERT_EQ(frame.Toolbars().MadeWindows().size(), 1);
    EXPECT_EQ(frame.Toolbars().MadeWindows().front()->Bar().GetType(), 0);
    // A custom bar's command string is found before its window is made.
    auto custom = bed.store->Toolbars().Find(QStringLiteral("VT100 Custom"));
    ASSERT_TRUE(custom);
    custom->SetButtonCommand(36002, QStringLiteral("SCRIPT:later.txt"));

    // A session whose profile shows its keypad bar: that bar's window is made, shown.
    CTermoraSession* session = bed.OpenSessions(1).front();
    CTermoraSessionProfile& profile = session->Profile();
    ASSERT_EQ(profile.CustomToolbarName, u"VT100 Custom");
    EXPECT_EQ(frame.Toolbars().CustomCommand(36002), u"SCRIPT:later.txt");
    EXPECT_EQ(frame.Toolbars().MadeWindows().size(), 1);
    profile.DisplayOptions |= dispopt::KeypadToolbar;
    frame.ApplySessionBars(profile);
    const auto& made = frame.Toolbars().MadeWindows();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made.back()->Bar().GetName(), profile.KeypadToolbarName);
    EXPECT_FALSE(made.back()->isHidden());
    EXPECT_GT(made.back()->ButtonCount(), 0);
}

TEST(ToolbarWindowTest, RightClickAssignsCustomCommandsAndCustomisingKeepsTheLayout)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
    ASSERT_TRUE(custom);
    custom->show();
    const int first = indexOf(*custom, 36001);
    ASSERT_EQ(first, 0);

    const auto previous = platform::setModalDialogHandler([](QDialog& dialog) {
        if (auto* commands = dynamic_cast<CDialogCustomCommands*>(&dialog)) {
            commands->findChild<QRadioButton*>(ControlName(CustomCommandIds::Command))->click();
            commands->findChild<QLineEdit*>(ControlName(CustomCommandIds::CommandLine))
                ->setText(u"xterm -e top"_qs);
            commands->findChild<QLineEdit*>(ControlName(CustomCommandIds::Label))
                ->setText(u"Top"_qs);
            commands->accept();
            return commands->result();
        }
        if (auto* customise = dynamic_cast<MCustomizeToolbarDialog*>(&dialog)) {
            // The first two buttons go.
            for (int i = 0; i < 2; ++i) {
                customise->Current()->setCurrentRow(0);
                customise->OnRemove();
            }
            return int(QDialog::Accepted);
        }
        ADD_FAILURE() << "unexpected dialog";
        return int(QDialog::Rejected);
    });
    rightClick(*custom, custom->ButtonWidget(first));
    EXPECT_EQ(custom->Bar().GetButtonCommand(36001), u"xterm -e top");
    EXPECT_EQ(custom->Bar().GetButtonLabel(36001), u"Top");
    EXPECT_EQ(custom->ButtonWidget(0)->text(), u"Top");
    QFile file(bed.folder + QStringLiteral("VT100 Custom.ttb"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Button_0=CustomButton1001,Top,xterm -e top"));
    file.close();

    // A right click beside the buttons customises; the new layout goes to the bar's file.
    custom->Bar().SetColumns(5);
    rightClick(*custom, nullptr);
    platform::setModalDialogHandler(previous);
    ASSERT_EQ(custom->ButtonCount(), 18);
    EXPECT_EQ(custom->Button(0).command, 36003);
    EXPECT_EQ(custom->Bar().SavedButtons().size(), 18u);
    EXPECT_FALSE(custom->Bar().IsModified());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("Buttons=18")) << written.constData();
    EXPECT_TRUE(written.contains("Columns=5"));
    // Five columns: every fifth button ends its row.
    EXPECT_TRUE(custom->Button(4).EndsRow());
    EXPECT_FALSE(custom->Button(3).EndsRow());
}


// A script button through the frame's own script start: the name is a script of the data
// folder, which runs and goes to the recent list; nothing tells "Unable to run".
TEST(ToolbarWindowTest, ScriptButtonRunsTheDataFoldersScript)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.runScripts = true;
    QFile script(bed.folder + u"hello.txt"_qs);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("$done = 1\n");
    script.close();
    CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
    standard->Bar().SetButtonCommand(35001, QStringLiteral("script:hello.txt"));
    standard->ButtonWidget(indexOf(*standard, 35001))->click();
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.Scripts().Count() == 0; }));
    EXPECT_TRUE(bed.boxes.requests().empty());
    ASSERT_FALSE(bed.store->RecentScripts().Paths().isEmpty());
    EXPECT_EQ(bed.store->RecentScripts().Paths().front(), bed.folder + u"hello.txt"_qs);
    EXPECT_EQ(frame.MessageText(), u"Script complete: "_qs + bed.folder + u"hello.txt"_qs);
}

// Every custom bar numbers its buttons alike: a button without a command does nothing, though
// another bar's button of that number has one; its tip says it is unassigned.
TEST(ToolbarWindowTest, EmptyCustomButtonRunsNoOtherBarsCommand)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    auto other = bed.store->Toolbars().Find(QStringLiteral("3270 Custom"));
    ASSERT_TRUE(other);
    other->SetButtonCommand(36002, QStringLiteral("SCRIPT:other.txt"));
    // Without a session there is no custom bar to ask.
    frame.RunCommand(36002);
    EXPECT_TRUE(frame.scripts.isEmpty());

    CTermoraSession* session = bed.OpenSessions(1).front();
    CTermoraSessionProfile& profile = session->Profile();
    ASSERT_EQ(profile.CustomToolbarName, u"VT100 Custom");
    profile.DisplayOptions |= dispopt::CustomToolbar;
    frame.ApplySessionBars(profile);
    CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
    ASSERT_TRUE(custom);
    ASSERT_FALSE(custom->isHidden());
    custom->ButtonWidget(indexOf(*custom, 36002))->click();
    EXPECT_TRUE(frame.scripts.isEmpty());
    EXPECT_EQ(frame.ToolTipText(36002), u"(Unassigned)");
    custom->Bar().SetButtonCommand(36002, QStringLiteral("SCRIPT:mine.txt"));
    custom->ButtonWidget(indexOf(*custom, 36002))->click();
    EXPECT_EQ(frame.scripts, QStringList{bed.folder + u"mine.txt"_qs});
}

// A program chosen with "..." whose path has blanks starts as it stands; a typed command line
// still gives its program its arguments.
TEST(ToolbarWindowTest, ProgramPathWithBlanksStarts)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    QDir().mkpath(bed.folder + u"my tools"_qs);
    const QString program = bed.folder + u"my tools/mark it"_qs;
    const QString marker = bed.folder + u"marker"_qs;
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho \"ran:$*\" >> '%1'\n").arg(marker).toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
    standard->Bar().SetButtonCommand(35003, program);
    standard->ButtonWidget(indexOf(*standard, 35003))->click();
    QFile result(marker);
    ASSERT_TRUE(bed.PumpUntil([&] { return result.size() > 0; }));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "ran:\n");
    result.close();
    QFile::remove(marker);

    standard->Bar().SetButtonCommand(35003, u"\""_qs + program + u"\" one \"two three\""_qs);
    standard->ButtonWidget(indexOf(*standard, 35003))->click();
    ASSERT_TRUE(bed.PumpUntil([&] { return result.size() > 0; }));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), "ran:one two three\n");
    EXPECT_TRUE(bed.boxes.requests().empty());
}

// A custom button's tip: its command and the key the session's map gives it, or "(Unassigned)";
// the tool button shows what the frame says.
TEST(ToolbarWindowTest, CustomButtonTipsShowTheCommandAndKey)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.show();
    CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
    QToolButton* first = standard->ButtonWidget(indexOf(*standard, 35001));
    const auto tipOf = [&](QToolButton* tool) {
        QHelpEvent help(QEvent::ToolTip, tool->rect().center(),
                        tool->mapToGlobal(tool->rect().center()));
        QCoreApplication::sendEvent(tool, &help);
        const QString text = QToolTip::text();
        QToolTip::hideText();
        return text;
    };
    EXPECT_EQ(frame.ToolTipText(35001), u"(Unassigned)");
    EXPECT_EQ(tipOf(first), u"(Unassigned)");

    standard->Bar().SetButtonCommand(35001, QStringLiteral("SCRIPT:logon.txt"));
    EXPECT_EQ(tipOf(first), u"SCRIPT:logon.txt");
    CTermoraSession* session = bed.OpenSessions(1).front();
    const std::shared_ptr<CTermoraKeyboardMap> map =
        bed.store->FindKeyboardMap(session->Profile().KeyboardMapName);
    ASSERT_TRUE(map);
    KEYMAPENTRY entry;
    entry.functionId = 35001;
    entry.virtualKey = platform::VK_F1 + 10;
    entry.modifiers = platform::KeyModAlt | platform::KeyModShift;
    map->AddEntries(std::span(&entry, 1), false);
    EXPECT_EQ(frame.ToolTipText(35001), u"SCRIPT:logon.txt (Shift+Alt+F11)");
    EXPECT_EQ(tipOf(first), u"SCRIPT:logon.txt (Shift+Alt+F11)");
    // Other buttons keep their own tips.
    EXPECT_EQ(tipOf(standard->ButtonWidget(0)), u"Connect");
}

// The custom command dialog of a custom bar offers the macros of the bar's terminal group.
TEST(ToolbarWindowTest, CustomCommandDialogListsTheBarsGroupsMacros)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    bed.store->AddMacro(std::make_shared<CTermoraMacro>(u"Logon 3270"_qs, kFamily3278), false);
    bed.store->AddMacro(std::make_shared<CTermoraMacro>(u"Logon VT"_qs, kFamilyVt220), false);
    CTermoraToolbarWindow* custom = windowOf(frame, "3270 Custom");
    ASSERT_TRUE(custom);
    custom->show();
    QStringList listed;
    const auto previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(ControlName(CustomCommandIds::MacroList));
        for (int i = 0; list && i < list->count(); ++i)
            listed.append(list->itemText(i));
        return int(QDialog::Rejected);
    });
    rightClick(*custom, custom->ButtonWidget(indexOf(*custom, 36001)));
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(listed, QStringList{u"Logon 3270"_qs});
}

// A label with a comma, assigned with a right click, is the button's label after a restart.
TEST(ToolbarWindowTest, LabelWithACommaSurvivesARestart)
{
    frametest::FrameBed bed;
    {
        frametest::TestFrame& frame = bed.MakeFrame();
        CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
        custom->show();
        const auto previous = platform::setModalDialogHandler([](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(ControlName(CustomCommandIds::Command))->click();
            dialog.findChild<QLineEdit*>(ControlName(CustomCommandIds::CommandLine))
                ->setText(u"xterm -e top"_qs);
            dialog.findChild<QLineEdit*>(ControlName(CustomCommandIds::Label))
                ->setText(u"Top, fast"_qs);
            dialog.accept();
            return dialog.result();
        });
        rightClick(*custom, custom->ButtonWidget(indexOf(*custom, 36001)));
        platform::setModalDialogHandler(previous);
        bed.frame.reset();
    }
    bed.store = std::make_unique<CTermoraPersistentData>(bed.folder);
    bed.store->Load();
    frametest::TestFrame& frame = bed.MakeFrame();
    CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
    EXPECT_EQ(custom->Bar().GetButtonLabel(36001), u"Top, fast");
    EXPECT_EQ(custom->Bar().GetButtonCommand(36001), u"xterm -e top");
    EXPECT_EQ(custom->ButtonWidget(indexOf(*custom, 36001))->text(), u"Top, fast");
}

// The standard bar's buttons in the frame as the program makes it (its own terminal view): greyed
// by the same update step as the menu items, without a session and with one; Close follows the
// preference that keeps sessions open, a macro button the macros policy, and neither runs then.
TEST(ToolbarWindowTest, ButtonsAreGreyedAsTheirCommandsWithAndWithoutASession)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrameWithView();
    CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
    ASSERT_TRUE(standard);
    const auto enabled = [&](int command) {
        const int index = indexOf(*standard, command);
        EXPECT_GE(index, 0) << command;
        return index >= 0 && standard->ButtonWidget(index)->isEnabled();
    };
    // Without a session.
    ASSERT_TRUE(bed.PumpUntil([&] { return !enabled(menuid::Close); }));
    for (int command : {int(menuid::Close), 57603, 57634}) {
        EXPECT_FALSE(enabled(command)) << command;
    }
    for (int n = 1; n <= 9; ++n) {
        EXPECT_FALSE(enabled(32000 + n)) << n;
        EXPECT_FALSE(enabled(35000 + n)) << n;
    }
    EXPECT_TRUE(enabled(int(menuid::Connect)));

    // With one: Close, Save, Copy and its own session button; the empty custom buttons stay grey.
    auto profile = bed.AddProfile(u"Vt"_qs);
    auto* session =
        static_cast<frametest::MarkableSession*>(frame.OpenSession(-1, profile));
    ASSERT_TRUE(session);
    session->PretendConnected();
    session->InstallPersonality(kFamilyVt220);
    frame.UpdateToolbarButtons();
    for (int command : {int(menuid::Close), 57603, 57634, 32001}) {
        EXPECT_TRUE(enabled(command)) << command;
    }
    EXPECT_FALSE(enabled(32002));
    EXPECT_FALSE(enabled(35001));
    standard->Bar().SetButtonCommand(35001, QStringLiteral("SCRIPT:x.txt"));
    frame.UpdateToolbarButtons();
    EXPECT_TRUE(enabled(35001));
    // A relayout keeps the states.
    standard->SetColumns(0);
    standard->OnToolBarChange();
    EXPECT_FALSE(enabled(35002));

    // A macro button: its macro of the session's group, unless the policy bars macros.
    auto macro = std::make_shared<CTermoraMacro>(u"Vt one"_qs, kFamilyVt220);
    macro->SetText(u"xy"_qs);
    bed.store->AddMacro(macro, false);
    standard->Bar().SetButtonCommand(35002, QStringLiteral("macro:Vt one"));
    frame.UpdateToolbarButtons();
    EXPECT_TRUE(enabled(35002));
    frame.policies.macrosMenuDisabled = true;
    frame.UpdateToolbarButtons();
    EXPECT_FALSE(enabled(35002));
    frame.RunCommand(35002);
    EXPECT_TRUE(session->TakeSent().isEmpty());
    frame.policies.macrosMenuDisabled = false;
    frame.UpdateToolbarButtons();
    standard->ButtonWidget(indexOf(*standard, 35002))->click();
    EXPECT_EQ(session->TakeSent(), QByteArray("xy"));

    // Sessions not closed by the user: Close is grey and closes nothing.
    bed.store->configuration.preferences |= CMainFrame::kSessionsNotClosedByUser;
    frame.UpdateToolbarButtons();
    EXPECT_FALSE(enabled(int(menuid::Close)));
    frame.RunCommand(menuid::Close);
    EXPECT_EQ(frame.GetActiveSession(), session);
    bed.store->configuration.preferences &= ~CMainFrame::kSessionsNotClosedByUser;
    frame.UpdateToolbarButtons();
    EXPECT_TRUE(enabled(int(menuid::Close)));
    standard->ButtonWidget(indexOf(*standard, int(menuid::Close)))->click();
    ASSERT_TRUE(bed.PumpUntil([&] { return frame.GetActiveSession() == nullptr; }));
    EXPECT_TRUE(bed.PumpUntil([&] { return !enabled(int(menuid::Close)); }));
}

// The bars' places across a restart: a dockable bar docked at the left and a floating keypad
// moved are where they were in the next frame, hidden until a session shows them.
TEST(ToolbarWindowTest, BarPlacesAreKeptAcrossARestart)
{
    frametest::FrameBed bed;
    {
        frametest::TestFrame& frame = bed.MakeFrame();
        frame.show();
        CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
        CTermoraToolbarWindow* keypad = windowOf(frame, "3270 Default");
        ASSERT_TRUE(custom && keypad);
        frame.addToolBar(Qt::LeftToolBarArea, custom);
        custom->show();
        keypad->show();
        keypad->move(QPoint(321, 234));
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(frame.close());
        bed.frame.reset();
    }
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.show();
    // The saved bars have their windows again.
    ASSERT_EQ(frame.Toolbars().MadeWindows().size(), 3);
    CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
    CTermoraToolbarWindow* keypad = windowOf(frame, "3270 Default");
    EXPECT_EQ(frame.toolBarArea(custom), Qt::LeftToolBarArea);
    EXPECT_TRUE(custom->isHidden());
    EXPECT_EQ(keypad->pos(), QPoint(321, 234));
    EXPECT_TRUE(keypad->isHidden());
    EXPECT_FALSE(windowOf(frame, "Standard")->isHidden());
    // A session that shows its custom bar shows it where it was.
    CTermoraSession* session = bed.OpenSessions(1).front();
    session->Profile().DisplayOptions |= dispopt::CustomToolbar;
    frame.ApplySessionBars(session->Profile());
    EXPECT_FALSE(custom->isHidden());
    EXPECT_EQ(frame.toolBarArea(custom), Qt::LeftToolBarArea);
}

// A move in the customise dialog, and Reset with Ctrl back to the loaded buttons, are kept in the
// bar's file: the next start shows them.
TEST(ToolbarWindowTest, MoveAndResetAreKeptAcrossARestart)
{
    frametest::FrameBed bed;
    std::vector<std::int32_t> loaded;
    std::vector<std::int32_t> moved;
    const auto commandsOf = [](const CTermoraToolbarWindow& window) {
        std::vector<std::int32_t> commands;
        for (int i = 0; i < window.ButtonCount(); ++i)
            commands.push_back(window.Button(i).command);
        return commands;
    };
    // A start of the program: the settings read afresh from the data folder.
    const auto start = [&]() -> frametest::TestFrame& {
        bed.store = std::make_unique<CTermoraPersistentData>(bed.folder);
        bed.store->Load();
        bed.store->configuration.preferences = 0;
        return bed.MakeFrame();
    };
    const auto customise = [&](std::function<void(MCustomizeToolbarDialog&)> steps) {
        frametest::TestFrame& frame = start();
        frame.show();
        CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
        EXPECT_TRUE(standard);
        if (!standard)
            return;
        if (loaded.empty())
            loaded = commandsOf(*standard);
        const auto previous = platform::setModalDialogHandler([&](QDialog& dialog) {
            if (auto* dialogOfBar = dynamic_cast<MCustomizeToolbarDialog*>(&dialog))
                steps(*dialogOfBar);
            return int(QDialog::Accepted);
        });
        rightClick(*standard, nullptr);
        platform::setModalDialogHandler(previous);
        moved = commandsOf(*standard);
        EXPECT_TRUE(frame.close());
        bed.frame.reset();
    };
    const auto shownAtStart = [&] {
        frametest::TestFrame& frame = start();
        CTermoraToolbarWindow* standard = windowOf(frame, "Standard");
        std::vector<std::int32_t> commands;
        if (standard)
            commands = commandsOf(*standard);
        EXPECT_TRUE(frame.close());
        bed.frame.reset();
        return commands;
    };

    customise([](MCustomizeToolbarDialog& dialog) {
        dialog.Current()->setCurrentRow(0);
        dialog.findChild<QPushButton*>(QLatin1String(Customise::Down))->click();
    });
    ASSERT_GE(loaded.size(), 2u);
    std::vector<std::int32_t> expected = loaded;
    std::swap(expected[0], expected[1]);
    EXPECT_EQ(moved, expected);
    EXPECT_EQ(shownAtStart(), expected);

    customise([](MCustomizeToolbarDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(Customise::Reset)),
                          Qt::LeftButton, Qt::ControlModifier);
    });
    EXPECT_EQ(moved, loaded);
    EXPECT_EQ(shownAtStart(), loaded);
}

// Setup > Toolbars: the shown custom toolbar's Dockable turned over and three columns; after OK
// its window is made anew and shows them.
TEST(ToolbarWindowTest, ToolbarsPageApplyRemakesTheBarsWindow)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.show();
    CTermoraSession* session = bed.OpenSessions(1).front();
    session->Profile().DisplayOptions |= dispopt::CustomToolbar;
    frame.ApplySessionBars(session->Profile());
    CTermoraToolbarWindow* before = windowOf(frame, "VT100 Custom");
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->isHidden());
    const bool dockable = before->Bar().GetDockable() != 0;
    EXPECT_EQ(before->allowedAreas() != Qt::NoToolBarArea, dockable);

    const auto previous = platform::setModalDialogHandler([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CTermoraEditSessionDialog*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "unexpected dialog";
            return int(QDialog::Rejected);
        }
        dialog->findChild<QCheckBox*>(ControlName(ToolbarsIds::CustomDockable))
            ->setChecked(!dockable);
        dialog->findChild<QLineEdit*>(ControlName(ToolbarsIds::CustomColumns))
            ->setText(QStringLiteral("3"));
        dialog->accept();
        return dialog->result();
    });
    frame.RunCommand(menuid::SetupToolbars);
    platform::setModalDialogHandler(previous);

    CTermoraToolbarWindow* after = windowOf(frame, "VT100 Custom");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Bar().GetDockable() != 0, !dockable);
    EXPECT_EQ(after->allowedAreas() != Qt::NoToolBarArea, !dockable);
    EXPECT_FALSE(after->isHidden());
    ASSERT_GT(after->ButtonCount(), 3);
    EXPECT_TRUE(after->Button(2).EndsRow());
    EXPECT_FALSE(after->Button(1).EndsRow());
}

// A saved state naming a bar the store no longer has is deleted at start; the bars take their
// first places.
TEST(ToolbarWindowTest, BarStateOfAGoneBarIsCleared)
{
    frametest::FrameBed bed;
    const QString key = QString::fromLatin1(CMainFrame::kBarStateKey);
    bed.app.WriteProfileIntEx(key + u"-Summary"_qs, u"Bars"_qs, 2);
    bed.app.WriteProfileIntEx(key + u"-Bar0"_qs, u"BarID"_qs, 0xE800);
    bed.app.WriteProfileIntEx(key + u"-Bar1"_qs, u"BarID"_qs, 4711);
    bed.app.WriteProfileBinaryEx(key, u"State"_qs, QByteArray("junk"));
    frametest::TestFrame& frame = bed.MakeFrame();
    EXPECT_EQ(bed.app.GetProfileIntEx(key + u"-Summary"_qs, u"Bars"_qs, -1), -1);
    EXPECT_EQ(bed.app.GetProfileIntEx(key + u"-Bar1"_qs, u"BarID"_qs, -1), -1);
    QByteArray state;
    EXPECT_EQ(bed.app.GetProfileBinaryEx(key, u"State"_qs, state), 0);
    EXPECT_EQ(frame.Toolbars().MadeWindows().size(), 1);
    EXPECT_FALSE(windowOf(frame, "Standard")->isHidden());
}

// View > Keypad Toolbar after the floating keypad was closed by its own window button shows it
// again at the first click; the item is greyed on a printer session and for a bar that is gone.
TEST(ToolbarWindowTest, KeypadItemFollowsTheBarAndItsSession)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    QAction item;
    const auto state = [&](std::uint32_t id) {
        item.setData(id);
        frame.UpdateCommand(item);
        return std::pair(item.isEnabled(), item.isChecked());
    };
    auto profile = bed.AddProfile(u"Mainframe"_qs);
    profile->SetTerminalType(*bed.store, kFamily3278, 24, 80);
    CTermoraSession* session = frame.OpenSession(-1, profile);
    ASSERT_TRUE(session);
    EXPECT_EQ(state(menuid::KeypadToolbar), std::pair(true, false));
    ASSERT_TRUE(frame.RunCommand(menuid::KeypadToolbar));
    CTermoraToolbarWindow* keypad = windowOf(frame, profile->KeypadToolbarName.toUtf8().constData());
    ASSERT_TRUE(keypad);
    ASSERT_FALSE(keypad->isHidden());
    ASSERT_TRUE(keypad->isWindow());
    EXPECT_EQ(state(menuid::KeypadToolbar), std::pair(true, true));
    // Its window button.
    ASSERT_TRUE(keypad->close());
    EXPECT_EQ(state(menuid::KeypadToolbar), std::pair(true, false));
    ASSERT_TRUE(frame.RunCommand(menuid::KeypadToolbar));
    EXPECT_FALSE(keypad->isHidden());
    EXPECT_TRUE(profile->DisplayOptions & dispopt::KeypadToolbar);
    EXPECT_EQ(state(menuid::KeypadToolbar), std::pair(true, true));

    // A profile naming a bar that is gone.
    profile->KeypadToolbarName = u"Gone"_qs;
    EXPECT_FALSE(state(menuid::KeypadToolbar).first);
    profile->CustomToolbarName = u"Gone too"_qs;
    EXPECT_FALSE(state(menuid::CustomToolbar).first);
    frame.CloseSession(session);

    // A printer session has no keypad; its custom bar stays.
    auto printer = bed.AddProfile(u"Printer"_qs);
    printer->SetTerminalType(*bed.store, kFamily3287, 24, 80);
    ASSERT_TRUE(frame.OpenSession(-1, printer));
    EXPECT_FALSE(state(menuid::KeypadToolbar).first);
    EXPECT_TRUE(state(menuid::CustomToolbar).first);
}

// Setup > Toolbars through the frame: Customize of the custom toolbar, then a new name: the new
// toolbar holds the customised layout in its file and becomes the session's, the customised one
// keeps its own; the standard toolbar's Customize changes it in place and writes it.
TEST(ToolbarWindowTest, ToolbarsPageCustomisesAndSavesUnderANewName)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1).front();
    ASSERT_EQ(session->Profile().CustomToolbarName, u"VT100 Custom");
    const int standardButtons = windowOf(frame, "Standard")->ButtonCount();
    QStringList seen;
    const auto previous = platform::setModalDialogHandler([&](QDialog& shown) {
        seen.append(QString::fromLatin1(shown.metaObject()->className()));
        if (auto* customise = dynamic_cast<MCustomizeToolbarDialog*>(&shown)) {
            // The first two buttons go.
            for (int i = 0; i < 2; ++i) {
                customise->Current()->setCurrentRow(0);
                customise->OnRemove();
            }
            return int(QDialog::Accepted);
        }
        if (auto* name = dynamic_cast<CTermoraSaveAsDialog*>(&shown)) {
            EXPECT_EQ(name->name, u"VT100 Custom");
            name->findChild<QLineEdit*>(ControlName(SaveAsIds::Edit))->setText(u"Mine"_qs);
            name->accept();
            return name->result();
        }
        auto* dialog = dynamic_cast<CTermoraEditSessionDialog*>(&shown);
        if (!dialog) {
            ADD_FAILURE() << "unexpected dialog";
            return int(QDialog::Rejected);
        }
        auto* customize =
            dialog->findChild<QPushButton*>(ControlName(ToolbarsIds::CustomCustomize));
        EXPECT_TRUE(customize->isEnabled());
        customize->click();
        EXPECT_EQ(
            dialog->findChild<QComboBox*>(ControlName(ToolbarsIds::CustomNames))->currentText(),
            u"Mine");
        auto* standard =
            dialog->findChild<QPushButton*>(ControlName(ToolbarsIds::StandardCustomize));
        EXPECT_TRUE(standard->isEnabled());
        standard->click();
        dialog->accept();
        return dialog->result();
    });
    frame.RunCommand(menuid::SetupToolbars);
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(seen.size(), 4) << seen.join(u' ').toStdString();

    auto mine = bed.store->FindToolbar(u"Mine"_qs);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->GetType(), 4u);
    EXPECT_EQ(mine->SavedButtons().size(), 18u);
    EXPECT_NE(mine->GetId(), 209);
    QFile file(bed.folder + u"Mine.ttb"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Buttons=18"));
    EXPECT_EQ(session->Profile().CustomToolbarName, u"Mine");
    // The customised toolbar shows its own layout again.
    CTermoraToolbarWindow* old = windowOf(frame, "VT100 Custom");
    EXPECT_EQ(old->ButtonCount(), 20);
    EXPECT_FALSE(old->Bar().IsModified());
    // The new toolbar shows where the session shows its custom toolbar.
    session->Profile().DisplayOptions |= dispopt::CustomToolbar;
    frame.ApplySessionBars(session->Profile());
    CTermoraToolbarWindow* made = windowOf(frame, "Mine");
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isHidden());
    EXPECT_EQ(made->ButtonCount(), 18);
    EXPECT_EQ(made->Button(0).command, 36003);

    // The standard toolbar, customised in place and written.
    EXPECT_EQ(windowOf(frame, "Standard")->ButtonCount(), standardButtons - 2);
    QFile standardFile(bed.folder + u"Standard.ttb"_qs);
    ASSERT_TRUE(standardFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(standardFile.readAll().contains(
        QStringLiteral("Buttons=%1").arg(standardButtons - 2).toLatin1()));
}

// Customize, then the same name: the customised toolbar keeps its new layout and the profile
// keeps its toolbar; a taken name is refused and asked again.
TEST(ToolbarWindowTest, ToolbarsPageCustomiseKeepingTheName)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    CTermoraSession* session = bed.OpenSessions(1).front();
    int asked = 0;
    const auto previous = platform::setModalDialogHandler([&](QDialog& shown) {
        if (auto* customise = dynamic_cast<MCustomizeToolbarDialog*>(&shown)) {
            customise->Current()->setCurrentRow(0);
            customise->OnRemove();
            return int(QDialog::Accepted);
        }
        if (auto* name = dynamic_cast<CTermoraSaveAsDialog*>(&shown)) {
            // A name taken first, then the toolbar's own.
            name->findChild<QLineEdit*>(ControlName(SaveAsIds::Edit))
                ->setText(asked++ == 0 ? u"3270 Custom"_qs : u"VT100 Custom"_qs);
            name->accept();
            return name->result();
        }
        auto* dialog = dynamic_cast<CTermoraEditSessionDialog*>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->findChild<QPushButton*>(ControlName(ToolbarsIds::CustomCustomize))->click();
        dialog->reject();
        return dialog->result();
    });
    bed.boxes.push(platform::IDOK);
    frame.RunCommand(menuid::SetupToolbars);
    platform::setModalDialogHandler(previous);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(bed.boxes.requests().size(), 1u);
    EXPECT_EQ(bed.boxes.requests()[0].text, u"That name already exists, please choose another.");
    EXPECT_EQ(session->Profile().CustomToolbarName, u"VT100 Custom");
    CTermoraToolbarWindow* custom = windowOf(frame, "VT100 Custom");
    EXPECT_EQ(custom->ButtonCount(), 19);
    QFile file(bed.folder + u"VT100 Custom.ttb"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Buttons=19"));
}
} // namespace

namespace {

// The pictures of the toolbars and of the customise dialog, drawn offscreen; with
// TERMORA_SCREENSHOT_DIR set they go there (`make toolbar-screenshots` writes them into docs/).
TEST(ToolbarWindowTest, PicturesOfTheBarsAndTheCustomiseDialog)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrameWithView();
    frame.resize(900, 420);
    CTermoraToolbarWindow* custom = windowOf(frame, "3270 Custom");
    CTermoraToolbarWindow* keypad = windowOf(frame, "3270 Default");
    ASSERT_TRUE(custom && keypad);
    custom->Bar().SetButtonLabel(36001, u"Logon"_qs);
    custom->Bar().SetButtonCommand(36001, u"SCRIPT:logon.txt"_qs);
    custom->Bar().SetButtonLabel(36002, u"Top"_qs);
    custom->Bar().SetButtonCommand(36002, u"xterm -e top"_qs);
    custom->BuildButtonTexts();
    frame.insertToolBarBreak(custom);
    frame.show();
    // A 3270 session shows its custom bar; the buttons are greyed or not as the session's
    // commands are.
    auto profile = bed.AddProfile(u"Mainframe"_qs);
    profile->SetTerminalType(*bed.store, kFamily3278, 24, 80);
    profile->DisplayOptions |= dispopt::CustomToolbar;
    ASSERT_TRUE(frame.OpenSession(-1, profile));
    frame.ApplySessionBars(*profile);
    ASSERT_FALSE(custom->isHidden());
    frame.UpdateToolbarButtons();
    QCoreApplication::sendPostedEvents();
    const QImage bars = frame.grab().toImage();
    ASSERT_FALSE(bars.isNull());

    QImage dialogPicture;
    const auto previous = platform::setModalDialogHandler([&](QDialog& dialog) {
        dialog.resize(560, 340);
        dialog.show();
        QCoreApplication::sendPostedEvents();
        dialogPicture = dialog.grab().toImage();
        return int(QDialog::Accepted);
    });
    windowOf(frame, "Standard")->MCCustToolBar::Customize();
    platform::setModalDialogHandler(previous);
    ASSERT_FALSE(dialogPicture.isNull());

    const QString folder = qEnvironmentVariable("TERMORA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(bars.save(folder + QStringLiteral("/toolbars.png")));
        EXPECT_TRUE(dialogPicture.save(folder + QStringLiteral("/customize-toolbar.png")));
    }
}

} // namespace
