#pragma once
// xdotool on the test's X display: real key and pointer events through the XTEST extension, as
// a user's keyboard gives them.
//
// xdotool runs as a child while the Qt event loop keeps running: some of its commands (--sync)
// wait for the application's answer to the X server, which never comes while the GUI thread
// blocks.

#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>

class PeerProcess;

class XdoTool
{
public:
    // The program's path; empty when it is not installed.
    static QString find();

    // What a window test lacks: the virtual X server (not installed or not running) or xdotool;
    // empty when both are there.
    static QString missingForWindowTests();

    // Runs xdotool with the arguments, pumping messages until it ends. True when it exited with
    // 0; otherwise `failure` (when given) says what happened.
    static bool run(const QStringList& arguments, QString* failure = nullptr,
                    std::uint32_t timeoutMs = 15000);

    // What xdotool prints, trimmed; empty when it failed or did not end in time. The event loop
    // runs meanwhile, so it may ask about this program's own windows.
    static QString output(const QStringList& arguments, std::uint32_t timeoutMs = 30000);

    // The id of the process's window shown last (its main window once that shows), waited for;
    // empty when none shows in time.
    static QString shownWindowOf(qint64 processId, std::uint32_t timeoutMs = 30000);

    // Host > Exit by its keys in Termora's main window, as a person ends the program: a box of
    // the program's that came first is closed with Return and the keys pressed again, until the
    // process ends or withinMs have passed. True when it ended.
    static bool exitTermora(PeerProcess& termora, const QString& window, qint64 withinMs);
};
