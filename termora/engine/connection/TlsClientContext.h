#pragma once
// The TLS client context of a session, made from its profile's security settings: the protocol
// choice, the cipher list (the program's Configuration/CipherList when the profile has none; TLS
// 1.3 suites and older ciphers each go to their own list of the library) and the client
// certificate with its private key.
//
// The key's pass phrase is handed to OpenSSL once, through a holder that lives only while the key
// is loaded and is wiped afterwards; it is never traced or shown.

#include <QString>
#include <cstdint>

#include <openssl/types.h>

class TlsClientContext
{
public:
    // What the protocol choice bounds: the lowest version the context offers (a profile's
    // choice), or the highest (the version a script names for TLS on a plain connection).
    enum class VersionBound { Lowest, Highest };

    // A new context owned by the caller, or null. A certificate file that cannot be read, a key
    // that does not load and a key that does not match the certificate leave the message for the
    // user in `failure` (texts 20363, 20364, 20365; empty for any other failure); an encrypted key
    // that the pass phrase (none, or the wrong one) does not open leaves text 20580, which says
    // all there is to say, and sets `passPhraseRefused` when given. Choices 3-6 (TLS 1.0-1.3) set
    // the bound they name; other choices set none.
    static SSL_CTX* Create(std::uint32_t choice, const QString& cipherList,
                           const QString& certificateFile, const QString& passPhrase,
                           QString& failure, VersionBound bound = VersionBound::Lowest,
                           bool* passPhraseRefused = nullptr);

    // Sets the cipher list (names cut at ",", ":" and blanks): the TLS 1.3 suites (named
    // "TLS_...") as the context's TLS 1.3 suites, the other names and directives as its cipher
    // list for TLS 1.2 and below; a part with no names keeps the library's default. False when
    // the library takes a part for no cipher at all.
    static bool SetCiphers(SSL_CTX* context, const QString& cipherList);

    // The pass-phrase callback's work on its holder: copies the held text with its NUL into the
    // buffer once and empties (wipes) the holder; 0 when the holder is empty or the text does not
    // fit, else the text's length.
    static int HandOutPassPhrase(QByteArray& holder, char* buffer, int size);
};
