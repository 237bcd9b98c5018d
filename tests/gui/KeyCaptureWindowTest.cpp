// The key capture dialog on a virtual X server: real key presses and releases typed by xdotool
// through the server's keyboard map and Qt's xcb platform, and a real double click over the
// prompt, become the keys a keyboard map stores.
#include "platform/KeyIdentity.h"
#include "platform/MessagePump.h"
#include "platform/StringTable.h"
#include "termora/dialogs/CTypeKeyDialog.h"
#include "termora/dialogs/DialogStrings.h"
#include "tests/gui/XdoTool.h"
#include "testsupport/ScriptedMessageBoxes.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using TypeKeyIds = CTypeKeyDialog::Control;

namespace {

// Limit for one wait, not for a whole test: each row of the key table waits twice, for the focus
// and for the capture.
constexpr std::uint32_t kWaitMs = 5000;

class KeyCaptureWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        ASSERT_EQ(QGuiApplication::platformName(), u"xcb"_s);
        platform::StringTable::install(kDialogStrings, kDialogStringCount);
        dialog = std::make_unique<CTypeKeyDialog>();
        dialog->show();
        // xdotool's key command without a window types into whatever holds the X input focus, so
        // the dialog's window gets it first; the wait below then lets Qt take notice.
        xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(dialog->winId())});
        edit = dialog->findChild<QLineEdit*>(ControlName(TypeKeyIds::Key));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        ASSERT_TRUE(platform::pumpUntil(
            [&] { return dialog->isActiveWindow() && edit->hasFocus(); }, kWaitMs))
            << "the dialog did not get the keyboard focus";
    }

    // ASSERT_TRUE leaves only this function; a caller that must stop too wraps its call in
    // ASSERT_NO_FATAL_FAILURE, as the key table does with capture.
    void xdotool(const QStringList& arguments)
    {
        QString failure;
        ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
    }

    // Types the keys (xdotool's names) and waits for the capture to end.
    void capture(const QString& keys)
    {
        // Starts each capture afresh, so that Captured() below answers for these keys and not for
        // the previous row's.
        dialog->Reset();
        ASSERT_TRUE(platform::pumpUntil([&] { return edit->hasFocus(); }, kWaitMs));
        xdotool({u"key"_s, keys});
        ASSERT_TRUE(platform::pumpUntil([&] { return dialog->Captured(); }, kWaitMs))
            << keys.toStdString() << " captured nothing; the edit shows "
            << edit->text().toStdString();
    }

    std::unique_ptr<CTypeKeyDialog> dialog;
    // Belongs to the dialog's widget tree, so it is valid only while the dialog lives.
    QLineEdit* edit = nullptr;
};

TEST_F(KeyCaptureWindowTest, RealKeysBecomeTheKeysAMapStores)
{
    struct Case
    {
        const char* keys;
        std::uint16_t virtualKey;
        std::uint8_t modifiers;
        const char* text;
    };
    // Function keys count up from VK_F1, so F5 is VK_F1 + 4 and F7 is VK_F1 + 6. Keys that share a
    // virtual key are told apart by KeyModExtended: set for the right Ctrl and the keypad's Enter,
    // clear for the left Ctrl and the main Enter. A Ctrl key alone also carries KeyModCtrl.
    const Case cases[] = {
        {"ctrl+alt+e", 'E', platform::KeyModCtrl | platform::KeyModAlt, "Ctrl+Alt+E"},
        {"F5", platform::VK_F1 + 4, 0, "F5"},
        {"shift+F5", platform::VK_F1 + 4, platform::KeyModShift, "Shift+F5"},
        {"Control_L", platform::VK_CONTROL, platform::KeyModCtrl, "LeftCtrl"},
        {"Control_R", platform::VK_CONTROL, platform::KeyModCtrl | platform::KeyModExtended,
         "RightCtrl"},
        {"KP_Enter", platform::VK_RETURN, platform::KeyModExtended, "NumEnter"},
        {"Return", platform::VK_RETURN, 0, "Enter"},
        {"Escape", platform::VK_ESCAPE, 0, "Esc"},
        {"alt+F7", platform::VK_F1 + 6, platform::KeyModAlt, "Alt+F7"},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(capture(QString::fromLatin1(c.keys)));
        EXPECT_EQ(dialog->VirtualKey(), c.virtualKey) << c.keys;
        EXPECT_EQ(dialog->Modifiers(), c.modifiers) << c.keys;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.keys;
        // Return and Escape would ordinarily accept or reject a QDialog; here they must be
        // captured like the other keys.
        EXPECT_TRUE(dialog->isVisible()) << c.keys << ": the key closed the dialog";
    }
}

TEST_F(KeyCaptureWindowTest, AMenuKeyIsRefusedAndShiftAloneEndsNothing)
{
    testsupport::ScriptedMessageBoxes boxes;
    dialog->Reset();
    xdotool({u"key"_s, u"alt+e"_s});
    ASSERT_TRUE(platform::pumpUntil([&] { return !boxes.requests().empty(); }, kWaitMs));
    EXPECT_EQ(boxes.requests()[0].text,
              u"The key you have chosen is not configurable. Reason: 'Edit menu'"_s);
    EXPECT_FALSE(dialog->Captured());

    // Unlike Control_L in the table above, Shift pressed and released alone shows its name but
    // leaves the capture open; the count still at one means it raised no box.
    xdotool({u"key"_s, u"Shift_L"_s});
    ASSERT_TRUE(platform::pumpUntil([&] { return edit->text() == u"Shift"_s; }, kWaitMs));
    EXPECT_FALSE(dialog->Captured());
    EXPECT_EQ(boxes.requests().size(), 1u);
}

TEST_F(KeyCaptureWindowTest, ADoubleClickOverThePromptIsTakenAtOnce)
{
    const QLabel* prompt = dialog->findChild<QLabel*>(ControlName(TypeKeyIds::Prompt));
    ASSERT_NE(prompt, nullptr);
    // mousemove without a window takes screen coordinates, hence the mapping to global ones.
    const QPoint at = prompt->mapToGlobal(prompt->rect().center());
    xdotool({u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y())});
    // Button 3 is the right one in X; two clicks 40 ms apart fall well within Qt's default
    // double-click interval.
    xdotool({u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"40"_s, u"3"_s});
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return dialog->Captured() && dialog->KeyText() == u"MouseRightDoubleClick"_s; },
        kWaitMs))
        << dialog->KeyText().toStdString();
    EXPECT_EQ(dialog->VirtualKey(), platform::VK_RBUTTON);
    EXPECT_EQ(dialog->Modifiers(), platform::KeyModExtended);
}

} // namespace
