#pragma once
// LocalCommand: a command line run on this machine for the host (the 5250 host's PC command, the
// character families' host command), split into a program and its arguments with no shell and
// no terminal: standard input, output and error are the null device.

#include <QString>

class LocalCommand
{
public:
    // 0 or a system error code (ENOENT, EACCES, ENOEXEC, EINVAL for an empty line). Without the
    // wait flag the program runs on by itself; with it messages are pumped until it ends, and the
    // caller's session may be deleted meanwhile: a caller takes the session's LifeToken() before
    // and touches the session afterwards only while the token has not expired.
    static int Run(const QString& commandLine, bool wait);
};
