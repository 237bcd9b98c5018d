#pragma once
// TlsUpgrade: TLS on a session's existing plain connection, as a script asks for it. The context
// is built for the highest version asked for (the profile keeps its own choice); the handshake
// runs from the event loop (CTermoraSession::StartTls), so the window goes on meanwhile.

#include <QString>
#include <functional>

class CTermoraSession;

class TlsUpgrade
{
public:
    // The highest version by its code (3 TLS 1.0 to 6 TLS 1.3). `done` is called exactly once:
    // empty text when the connection is secured, else why not (a failed handshake has closed the
    // connection); it may be called before this returns.
    static void Start(CTermoraSession& session, int versionCode,
                      std::function<void(const QString& error)> done);
};
