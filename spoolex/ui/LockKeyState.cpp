#include "spoolex/ui/LockKeyState.h"

#include <QGuiApplication>
#include <QLibrary>

namespace {

using InternAtom = unsigned long (*)(void* display, const char* name, int onlyIfExists);
using GetNamedIndicator = int (*)(void* display, unsigned long name, int* index, int* state,
                                  void* map, int* real);

struct X11Calls
{
    InternAtom internAtom = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;
};

const X11Calls& x11Calls()
{
    static const X11Calls calls = [] {
        X11Calls found;
        QLibrary library(QStringLiteral("X11"), 6);
        if (library.load()) {
            found.internAtom = reinterpret_cast<InternAtom>(library.resolve("XInternAtom"));
            found.getNamedIndicator =
                reinterpret_cast<GetNamedIndicator>(library.resolve("XkbGetNamedIndicator"));
        }
        return found;
    }();
    return calls;
}

} // namespace

bool LockKeyState::Query(LockKeyState& state)
{
    state = LockKeyState();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void* display = x11 ? static_cast<void*>(x11->display()) : nullptr;
    const X11Calls& calls = x11Calls();
    if (!display || !calls.internAtom || !calls.getNamedIndicator)
        return false;
    const auto indicator = [&](const char* name) {
        const unsigned long atom = calls.internAtom(display, name, 1);
        int on = 0;
        return atom != 0 && calls.getNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)
               && on;
    };
    state.caps = indicator("Caps Lock");
    state.num = indicator("Num Lock");
    state.scroll = indicator("Scroll Lock");
    return true;
}
