/*
 * Looks only at environment variables and arguments and connects to nothing, so a set variable
 * counts even when no display answers there. Require prints the message and returns false; ending
 * the program is left to its caller.
 */
#include "platform/DisplayCheck.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool DisplayCheck::Available(int argc, char** argv)
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return false;
}

QString DisplayCheck::Message(const QString& name, const QString& command)
{
    // One arg call fills both places, so a "%2" inside the name is not replaced.
    return QStringLiteral("%1 needs a display and none is set (DISPLAY, WAYLAND_DISPLAY): run it "
                          "in a desktop session, or on a virtual X server with: xvfb-run -a %2")
        .arg(name, command);
}

bool DisplayCheck::Require(const QString& name, int argc, char** argv)
{
    if (Available(argc, argv))
        return true;
    const QString command = argc > 0 ? QString::fromLocal8Bit(argv[0]) : name;
    std::fprintf(stderr, "%s\n", Message(name, command).toLocal8Bit().constData());
    return false;
}

} // namespace platform
