#pragma once
// A person at the virtual X server's keyboard and pointer, for the road tests: keys and text typed
// and clicks given through xdotool, a box's text replaced as a hand does it, the main menu's items
// chosen with the pointer, and modal dialogs shown for real and played while they are open. Each
// step is an assertion: a step that fails ends the test (call it through ASSERT_NO_FATAL_FAILURE).
// Without a window manager a window gets the keyboard focus as a click would give it; with one,
// the manager is asked to activate it, and has then dealt with what it had still to do (a window
// that closed a moment ago gives the focus back to the one under it only then).

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

class CMainFrame;
class QDialog;
class QWidget;

class RoadPerson
{
public:
    // How long the person waits for a window to show, take the focus or close.
    static constexpr std::uint32_t kWindowWaitMs = 5000;

    static void Xdotool(const QStringList& arguments);
    static void Key(const QString& keys);
    // A key pressed and let go as a hand does it, for a key the desktop may bind for itself
    // (Print Screen under openbox): the window manager takes the press and holds the keyboard
    // until it has dealt with it, so the key is let go only once the keyboard is free again and
    // its release reaches the focused window.
    static void KeyHeld(const QString& key);
    static void Type(const QString& text);
    static void ClickAt(const QPoint& at);
    // A left click in the middle of the widget.
    static void ClickOn(const QWidget* widget);
    // A line edit's text replaced: a click into it, Ctrl+A, the new text.
    static void Retype(const QWidget* box, const QString& text);
    static void FocusWindow(const QWidget& window);
    // Whether a window manager runs on the display (the test says so when it starts one).
    static void SetWindowManager(bool running) { s_windowManager = running; }
    static bool WindowManager() { return s_windowManager; }
    // Opens the main menu at the position with the pointer and clicks its item of the command.
    static void ChooseFromMenu(CMainFrame& frame, int position, std::uint32_t command);

    // From now on (until the modal dialog handler is reset) each modal dialog is shown on the
    // server, given the focus and played by `person`; its result is the dialog's own once the
    // person has closed it.
    static void PlayDialogs(std::function<void(QDialog&)> person);
    // Where the keyboard goes now, for a failure's message.
    static std::string Focus();

private:
    static inline bool s_windowManager = false;
};
