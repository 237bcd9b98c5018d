// The frame's toolbars: a window for every stored toolbar, the standard bar's buttons run the
// frame's commands (a custom button its command string), a right click on a custom button
// assigns its command and label and writes the bar's file, customising gives the new layout back
// to the bar and its file, the keypad bars show their keys' names, the columns wrap, and View
// switches the bars in the profile.
#include "termora/shell/CTermoraToolbarWindow.h"
#include "termora/shell/FrameToolbars.h"
#include "termora/shell/tests/FrameTestBed.h"

#include "common/ui/MCustomizeToolbarDialog.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/CDialogCustomCommands.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/SessionProfileOptions.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/ToolbarResources.h"
#include "termora/shell/MainMenuResource.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <gtest/gtest.h>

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

    // A custom button runs its command string.
    standard->Bar().SetButtonCommand(35001, QStringLiteral("SCRIPT:hello.txt"));
    standard->ButtonWidget(indexOf(*standard, 35001))->click();
    EXPECT_EQ(frame.scripts, QStringList{u"hello.txt"_qs});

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
    EXPECT_EQ(frame.Toolbars().CustomCommand(36002), u"SCRIPT:later.txt");
    EXPECT_EQ(frame.Toolbars().MadeWindows().size(), 1);

    // A session whose profile shows its keypad bar: that bar's window is made, shown.
    CTermoraSession* session = bed.OpenSessions(1).front();
    CTermoraSessionProfile& profile = session->Profile();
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
            commands->findChild<QRadioButton*>(QStringLiteral("2000"))->click();
            commands->findChild<QLineEdit*>(QStringLiteral("2001"))->setText(u"xterm -e top"_qs);
            commands->findChild<QLineEdit*>(QStringLiteral("2118"))->setText(u"Top"_qs);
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

} // namespace

namespace {

// The pictures of the toolbars and of the customise dialog, drawn offscreen; with
// TERMORA_SCREENSHOT_DIR set they go there (`make toolbar-screenshots` writes them into docs/).
TEST(ToolbarWindowTest, PicturesOfTheBarsAndTheCustomiseDialog)
{
    frametest::FrameBed bed;
    frametest::TestFrame& frame = bed.MakeFrame();
    frame.resize(900, 420);
    CTermoraToolbarWindow* custom = windowOf(frame, "3270 Custom");
    CTermoraToolbarWindow* keypad = windowOf(frame, "3270 Default");
    ASSERT_TRUE(custom && keypad);
    custom->Bar().SetButtonLabel(36001, u"Logon"_qs);
    custom->Bar().SetButtonCommand(36001, u"SCRIPT:logon.txt"_qs);
    custom->Bar().SetButtonLabel(36002, u"Top"_qs);
    custom->BuildButtonTexts();
    frame.insertToolBarBreak(custom);
    custom->show();
    frame.show();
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
