/*
 * Answers questions about a window, named by its decimal id as xdotool prints it, through ask(),
 * which opens a connection, swaps in a silent error handler, runs the question and puts everything
 * back. A bad id, an unreachable server or a vanished window gives an empty or false answer.
 */
#include "tests/gui/ServerWindows.h"

#include <X11/Xlib.h>

namespace {

// A window that has gone meanwhile is an answer here, not the end of the program (Xlib's own
// handler exits).
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Runs the question on a connection of its own, with errors ignored.
template <typename Question> auto ask(const QString& window, Question question)
{
    bool number = false;
    const unsigned long id = window.toULong(&number);
    Display* display = number ? XOpenDisplay(nullptr) : nullptr;
    // The empty value of the question's own result type: an empty QRect or QString, or false.
    if (!display)
        return decltype(question(display, Window(0)))();
    const auto previous = XSetErrorHandler(ignoreError);
    const auto answer = question(display, Window(id));
    // Brings in outstanding errors while they are still ignored; the handler is one for the whole
    // process, so the previous one must return.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return answer;
}

} // namespace

QRect serverWindowGeometry(const QString& window)
{
    return ask(window, [](Display* display, Window id) {
        Window root = 0;
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
        unsigned border = 0;
        unsigned depth = 0;
        Window child = 0;
        // XGetGeometry's position is relative to the parent, so the second call overwrites it: a
        // window at (2,20) in a frame at (100,50) yields (102,70).
        if (XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth)
            && XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child))
            return QRect(x, y, int(width), int(height));
        return QRect();
    });
}

QRect serverFrameGeometry(const QString& window)
{
    const QString frame = ask(window, [](Display* display, Window id) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // Climbs until the parent is the root: for window 30 in frame 20 under root 1, the second
        // step answers 20. A failed query ends the climb with an empty string.
        for (Window ancestor = id; XQueryTree(display, ancestor, &root, &parent, &children, &count);
             ancestor = parent) {
            // Xlib allocates the child list anew at each step, though only the parent is wanted.
            if (children != nullptr)
                XFree(children);
            if (parent == root || parent == 0)
                return QString::number(ancestor);
        }
        return QString();
    });
    return frame.isEmpty() ? QRect() : serverWindowGeometry(frame);
}

bool serverWindowShown(const QString& window)
{
    return ask(window, [](Display* display, Window id) {
        XWindowAttributes attributes {};
        // IsViewable also requires mapped ancestors; a mapped window inside an unmapped one is
        // IsUnviewable.
        return XGetWindowAttributes(display, id, &attributes) && attributes.map_state == IsViewable;
    });
}

bool serverWindowIsPopup(const QString& window)
{
    return ask(window, [](Display* display, Window id) {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(display, id, &attributes) && attributes.override_redirect;
    });
}
