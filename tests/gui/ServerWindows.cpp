#include "tests/gui/ServerWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

QRect serverWindowGeometry(const QString& window)
{
    bool number = false;
    const unsigned long id = window.toULong(&number);
    Display* display = number ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return QRect();
    QRect geometry;
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    Window child = 0;
    if (XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth)
        && XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child))
        geometry = QRect(x, y, int(width), int(height));
    XCloseDisplay(display);
    return geometry;
}

bool serverWindowManagerRunning()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool set = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &count, &after, &data)
                         == Success
                     && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return set;
}
