#pragma once
// What only the GUI thread may do (make or show a window, start a run that a window shows) stops
// the program at once when another thread does it, with a message that says what, instead of
// leaving a window to a thread that runs no event loop for it. Without an application object the
// calling thread is the only one.

#include <QCoreApplication>
#include <QThread>

inline void RequireGuiThread(const char* what)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && QThread::currentThread() != app->thread())
        qFatal("%s off the GUI thread: the GUI thread alone makes and shows the windows", what);
}
