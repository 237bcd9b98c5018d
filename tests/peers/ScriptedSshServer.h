#pragma once
// An SSH server of the test's own on 127.0.0.1 (libssh's server, run in the test's process), for
// what OpenSSH's server does not do: after the key exchange (an Ed25519 host key made for the
// run) it takes password logins only, and answers a password as the test chooses: never, or with
// a request for a new one (SSH_MSG_USERAUTH_PASSWD_CHANGEREQ, as a server answers an expired
// password). It serves until the client leaves.

#include "tests/peers/ScriptedLoopbackHost.h"

#include <atomic>

class ScriptedSshServer : public ScriptedLoopbackHost
{
public:
    enum class PasswordAnswer {
        None,          // the login waits for ever
        ChangeRequest, // the password has expired
    };

    explicit ScriptedSshServer(PasswordAnswer answer);
    ~ScriptedSshServer() override;

    // Whether a password login has reached the server.
    bool passwordHeard() const { return m_passwordHeard; }

protected:
    const char* Run() override;

private:
    const PasswordAnswer m_answer;
    std::atomic<bool> m_passwordHeard {false};
};
