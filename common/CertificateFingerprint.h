#pragma once
// The SHA-256 fingerprint of a certificate, as the programs keep it (the digest's bytes) and as a
// user compares it ("AB:CD:...").

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

namespace CertificateFingerprint {

// The digest of the certificate's DER form; empty without a certificate or when it cannot be had.
QByteArray Sha256(X509* certificate);

// The digest in upper-case hex, its bytes joined by ':', the given number of bytes a line (all
// on one line for 0).
QString Text(const QByteArray& digest, int bytesPerLine = 0);

} // namespace CertificateFingerprint
