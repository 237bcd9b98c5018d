#pragma once
// openbox on the test's X display: the window manager that decorates, places, focuses and sizes
// the program's windows, as on a user's desktop. The tests resize a window as a user does, with
// openbox's own binding (Alt and the right button dragged from inside the window).

#include "tests/peers/PeerProcess.h"

#include <QString>
#include <QTemporaryDir>

class OpenboxWindowManager
{
public:
    // What is missing for openbox to run here, or an empty text.
    static QString missing();

    // Starts openbox on $DISPLAY (no session manager, the system's configuration, a home folder
    // of its own); true once it manages the screen.
    bool start();
    void stop() { m_process.stop(); }
    QString describe() { return m_process.describe(); }

private:
    PeerProcess m_process;
    // Openbox's home, where it tells that it has started.
    QTemporaryDir m_folder;
};
