#pragma once
// A virtual X server (Xvfb) for the window tests, started before the Qt application exists.
//
// Xvfb picks a free display number itself (-displayfd) and reports it once it accepts clients,
// so parallel test programs never race for a number. It listens on its Unix socket only, runs in
// its own process group and ends with this object (or with the test program, should that die).

#include <QString>
#include <sys/types.h>

class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server with one screen of the given size; true once it reports its display.
    // Plain POSIX: it runs before any Qt object.
    bool start(int width, int height);
    // SIGTERM, then SIGKILL when it has not ended within a few seconds.
    void stop();

    bool running() const { return m_pid > 0; }
    // ":N" while running.
    QString display() const { return m_display; }
    // Why start() failed, with the end of the server's error output.
    QString failure() const { return m_failure; }

    // The server the test program runs on, or null (none started); set by the program's main.
    static XvfbServer* current();
    static void setCurrent(XvfbServer* server);

private:
    QString errorOutput() const;

    pid_t m_pid = -1;
    QString m_display;
    QString m_failure;
    QString m_logPath;
};
