/*
 * Builds an OpenSSL client context in a fixed order: version bound, cipher lists, then
 * certificate, private key and the check that the two match. Each later step works on the context
 * the earlier ones left, and a step that fails frees it and yields null. From the certificate on,
 * failures go through one helper that also writes the user's message. The pass phrase travels from
 * Create into a holder on its stack, through the C callback to HandOutPassPhrase, which empties
 * the holder at the first request.
 */
#include "termora/engine/connection/TlsClientContext.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/AppBase.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/model/SessionProfileOptions.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cstring>

namespace {

// 0 stands for a choice that sets no bound; Create then calls neither version setter.
int protocolVersion(std::uint32_t choice)
{
    switch (choice) {
    case sslopt::TlsV1:
        return TLS1_VERSION;
    case sslopt::TlsV1_1:
        return TLS1_1_VERSION;
    case sslopt::TlsV1_2:
        return TLS1_2_VERSION;
    case sslopt::TlsV1_3:
        return TLS1_3_VERSION;
    default:
        return 0;
    }
}

// OpenSSL's text of the latest error it queued.
QString latestTlsError()
{
    // Peeking leaves the entry in the thread's queue. Create clears the queue at its start, so an
    // entry found here comes from its own calls.
    const unsigned long error = ERR_peek_last_error();
    if (error == 0)
        return QString();
    // An error without a registered text is reported by its reason number.
    const char* reason = ERR_reason_error_string(error);
    return reason ? QString::fromUtf8(reason) : QString::number(ERR_GET_REASON(error));
}

// The pass phrase for one key load, and whether the library asked for it (the key is
// encrypted).
struct PassPhraseHolder
{
    QByteArray phrase;
    // Set even when the phrase is empty, which lets Create tell an encrypted key from a file that
    // fails for another reason.
    bool asked = false;
};

// Runs inside SSL_CTX_use_PrivateKey_file, with the address of Create's local holder as userData.
// A return of 0 gives the library no phrase.
int passPhraseCallback(char* buffer, int size, int, void* userData)
{
    if (!userData)
        return 0;
    auto& holder = *static_cast<PassPhraseHolder*>(userData);
    holder.asked = true;
    return TlsClientContext::HandOutPassPhrase(holder.phrase, buffer, size);
}

// Clearing alone would release the memory with the text still in it, and OPENSSL_cleanse is not
// optimised away as a plain memset may be. The array should be the sole owner of its data, because
// data() detaches a shared one and the wipe would reach just the new copy.
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

// Takes over the context and frees it. A null file name, not merely an empty one, picks the
// message form that has room for the reason alone.
SSL_CTX* fail(SSL_CTX* context, QString& failure, std::uint16_t text, const QString& file,
              const QString& reason)
{
    failure = file.isNull() ? FormatString(LoadResourceString(text), reason)
                            : FormatString(LoadResourceString(text), file, reason);
    SSL_CTX_free(context);
    return nullptr;
}

} // namespace

int TlsClientContext::HandOutPassPhrase(QByteArray& holder, char* buffer, int size)
{
    if (holder.isEmpty() || !buffer)
        return 0;
    const int length = int(holder.size());
    // The terminating NUL needs room too: a phrase of 8 bytes fits a size of 9 but not of 8.
    const bool fits = length + 1 <= size;
    if (fits)
        std::memcpy(buffer, holder.constData(), std::size_t(length) + 1);
    // Wiped even when it did not fit, so a second request during the same load finds an empty
    // holder and gets 0.
    wipe(holder);
    return fits ? length : 0;
}

bool TlsClientContext::SetCiphers(SSL_CTX* context, const QString& cipherList)
{
    // TLS 1.3 takes its suites ("TLS_AES_256_GCM_SHA384") through a list of its own; the older
    // versions take the rest, directives ("@SECLEVEL=0") included. A part the list leaves empty
    // keeps the library's default.
    QStringList older;
    QStringList tls13;
    // "TLS_AES_256_GCM_SHA384, AES128-SHA:@SECLEVEL=0" leaves one name in tls13 and
    // "AES128-SHA:@SECLEVEL=0" in older.
    for (const QString& name : cipherList.split(QRegularExpression(QStringLiteral("[,: ]+")),
                                                Qt::SkipEmptyParts))
        (name.startsWith(QLatin1String("TLS_")) ? tls13 : older).append(name);
    if (!older.isEmpty()
        && SSL_CTX_set_cipher_list(context, older.join(u':').toLocal8Bit().constData()) != 1)
        return false;
    return tls13.isEmpty()
        || SSL_CTX_set_ciphersuites(context, tls13.join(u':').toLocal8Bit().constData()) == 1;
}

SSL_CTX* TlsClientContext::Create(std::uint32_t choice, const QString& cipherList,
                                  const QString& certificateFile, const QString& passPhrase,
                                  QString& failure, VersionBound bound,
                                  bool* passPhraseRefused)
{
    failure.clear();
    if (passPhraseRefused)
        *passPhraseRefused = false;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    // Entries left by earlier calls on this thread could otherwise end up in this call's message.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    const int version = protocolVersion(choice);
    // Having no version counts as success. For TLS 1.2, Lowest makes it the minimum and leaves the
    // upper end alone, while Highest makes it the maximum.
    const int set = version == 0 ? 1
        : bound == VersionBound::Lowest ? SSL_CTX_set_min_proto_version(context, version)
                                        : SSL_CTX_set_max_proto_version(context, version);
    if (set != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }

    QString ciphers = cipherList;
    // Without an application object the list stays empty, and SetCiphers then changes nothing and
    // succeeds.
    if (ciphers.isEmpty())
        if (platform::AppBase* app = platform::AppBase::instance())
            ciphers = app->GetProfileStringEx(QStringLiteral("Configuration"),
                                              QStringLiteral("CipherList"), QString());
    if (!SetCiphers(context, ciphers)) {
        SSL_CTX_free(context);
        return nullptr;
    }

    if (!certificateFile.isEmpty()) {
        // The one file supplies both the certificate chain and the private key.
        const QByteArray file = QFile::encodeName(certificateFile);
        if (SSL_CTX_use_certificate_chain_file(context, file.constData()) != 1)
            return fail(context, failure, sessiontext::CertificateFileError, certificateFile,
                        latestTlsError());
        // The pass phrase serves this one key load and is wiped behind it.
        PassPhraseHolder holder{passPhrase.toLocal8Bit()};
        SSL_CTX_set_default_passwd_cb(context, passPhraseCallback);
        SSL_CTX_set_default_passwd_cb_userdata(context, &holder);
        const bool loaded =
            SSL_CTX_use_PrivateKey_file(context, file.constData(), SSL_FILETYPE_PEM) == 1;
        // The context outlives the holder, so the pointer to this local must be gone before the
        // block ends.
        SSL_CTX_set_default_passwd_cb(context, nullptr);
        SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
        // A key that is not encrypted never asks for the phrase, and the holder would still
        // contain it here.
        wipe(holder.phrase);
        // An encrypted key that does not load: the library's last word ("PEM lib") says nothing
        // of the cause, which is the pass phrase (none, or the wrong one).
        if (!loaded && holder.asked) {
            if (passPhraseRefused)
                *passPhraseRefused = true;
            return fail(context, failure, sessiontext::KeyPassPhraseNotAccepted, certificateFile,
                        QString());
        }
        if (!loaded)
            return fail(context, failure, sessiontext::PrivateKeyFileError, certificateFile,
                        latestTlsError());
        // Both parts loaded but may not belong together. The null file name selects the message
        // without one.
        if (SSL_CTX_check_private_key(context) != 1)
            return fail(context, failure, sessiontext::PrivateKeyCheckFailed, QString(), latestTlsError());
    }
    return context;
}
