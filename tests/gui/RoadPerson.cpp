/*
 * Drives the program from outside: each input step becomes an xdotool run against the X server,
 * and the steps that depend on its effect then wait in platform::pumpUntil for Qt to show it.
 * Clicks, keys and text end in Xdotool, which fails the test with the tool's own message, and
 * widget positions are mapped to screen coordinates first. FocusWindow comes before menu choices
 * and dialog play, since keys go wherever the server's focus is. PlayDialogs runs a test's
 * function inside the modal dialog handler, where it uses these same steps.
 */
#include "tests/gui/RoadPerson.h"

#include "platform/MessagePump.h"
#include "platform/ModalDialog.h"
#include "termora/shell/CMainFrame.h"
#include "termora/shell/MainMenuResource.h"
#include "tests/gui/ServerKeyboard.h"
#include "tests/gui/ShownOnServer.h"
#include "tests/gui/XdoTool.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

void RoadPerson::Xdotool(const QStringList& arguments)
{
    QString failure;
    ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
}

void RoadPerson::Key(const QString& keys)
{
    Xdotool({QStringLiteral("key"), keys});
}

void RoadPerson::KeyHeld(const QString& key)
{
    ASSERT_NO_FATAL_FAILURE(Xdotool({QStringLiteral("keydown"), key}));
    // The comparison holds only for a definite "not held": an empty answer, when no server
    // replies, differs from false and keeps the wait going.
    const bool free = platform::pumpUntil([] { return serverKeyboardHeld() == false; },
                                          kWindowWaitMs);
    // Let go in any case: a key left down would repeat into whatever follows.
    ASSERT_NO_FATAL_FAILURE(Xdotool({QStringLiteral("keyup"), key}));
    ASSERT_TRUE(free) << "the keyboard stayed held after the press of " << key.toStdString()
                      << Focus();
}

void RoadPerson::Type(const QString& text)
{
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void RoadPerson::ClickAt(const QPoint& at)
{
    // Moving and clicking in one run keeps the two in order; button 1 is the left one.
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

void RoadPerson::ClickOn(const QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    ClickAt(widget->mapToGlobal(widget->rect().center()));
}

void RoadPerson::Retype(const QWidget* box, const QString& text)
{
    ASSERT_NO_FATAL_FAILURE(ClickOn(box));
    // With the old text selected, the first typed character replaces it.
    ASSERT_NO_FATAL_FAILURE(Key(QStringLiteral("ctrl+a")));
    ASSERT_NO_FATAL_FAILURE(Type(text));
}

void RoadPerson::FocusWindow(const QWidget& window)
{
    // A window manager maps the window some time after the program shows it; until then it
    // cannot take the focus.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
        kWindowWaitMs))
        << "the window was not shown on the X server";
    // windowactivate is a request to a window manager, so without one the focus is set directly.
    Xdotool({s_windowManager ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
             QStringLiteral("--sync"), QString::number(window.winId())});
    // xdotool sees only the server's side; Qt counts the window as active once it has handled the
    // focus event.
    ASSERT_TRUE(platform::pumpUntil([&] { return window.isActiveWindow(); }, kWindowWaitMs))
        << "the window did not get the keyboard focus";
}

void RoadPerson::ChooseFromMenu(CMainFrame& frame, int position, std::uint32_t command)
{
    ASSERT_NO_FATAL_FAILURE(FocusWindow(frame));
    QMenu* menu = frame.MainMenus().value(position);
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickAt(frame.menuBar()->mapToGlobal(
        frame.menuBar()->actionGeometry(menu->menuAction()).center())));
    // The item's position is used only once the popup is open; an earlier click would land on what
    // lies beneath.
    ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, kWindowWaitMs))
        << menu->title().toStdString() << " did not open";
    QAction* action = MainMenuResource::FindCommand(*menu, command);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    ASSERT_NO_FATAL_FAILURE(ClickAt(menu->mapToGlobal(menu->actionGeometry(action).center())));
}

// Gives both Qt's view and the server's, as the two can differ. Streamed into an assertion, it
// runs only when that assertion fails.
std::string RoadPerson::Focus()
{
    const QWidget* active = QApplication::activeWindow();
    const QWidget* focus = QApplication::focusWidget();
    return "; the active window " + (active ? active->objectName().toStdString() : "none")
           + (active ? " (" + std::to_string(active->winId()) + ")" : std::string())
           + ", the focus in " + (focus ? focus->objectName().toStdString() : "none")
           + "; the X server's focus in "
           + XdoTool::output({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).toStdString();
}

// The function may be entered again before it returns: when it clicks a button that opens another
// modal dialog, that one is played inside the outer one's wait. What it captures by reference must
// live until the handler is reset.
void RoadPerson::PlayDialogs(std::function<void(QDialog&)> person)
{
    platform::setModalDialogHandler([person = std::move(person)](QDialog& dialog) {
        // EXPECT here, because a fatal assertion needs a function returning void and this one
        // returns the dialog's result.
        EXPECT_TRUE(ShowOnServer(dialog, kWindowWaitMs)) << dialog.objectName().toStdString();
        FocusWindow(dialog);
        person(dialog);
        EXPECT_TRUE(platform::pumpUntil([&] { return !dialog.isVisible(); }, kWindowWaitMs))
            << "the dialog did not close: " << dialog.objectName().toStdString() << Focus();
        return dialog.result();
    });
}
