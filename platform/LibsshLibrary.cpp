/*
 * Answers the program's calls to libssh by handing them to the shared library, which is opened on
 * the first of them. The forwarders, libsshAvailable and libsshFunction all draw on the one
 * LazyLibrary that Libssh() returns. LIBSSH_FORWARD looks up a forwarder's target once, in the
 * thread-safe set-up of a function static, and then calls it or yields the fallback. The fallbacks
 * show callers a failed or finished session: an error code or a null handle where something was to
 * be done, end of file and closed where a loop asks whether to go on.
 */
#include "platform/LibsshLibrary.h"

#include "platform/LazyLibrary.h"

#include <libssh/libssh.h>

namespace {

// Returned by reference, since LazyLibrary cannot be copied: its once_flag and handle must stay
// the same for all callers.
platform::LazyLibrary& Libssh()
{
    // The 4 is libssh's ABI number and has to fit the libssh.h used for building.
    static platform::LazyLibrary library("libssh.so.4");
    return library;
}

} // namespace

// May block for the time of a dlopen on the first call; later calls only read the stored handle.
bool platform::libsshAvailable()
{
    return Libssh().Handle() != nullptr;
}

// For functions that have no forwarder here. The result is null without the library or when it
// lacks the name, and it is looked up anew on each call. The caller must cast it to the function's
// exact type, which the compiler cannot check.
void* platform::libsshFunction(const char* name)
{
    return Libssh().Get<void*>(name);
}

// The function's body: the library's function found once, then called with the arguments; the
// fallback when there is none.
#define LIBSSH_FORWARD(name, fallback, ...)                                                        \
    static const auto real = Libssh().Get<decltype(&name)>(#name);                                 \
    return real ? real(__VA_ARGS__) : fallback

extern "C" {

// ---- The library and sessions ----

int ssh_init(void)
{
    // With no arguments after the fallback, __VA_ARGS__ is empty and the call becomes real().
    LIBSSH_FORWARD(ssh_init, SSH_ERROR);
}

ssh_session ssh_new(void)
{
    LIBSSH_FORWARD(ssh_new, nullptr);
}

void ssh_free(ssh_session session)
{
    LIBSSH_FORWARD(ssh_free, void(), session);
}

int ssh_options_set(ssh_session session, enum ssh_options_e type, const void* value)
{
    LIBSSH_FORWARD(ssh_options_set, SSH_ERROR, session, type, value);
}

int ssh_options_get(ssh_session session, enum ssh_options_e type, char** value)
{
    // The library allocates the text put in value, and the caller gives it back through
    // ssh_string_free_char. On the fallback value is not written.
    LIBSSH_FORWARD(ssh_options_get, SSH_ERROR, session, type, value);
}

void ssh_set_blocking(ssh_session session, int blocking)
{
    LIBSSH_FORWARD(ssh_set_blocking, void(), session, blocking);
}

int ssh_connect(ssh_session session)
{
    LIBSSH_FORWARD(ssh_connect, SSH_ERROR, session);
}

void ssh_disconnect(ssh_session session)
{
    LIBSSH_FORWARD(ssh_disconnect, void(), session);
}

const char* ssh_get_error(void* error)
{
    // The fallback is a valid pointer, not null, so callers can put the text in a message without
    // a test. It must not be freed.
    LIBSSH_FORWARD(ssh_get_error, "", error);
}

int ssh_get_status(ssh_session session)
{
    // Reports a connection closed by an error, so a caller that watches the status does not take
    // the session for a live one.
    LIBSSH_FORWARD(ssh_get_status, SSH_CLOSED_ERROR, session);
}

const char* ssh_get_serverbanner(ssh_session session)
{
    LIBSSH_FORWARD(ssh_get_serverbanner, nullptr, session);
}

int ssh_send_ignore(ssh_session session, const char* data)
{
    LIBSSH_FORWARD(ssh_send_ignore, SSH_ERROR, session, data);
}

void ssh_string_free_char(char* text)
{
    // Text that libssh allocated has to go back through the library, so that the allocator that
    // made it also frees it.
    LIBSSH_FORWARD(ssh_string_free_char, void(), text);
}

// ---- Events (the last polls before a disconnect) ----

ssh_event ssh_event_new(void)
{
    LIBSSH_FORWARD(ssh_event_new, nullptr);
}

int ssh_event_add_session(ssh_event event, ssh_session session)
{
    LIBSSH_FORWARD(ssh_event_add_session, SSH_ERROR, event, session);
}

int ssh_event_dopoll(ssh_event event, int timeout)
{
    // SSH_ERROR differs from SSH_AGAIN, the result of a timeout, so a polling loop can stop
    // instead of waiting again.
    LIBSSH_FORWARD(ssh_event_dopoll, SSH_ERROR, event, timeout);
}

int ssh_event_remove_session(ssh_event event, ssh_session session)
{
    // A session is taken out of the event before either of them is freed, as the event refers to
    // it.
    LIBSSH_FORWARD(ssh_event_remove_session, SSH_ERROR, event, session);
}

void ssh_event_free(ssh_event event)
{
    LIBSSH_FORWARD(ssh_event_free, void(), event);
}

// ---- Keys ----

int ssh_get_server_publickey(ssh_session session, ssh_key* key)
{
    LIBSSH_FORWARD(ssh_get_server_publickey, SSH_ERROR, session, key);
}

int ssh_get_publickey_hash(const ssh_key key, enum ssh_publickey_hash_type type,
                           unsigned char** hash, size_t* length)
{
    LIBSSH_FORWARD(ssh_get_publickey_hash, SSH_ERROR, key, type, hash, length);
}

void ssh_clean_pubkey_hash(unsigned char** hash)
{
    // Takes the address of the pointer because the library frees the hash and also sets the
    // caller's pointer to null.
    LIBSSH_FORWARD(ssh_clean_pubkey_hash, void(), hash);
}

void ssh_key_free(ssh_key key)
{
    LIBSSH_FORWARD(ssh_key_free, void(), key);
}

enum ssh_keytypes_e ssh_key_type(const ssh_key key)
{
    LIBSSH_FORWARD(ssh_key_type, SSH_KEYTYPE_UNKNOWN, key);
}

const char* ssh_key_type_to_char(enum ssh_keytypes_e type)
{
    LIBSSH_FORWARD(ssh_key_type_to_char, nullptr, type);
}

int ssh_key_cmp(const ssh_key first, const ssh_key second, enum ssh_keycmp_e what)
{
    // 0 means equal, so the fallback 1 makes two keys count as different.
    LIBSSH_FORWARD(ssh_key_cmp, 1, first, second, what);
}

int ssh_pki_export_pubkey_base64(const ssh_key key, char** base64)
{
    LIBSSH_FORWARD(ssh_pki_export_pubkey_base64, SSH_ERROR, key, base64);
}

int ssh_pki_import_privkey_base64(const char* base64, const char* passphrase,
                                  ssh_auth_callback ask, void* data, ssh_key* key)
{
    LIBSSH_FORWARD(ssh_pki_import_privkey_base64, SSH_ERROR, base64, passphrase, ask, data, key);
}

// ---- Known hosts ----

enum ssh_known_hosts_e ssh_session_is_known_server(ssh_session session)
{
    // The error value is distinct from SSH_KNOWN_HOSTS_OK and from SSH_KNOWN_HOSTS_UNKNOWN, so a
    // failed check is neither a known server nor a new one that the user could be asked to accept.
    LIBSSH_FORWARD(ssh_session_is_known_server, SSH_KNOWN_HOSTS_ERROR, session);
}

enum ssh_known_hosts_e ssh_session_has_known_hosts_entry(ssh_session session)
{
    LIBSSH_FORWARD(ssh_session_has_known_hosts_entry, SSH_KNOWN_HOSTS_ERROR, session);
}

int ssh_session_export_known_hosts_entry(ssh_session session, char** line)
{
    // As with ssh_options_get, line is allocated by the library and released with
    // ssh_string_free_char.
    LIBSSH_FORWARD(ssh_session_export_known_hosts_entry, SSH_ERROR, session, line);
}

int ssh_known_hosts_parse_line(const char* host, const char* line,
                               struct ssh_knownhosts_entry** entry)
{
    LIBSSH_FORWARD(ssh_known_hosts_parse_line, SSH_ERROR, host, line, entry);
}

void ssh_knownhosts_entry_free(struct ssh_knownhosts_entry* entry)
{
    LIBSSH_FORWARD(ssh_knownhosts_entry_free, void(), entry);
}

// ---- Logins ----

int ssh_userauth_none(ssh_session session, const char* user)
{
    // SSH_AUTH_ERROR, not SSH_ERROR, is used for the login calls that return an ssh_auth_e value;
    // it is distinct from SSH_AUTH_DENIED, after which another method may be tried.
    LIBSSH_FORWARD(ssh_userauth_none, SSH_AUTH_ERROR, session, user);
}

int ssh_userauth_list(ssh_session session, const char* user)
{
    // The result is a set of SSH_AUTH_METHOD bits, so 0 offers no method at all.
    LIBSSH_FORWARD(ssh_userauth_list, 0, session, user);
}

int ssh_userauth_publickey(ssh_session session, const char* user, const ssh_key key)
{
    LIBSSH_FORWARD(ssh_userauth_publickey, SSH_AUTH_ERROR, session, user, key);
}

int ssh_userauth_password(ssh_session session, const char* user, const char* password)
{
    LIBSSH_FORWARD(ssh_userauth_password, SSH_AUTH_ERROR, session, user, password);
}

int ssh_userauth_kbdint(ssh_session session, const char* user, const char* submethods)
{
    // The library returns SSH_AUTH_INFO while prompts are waiting: the caller reads them, sets the
    // answers and calls this again, until another result comes.
    LIBSSH_FORWARD(ssh_userauth_kbdint, SSH_AUTH_ERROR, session, user, submethods);
}

int ssh_userauth_kbdint_getnprompts(ssh_session session)
{
    // SSH_ERROR is -1, so a signed loop from 0 up to this count does not run.
    LIBSSH_FORWARD(ssh_userauth_kbdint_getnprompts, SSH_ERROR, session);
}

const char* ssh_userauth_kbdint_getprompt(ssh_session session, unsigned int index, char* echo)
{
    // echo is not written on the fallback; it may be read only after a non-null prompt.
    LIBSSH_FORWARD(ssh_userauth_kbdint_getprompt, nullptr, session, index, echo);
}

const char* ssh_userauth_kbdint_getname(ssh_session session)
{
    LIBSSH_FORWARD(ssh_userauth_kbdint_getname, nullptr, session);
}

const char* ssh_userauth_kbdint_getinstruction(ssh_session session)
{
    LIBSSH_FORWARD(ssh_userauth_kbdint_getinstruction, nullptr, session);
}

int ssh_userauth_kbdint_setanswer(ssh_session session, unsigned int index, const char* answer)
{
    LIBSSH_FORWARD(ssh_userauth_kbdint_setanswer, SSH_ERROR, session, index, answer);
}

// ---- Channels ----

ssh_channel ssh_channel_new(ssh_session session)
{
    LIBSSH_FORWARD(ssh_channel_new, nullptr, session);
}

void ssh_channel_free(ssh_channel channel)
{
    LIBSSH_FORWARD(ssh_channel_free, void(), channel);
}

int ssh_channel_open_session(ssh_channel channel)
{
    LIBSSH_FORWARD(ssh_channel_open_session, SSH_ERROR, channel);
}

int ssh_channel_request_pty_size(ssh_channel channel, const char* terminal, int columns, int rows)
{
    LIBSSH_FORWARD(ssh_channel_request_pty_size, SSH_ERROR, channel, terminal, columns, rows);
}

int ssh_channel_request_shell(ssh_channel channel)
{
    LIBSSH_FORWARD(ssh_channel_request_shell, SSH_ERROR, channel);
}

int ssh_channel_change_pty_size(ssh_channel channel, int columns, int rows)
{
    LIBSSH_FORWARD(ssh_channel_change_pty_size, SSH_ERROR, channel, columns, rows);
}

int ssh_channel_write(ssh_channel channel, const void* data, uint32_t length)
{
    LIBSSH_FORWARD(ssh_channel_write, SSH_ERROR, channel, data, length);
}

int ssh_channel_read_nonblocking(ssh_channel channel, void* buffer, uint32_t count, int isStderr)
{
    // The library returns 0 when no data is waiting, so the negative fallback keeps a missing
    // function from looking like a quiet channel.
    LIBSSH_FORWARD(ssh_channel_read_nonblocking, SSH_ERROR, channel, buffer, count, isStderr);
}

int ssh_channel_is_eof(ssh_channel channel)
{
    // 1 here and in ssh_channel_is_closed ends loops that run while the channel is open.
    LIBSSH_FORWARD(ssh_channel_is_eof, 1, channel);
}

int ssh_channel_is_closed(ssh_channel channel)
{
    LIBSSH_FORWARD(ssh_channel_is_closed, 1, channel);
}

} // extern "C"
