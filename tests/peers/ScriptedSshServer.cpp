#include "tests/peers/ScriptedSshServer.h"

#include "platform/LibsshLibrary.h"
#include "tests/peers/PeerPatience.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <memory>
#include <unistd.h>

namespace {

// The programs load libssh at run time and carry no server part of it: the server's functions
// are looked up in the loaded library (null when it has none).
#define LIBSSH(name) reinterpret_cast<decltype(&name)>(platform::libsshFunction(#name))

struct BindDeleter
{
    void operator()(ssh_bind bind) const { LIBSSH(ssh_bind_free)(bind); }
};
struct SessionDeleter
{
    void operator()(ssh_session session) const
    {
        ssh_disconnect(session);
        ssh_free(session);
    }
};
struct MessageDeleter
{
    void operator()(ssh_message message) const { LIBSSH(ssh_message_free)(message); }
};

} // namespace

ScriptedSshServer::ScriptedSshServer(PasswordAnswer answer) : m_answer(answer)
{
    Start();
}

ScriptedSshServer::~ScriptedSshServer()
{
    Stop();
}

const char* ScriptedSshServer::Run()
{
    if (!platform::libsshAvailable() || !LIBSSH(ssh_bind_new) || !LIBSSH(ssh_message_get))
        return "libssh (with its server part) cannot be loaded";
    ssh_key key = nullptr;
    if (LIBSSH(ssh_pki_generate)(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK)
        return "no host key";
    const std::unique_ptr<ssh_bind_struct, BindDeleter> bind(LIBSSH(ssh_bind_new)());
    // The bind owns the key from here on.
    if (!bind || LIBSSH(ssh_bind_options_set)(bind.get(), SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK)
        return "the host key is not taken";
    const std::unique_ptr<ssh_session_struct, SessionDeleter> session(ssh_new());
    // A client that stops answering leaves the server's waits after this time.
    const long seconds = long(kWaitMs / 1000);
    // The session closes the descriptor it is given: the host keeps its own.
    if (!session || ssh_options_set(session.get(), SSH_OPTIONS_TIMEOUT, &seconds) != SSH_OK
        || LIBSSH(ssh_bind_accept_fd)(bind.get(), session.get(), ::dup(connection())) != SSH_OK)
        return "the connection is not taken";
    if (LIBSSH(ssh_handle_key_exchange)(session.get()) != SSH_OK)
        return "key exchange failed";
    for (;;) {
        const std::unique_ptr<ssh_message_struct, MessageDeleter> message(
            LIBSSH(ssh_message_get)(session.get()));
        if (!message)
            return ""; // the client has gone
        const bool auth = LIBSSH(ssh_message_type)(message.get()) == SSH_REQUEST_AUTH;
        if (auth && LIBSSH(ssh_message_subtype)(message.get()) == SSH_AUTH_METHOD_PASSWORD) {
            m_passwordHeard = true;
            if (m_answer == PasswordAnswer::ChangeRequest)
                // The request's number, prompt and language tag, then the fields of an empty
                // keyboard-interactive request that shares the number (the library's server sends
                // message 60 only so): the client knows the message by its number.
                LIBSSH(ssh_message_auth_interactive_request)(message.get(),
                                                             "Password expired, change it", "",
                                                             0, nullptr, nullptr);
            continue;
        }
        if (auth)
            LIBSSH(ssh_message_auth_set_methods)(message.get(), SSH_AUTH_METHOD_PASSWORD);
        LIBSSH(ssh_message_reply_default)(message.get());
    }
}
