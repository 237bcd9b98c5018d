#include "platform/X11Keyboard.h"

#include <QGuiApplication>

// After Qt: Xlib defines macros (None, Bool, KeyPress) that Qt's headers use as names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace platform {

namespace {

Display* x11Display()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                              : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

std::optional<bool> X11Keyboard::numLockLocked()
{
    Display* display = x11Display();
    if (!display)
        return std::nullopt;
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    XkbStateRec state {};
    if (mask == 0 || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    return (state.locked_mods & mask) != 0;
}

bool X11Keyboard::setNumLockLocked(bool locked)
{
    Display* display = x11Display();
    if (!display)
        return false;
    const unsigned mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    if (mask == 0)
        return false;
    if (!XkbLockModifiers(display, XkbUseCoreKbd, mask, locked ? mask : 0))
        return false;
    // Done when this returns: what reads the lock next sees it given back.
    XSync(display, False);
    return true;
}

std::optional<bool> X11Keyboard::indicatorOn(const char* name)
{
    Display* display = x11Display();
    if (!display)
        return std::nullopt;
    const Atom atom = XInternAtom(display, name, True);
    Bool on = False;
    return atom != 0 && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

} // namespace platform
