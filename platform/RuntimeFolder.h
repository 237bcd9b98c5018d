#pragma once
// The per-user runtime folder where programs of this user find each other's sockets and named
// objects: $XDG_RUNTIME_DIR/Orvane-Termora when XDG_RUNTIME_DIR holds an absolute path, else
// Orvane-Termora-<uid> in $TMPDIR (an absolute path), else in /tmp. It is created mode 0700 and
// used only when it is a real folder (no link) owned by this user and closed to everyone else; a
// folder there that another user made first is refused, never worked around, and Problem() says
// why by its name. Plain POSIX: no Qt, so that libraries loaded by other programs can use it.

#include <string>

namespace platform {

class RuntimeFolder
{
public:
    // The folder without a trailing '/', created when missing; empty when it cannot be used
    // safely.
    static std::string Path();
    // The folder's name without creating or checking anything.
    static std::string Name();
    // True when the path is a folder (no link) owned by this user with no access for others.
    static bool IsPrivate(const std::string& folder);
    // Why Path() is empty, in words that name the folder ("the folder '/tmp/Orvane-Termora-1000'
    // belongs to another user (user id 1001)"); empty when the folder can be used.
    static std::string Problem();
};

} // namespace platform
