#pragma once
// inetutils telnetd on 127.0.0.1, started per connection by socat and running one program (a
// shell, vttest, ...) instead of a login. Also the screen reading the tests against it share.

#include "tests/peers/PeerProcess.h"

#include <QString>
#include <QStringList>

class CTermoraSession;

class TelnetDaemon
{
public:
    // What is missing for the daemon to run here ("socat (package socat) is not installed"), or
    // an empty text.
    static QString missing();

    // Starts it with the program (its full path); true once it listens.
    bool start(const QString& program);
    unsigned port() const { return m_port; }
    QString describe() { return m_process.describe(); }

    // The session's screen rows, trailing blanks removed.
    static QStringList screen(const CTermoraSession& session);
    // The shell waits for input: its prompt ("# " or "$ ") stands left of the cursor.
    static bool promptShown(const CTermoraSession& session);

private:
    PeerProcess m_process;
    unsigned m_port = 0;
};
