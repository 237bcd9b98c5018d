/*
 * Lets OpenSSL read and write through a platform::AsyncSocket by way of a custom BIO method.
 * NewAsyncSocketBio keeps a plain pointer to the socket in the BIO, and the callbacks fetch it
 * back on each call. A socket error that only means "try later" becomes a retry flag, which a TLS
 * session reports as WANT_READ or WANT_WRITE.
 */
#include "common/AsyncSocketBio.h"

#include "platform/AsyncSocket.h"
#include "platform/SocketError.h"

#include <openssl/bio.h>

namespace {

bool asyncBioRetry(int error)
{
    return error == platform::WSAEWOULDBLOCK || error == platform::WSAEINTR;
}

platform::AsyncSocket& asyncBioSocket(BIO* bio)
{
    return *static_cast<platform::AsyncSocket*>(BIO_get_data(bio));
}

int asyncBioWrite(BIO* bio, const char* data, int length)
{
    // Flags left from an earlier call would make a hard error look like one to retry.
    BIO_clear_retry_flags(bio);
    const int count = asyncBioSocket(bio).send(data, length);
    if (count < 0 && asyncBioRetry(platform::lastSocketError()))
        BIO_set_retry_write(bio);
    return count;
}

int asyncBioRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const int count = asyncBioSocket(bio).receive(data, length);
    if (count == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    else if (count < 0 && asyncBioRetry(platform::lastSocketError()))
        BIO_set_retry_read(bio);
    return count;
}

long asyncBioControl(BIO* bio, int command, long, void*)
{
    switch (command) {
    // OpenSSL flushes the BIO during a handshake and takes 0 or less as failure, so this must
    // report 1.
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

BIO_METHOD* asyncBioMethod()
{
    static BIO_METHOD* const method = [] {
        int index = BIO_get_new_index();
        if (index < 0)
            index = 0;
        BIO_METHOD* created = BIO_meth_new(index | BIO_TYPE_SOURCE_SINK, "AsyncSocket");
        if (created) {
            BIO_meth_set_write(created, asyncBioWrite);
            BIO_meth_set_read(created, asyncBioRead);
            BIO_meth_set_ctrl(created, asyncBioControl);
        }
        return created;
    }();
    return method;
}

} // namespace

BIO* NewAsyncSocketBio(platform::AsyncSocket& socket)
{
    BIO_METHOD* method = asyncBioMethod();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (!bio)
        return nullptr;
    BIO_set_data(bio, &socket);
    // Until init is 1, BIO_read and BIO_write refuse the BIO.
    BIO_set_init(bio, 1);
    return bio;
}
