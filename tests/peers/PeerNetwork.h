#pragma once
// Ports on the loopback interface for peers started by the tests.
//
// A port picked free and bound later can be taken in between by another test running at the same
// time. So a peer that can listen on port 0 does and tells its port (waitReportedPort); a program
// that must be given its port is started through startOnFreePort, which goes again on another
// port when the chosen one was taken.

#include "tests/peers/PeerProcess.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace peers {

// How many ports startOnFreePort tries before it gives up.
inline constexpr int kStartAttempts = 5;

// Waits until the peer's output or error output holds a match of `pattern`, whose first group is
// the port the peer listens on (a peer that bound port 0 and says which port it got); 0 when the
// peer ended first or the deadline passed.
unsigned waitReportedPort(PeerProcess& process, const QRegularExpression& pattern,
                          std::uint32_t timeoutMs = PeerProcess::kDeadlineMs);

// The line our scripted hosts (Python scripts given port 0) write once they listen: "listening on
// port N".
QRegularExpression scriptPortLine();

// OpenSSL's test server (s_server) on 127.0.0.1, on the port given or, with 0, on one the system
// picks; `arguments` (certificate, key, options) follow. The port once it listens, else 0.
unsigned startOpensslServer(PeerProcess& process, const QString& openssl,
                            const QStringList& arguments, unsigned port = 0);

// Starts a peer that must be told its port. `launch` starts `process` on the port given (writes
// the peer's configuration, runs it); false there ends the start at once. The start has worked
// once a process of the peer's own process group listens on the port. When the peer ends first,
// another program listens there or the peer does not listen in time (another program took the
// port between the choice and the peer's bind; a peer such as cupsd runs on without it), the
// peer is stopped and started again on another free port, kStartAttempts times at most.
// A non-zero `port` (a peer started again where its clients know it) is kept and tried once.
// False with the last port tried and the peer's own error (`describe`) in `error`.
bool startOnFreePort(PeerProcess& process, unsigned& port,
                     const std::function<bool(unsigned port)>& launch,
                     const std::function<QString()>& describe, QString& error,
                     std::uint32_t timeoutMs = PeerProcess::kDeadlineMs);

} // namespace peers
