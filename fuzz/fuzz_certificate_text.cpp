// What the certificate dialog reads out of a server's certificate: the bytes as a DER
// certificate whose subject and issuer become name lines and whose validity times become dates,
// and the bytes themselves as a validity time text.
#include "common/CSSLCertificateDialog.h"
#include "fuzz/FuzzSupport.h"

#include <openssl/asn1.h>
#include <openssl/x509.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString date = CSSLCertificateDialog::ValidityDate(bytes);
    FUZZ_CHECK(date.size() < 200);

    const unsigned char* cursor = data;
    X509* certificate = d2i_X509(nullptr, &cursor, static_cast<long>(size));
    if (!certificate)
        return 0;
    for (const X509_NAME* name : {X509_get_subject_name(certificate),
                                  X509_get_issuer_name(certificate)}) {
        const QString lines = CSSLCertificateDialog::NameLines(name);
        FUZZ_CHECK(lines.isEmpty() || lines.endsWith(u'\n'));
    }
    for (const ASN1_TIME* time : {X509_get0_notBefore(certificate), X509_get0_notAfter(certificate)}) {
        if (time)
            CSSLCertificateDialog::ValidityDate(QByteArray(
                reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)), ASN1_STRING_length(time)));
    }
    X509_free(certificate);
    return 0;
}
