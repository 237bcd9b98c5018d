/*
 * Hashes a certificate into raw digest bytes and, separately, renders such bytes as text, so a
 * kept digest can be shown without its certificate.
 */
#include "common/CertificateFingerprint.h"

#include <QStringList>

#include <openssl/evp.h>
#include <openssl/x509.h>

QByteArray CertificateFingerprint::Sha256(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QString CertificateFingerprint::Text(const QByteArray& digest, int bytesPerLine)
{
    // With 0 or less the whole digest is one step, at least 1 even for an empty digest.
    const qsizetype step = bytesPerLine > 0 ? bytesPerLine : qMax<qsizetype>(digest.size(), 1);
    QStringList lines;
    for (qsizetype at = 0; at < digest.size(); at += step)
        lines.append(QString::fromLatin1(digest.mid(at, step).toHex(':').toUpper()));
    return lines.join(u'\n');
}
