/*
 * Defines functions with libssh2's names and signatures that pass their arguments on to the shared
 * library. A call goes through LIBSSH2_FORWARD, which asks the one LazyLibrary behind Libssh2()
 * for the symbol and keeps the pointer in a static of the calling function, so the dlsym search
 * runs once per function. The search is made on the library's own handle, so it finds libssh2's
 * function and not the one of the same name here. A null pointer is kept just the same: that
 * function then gives its fallback until the process ends.
 */
#include "platform/Libssh2Library.h"

#include "platform/LazyLibrary.h"

#include <libssh2.h>

namespace {

// As a local static the object is built on the first call, so it does not depend on the order in
// which the statics of other files are set up.
platform::LazyLibrary& Libssh2()
{
    // The name carries the ABI number, which must fit the libssh2.h used for building, because the
    // forwarded calls take their types from that header.
    static platform::LazyLibrary library("libssh2.so.1");
    return library;
}

} // namespace

// The answer is settled by the first call: installing the library while the program runs does not
// turn false into true. True means that the library is loaded, not that it has every function; one
// it lacks still gives its fallback.
bool platform::libssh2Available()
{
    return Libssh2().Handle() != nullptr;
}

// The function's body: the library's function found once, then called with the arguments; the
// fallback when there is none.
#define LIBSSH2_FORWARD(name, fallback, ...)                                                       \
    static const auto real = Libssh2().Get<decltype(&name)>(#name);                                \
    return real ? real(__VA_ARGS__) : fallback

extern "C" {

// ---- The library and sessions ----

int libssh2_init(int flags)
{
    // The second macro argument is the fallback, and what follows goes to the library's function
    // in order. libssh2_init(0) thus becomes real(0), or LIBSSH2_ERROR_ALLOC, which is not 0 and
    // so reads as a failure.
    LIBSSH2_FORWARD(libssh2_init, LIBSSH2_ERROR_ALLOC, flags);
}

// The header's libssh2_session_init() is a macro that calls this function with four nulls, so the
// short form arrives here too. The same holds for the other _ex functions below.
LIBSSH2_SESSION* libssh2_session_init_ex(LIBSSH2_ALLOC_FUNC((*allocate)),
                                         LIBSSH2_FREE_FUNC((*release)),
                                         LIBSSH2_REALLOC_FUNC((*reallocate)), void* abstract)
{
    LIBSSH2_FORWARD(libssh2_session_init_ex, nullptr, allocate, release, reallocate, abstract);
}

void* libssh2_session_callback_set(LIBSSH2_SESSION* session, int type, void* callback)
{
    // The library returns the callback that was set before, so null can also mean that there was
    // none; it does not prove a failure.
    LIBSSH2_FORWARD(libssh2_session_callback_set, nullptr, session, type, callback);
}

int libssh2_session_banner_set(LIBSSH2_SESSION* session, const char* banner)
{
    LIBSSH2_FORWARD(libssh2_session_banner_set, LIBSSH2_ERROR_ALLOC, session, banner);
}

const char* libssh2_session_banner_get(LIBSSH2_SESSION* session)
{
    LIBSSH2_FORWARD(libssh2_session_banner_get, nullptr, session);
}

int libssh2_session_handshake(LIBSSH2_SESSION* session, libssh2_socket_t socket)
{
    // The fallback differs from LIBSSH2_ERROR_EAGAIN, so a non-blocking caller that repeats the
    // handshake on that code stops instead of looping.
    LIBSSH2_FORWARD(libssh2_session_handshake, LIBSSH2_ERROR_ALLOC, session, socket);
}

int libssh2_session_disconnect_ex(LIBSSH2_SESSION* session, int reason, const char* description,
                                  const char* language)
{
    LIBSSH2_FORWARD(libssh2_session_disconnect_ex, LIBSSH2_ERROR_ALLOC, session, reason,
                    description, language);
}

int libssh2_session_free(LIBSSH2_SESSION* session)
{
    LIBSSH2_FORWARD(libssh2_session_free, LIBSSH2_ERROR_ALLOC, session);
}

const char* libssh2_hostkey_hash(LIBSSH2_SESSION* session, int type)
{
    // The hash lies in memory of the session, so callers must not free it, and must copy it if
    // they need it after libssh2_session_free.
    LIBSSH2_FORWARD(libssh2_hostkey_hash, nullptr, session, type);
}

const char* libssh2_session_hostkey(LIBSSH2_SESSION* session, size_t* length, int* type)
{
    // On the fallback length and type are not written; callers must test the returned pointer
    // before they read them.
    LIBSSH2_FORWARD(libssh2_session_hostkey, nullptr, session, length, type);
}

int libssh2_session_last_errno(LIBSSH2_SESSION* session)
{
    // Gives the same code as the failed calls do, so a caller that asks for the reason afterwards
    // does not read 0, which means no error.
    LIBSSH2_FORWARD(libssh2_session_last_errno, LIBSSH2_ERROR_ALLOC, session);
}

void libssh2_session_set_blocking(LIBSSH2_SESSION* session, int blocking)
{
    // void() is the fallback for functions without a result: both branches of the conditional must
    // have type void, and a void function may return such an expression.
    LIBSSH2_FORWARD(libssh2_session_set_blocking, void(), session, blocking);
}

void libssh2_keepalive_config(LIBSSH2_SESSION* session, int wantReply, unsigned interval)
{
    LIBSSH2_FORWARD(libssh2_keepalive_config, void(), session, wantReply, interval);
}

int libssh2_keepalive_send(LIBSSH2_SESSION* session, int* secondsToNext)
{
    // secondsToNext stays as the caller set it when the fallback is taken.
    LIBSSH2_FORWARD(libssh2_keepalive_send, LIBSSH2_ERROR_ALLOC, session, secondsToNext);
}

// ---- Logins ----

char* libssh2_userauth_list(LIBSSH2_SESSION* session, const char* user, unsigned int userLength)
{
    // The library also returns null when the server lets the user in without any credentials, so
    // callers tell the two cases apart with libssh2_userauth_authenticated.
    LIBSSH2_FORWARD(libssh2_userauth_list, nullptr, session, user, userLength);
}

int libssh2_userauth_authenticated(LIBSSH2_SESSION* session)
{
    // 0 means not logged in, so a null list from libssh2_userauth_list is not mistaken for a login
    // that is already complete.
    LIBSSH2_FORWARD(libssh2_userauth_authenticated, 0, session);
}

int libssh2_userauth_password_ex(LIBSSH2_SESSION* session, const char* user,
                                 unsigned int userLength, const char* password,
                                 unsigned int passwordLength,
                                 LIBSSH2_PASSWD_CHANGEREQ_FUNC((*change)))
{
    LIBSSH2_FORWARD(libssh2_userauth_password_ex, LIBSSH2_ERROR_ALLOC, session, user, userLength,
                    password, passwordLength, change);
}

int libssh2_userauth_keyboard_interactive_ex(
    LIBSSH2_SESSION* session, const char* user, unsigned int userLength,
    LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC((*respond)))
{
    // The library calls respond from within this call, on the same thread, once the server has
    // sent its prompts.
    LIBSSH2_FORWARD(libssh2_userauth_keyboard_interactive_ex, LIBSSH2_ERROR_ALLOC, session, user,
                    userLength, respond);
}

int libssh2_userauth_publickey_frommemory(LIBSSH2_SESSION* session, const char* user,
                                          size_t userLength, const char* publicKey,
                                          size_t publicKeyLength, const char* privateKey,
                                          size_t privateKeyLength, const char* passphrase)
{
    // The lengths here are size_t, while the other login functions take unsigned int; the
    // definition has to follow the header exactly, or it no longer defines the declared function.
    LIBSSH2_FORWARD(libssh2_userauth_publickey_frommemory, LIBSSH2_ERROR_ALLOC, session, user,
                    userLength, publicKey, publicKeyLength, privateKey, privateKeyLength,
                    passphrase);
}

// ---- Channels ----

LIBSSH2_CHANNEL* libssh2_channel_open_ex(LIBSSH2_SESSION* session, const char* type,
                                         unsigned int typeLength, unsigned int windowSize,
                                         unsigned int packetSize, const char* message,
                                         unsigned int messageLength)
{
    // The short form libssh2_channel_open_session passes "session" with length 7, as the type is
    // given by pointer and length.
    LIBSSH2_FORWARD(libssh2_channel_open_ex, nullptr, session, type, typeLength, windowSize,
                    packetSize, message, messageLength);
}

int libssh2_channel_request_pty_ex(LIBSSH2_CHANNEL* channel, const char* terminal,
                                   unsigned int terminalLength, const char* modes,
                                   unsigned int modesLength, int width, int height,
                                   int widthPixels, int heightPixels)
{
    LIBSSH2_FORWARD(libssh2_channel_request_pty_ex, LIBSSH2_ERROR_ALLOC, channel, terminal,
                    terminalLength, modes, modesLength, width, height, widthPixels, heightPixels);
}

int libssh2_channel_request_pty_size_ex(LIBSSH2_CHANNEL* channel, int width, int height,
                                        int widthPixels, int heightPixels)
{
    LIBSSH2_FORWARD(libssh2_channel_request_pty_size_ex, LIBSSH2_ERROR_ALLOC, channel, width,
                    height, widthPixels, heightPixels);
}

int libssh2_channel_process_startup(LIBSSH2_CHANNEL* channel, const char* request,
                                    unsigned int requestLength, const char* message,
                                    unsigned int messageLength)
{
    // Shell, exec and subsystem requests all come through here; libssh2_channel_shell sends
    // "shell" with length 5 and no message.
    LIBSSH2_FORWARD(libssh2_channel_process_startup, LIBSSH2_ERROR_ALLOC, channel, request,
                    requestLength, message, messageLength);
}

ssize_t libssh2_channel_read_ex(LIBSSH2_CHANNEL* channel, int stream, char* buffer, size_t length)
{
    // The fallback is negative, so it reads as an error and not as 0 bytes read.
    LIBSSH2_FORWARD(libssh2_channel_read_ex, LIBSSH2_ERROR_ALLOC, channel, stream, buffer, length);
}

ssize_t libssh2_channel_write_ex(LIBSSH2_CHANNEL* channel, int stream, const char* buffer,
                                 size_t length)
{
    // The library may take fewer bytes than length; its count is passed back unchanged, so the
    // caller has to send the rest.
    LIBSSH2_FORWARD(libssh2_channel_write_ex, LIBSSH2_ERROR_ALLOC, channel, stream, buffer,
                    length);
}

int libssh2_channel_eof(LIBSSH2_CHANNEL* channel)
{
    // 1 means the end was reached, so a loop that reads until end of file finishes without the
    // library.
    LIBSSH2_FORWARD(libssh2_channel_eof, 1, channel);
}

int libssh2_channel_free(LIBSSH2_CHANNEL* channel)
{
    LIBSSH2_FORWARD(libssh2_channel_free, LIBSSH2_ERROR_ALLOC, channel);
}

// ---- Known hosts ----

LIBSSH2_KNOWNHOSTS* libssh2_knownhost_init(LIBSSH2_SESSION* session)
{
    LIBSSH2_FORWARD(libssh2_knownhost_init, nullptr, session);
}

void libssh2_knownhost_free(LIBSSH2_KNOWNHOSTS* hosts)
{
    LIBSSH2_FORWARD(libssh2_knownhost_free, void(), hosts);
}

int libssh2_knownhost_readfile(LIBSSH2_KNOWNHOSTS* hosts, const char* file, int type)
{
    // The library returns the number of hosts it read, so the negative fallback is distinct from
    // 0, a file without entries.
    LIBSSH2_FORWARD(libssh2_knownhost_readfile, LIBSSH2_ERROR_ALLOC, hosts, file, type);
}

int libssh2_knownhost_writefile(LIBSSH2_KNOWNHOSTS* hosts, const char* file, int type)
{
    LIBSSH2_FORWARD(libssh2_knownhost_writefile, LIBSSH2_ERROR_ALLOC, hosts, file, type);
}

int libssh2_knownhost_checkp(LIBSSH2_KNOWNHOSTS* hosts, const char* host, int port,
                             const char* key, size_t keyLength, int typeMask,
                             struct libssh2_knownhost** found)
{
    // LIBSSH2_KNOWNHOST_CHECK_FAILURE is neither a match nor an unknown host, so a missing
    // function cannot make a key look accepted. found is not written then.
    LIBSSH2_FORWARD(libssh2_knownhost_checkp, LIBSSH2_KNOWNHOST_CHECK_FAILURE, hosts, host, port,
                    key, keyLength, typeMask, found);
}

int libssh2_knownhost_addc(LIBSSH2_KNOWNHOSTS* hosts, const char* host, const char* salt,
                           const char* key, size_t keyLength, const char* comment,
                           size_t commentLength, int typeMask, struct libssh2_knownhost** stored)
{
    LIBSSH2_FORWARD(libssh2_knownhost_addc, LIBSSH2_ERROR_ALLOC, hosts, host, salt, key,
                    keyLength, comment, commentLength, typeMask, stored);
}

int libssh2_knownhost_del(LIBSSH2_KNOWNHOSTS* hosts, struct libssh2_knownhost* entry)
{
    // The entry is one the library handed out, as through found in libssh2_knownhost_checkp; once
    // deleted, the pointer must not be used again.
    LIBSSH2_FORWARD(libssh2_knownhost_del, LIBSSH2_ERROR_ALLOC, hosts, entry);
}

} // extern "C"
