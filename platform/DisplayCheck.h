#pragma once
// Whether a program with windows can open them: an X11 or Wayland display is named, or a Qt
// platform is chosen (QT_QPA_PLATFORM, or "-platform" on the command line). Without one, Qt would
// abort when the application object is made; the program says in one line what it needs instead.

#include <QString>

namespace platform {

class DisplayCheck
{
public:
    // argc and argv: the program's own, before the application object is made.
    static bool Available(int argc, char** argv);
    // The line the program ends with when no display is available. name: the program's name;
    // command: how it was started (its argv[0]), for the virtual X server's command line.
    static QString Message(const QString& name, const QString& command);
    // Available; otherwise the message on standard error, and false.
    static bool Require(const QString& name, int argc, char** argv);
};

} // namespace platform
