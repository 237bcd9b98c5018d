#include "termora/dialogs/SystemCertificateExport.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "platform/SaveFile.h"
#include "termora/dialogs/DialogStringIds.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Every certificate of a PEM file, as PEM text with CR LF line ends.
bool appendCertificates(const QString& file, QByteArray& out, int& count)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = input.readAll();
    BIO* in = BIO_new_mem_buf(data.constData(), int(data.size()));
    if (!in)
        return false;
    while (X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr)) {
        BIO* pem = BIO_new(BIO_s_mem());
        if (pem && PEM_write_bio_X509(pem, certificate) == 1) {
            char* text = nullptr;
            const long length = BIO_get_mem_data(pem, &text);
            QByteArray block(text, int(length));
            block.replace("\r\n", "\n");
            block.replace("\n", "\r\n");
            out += block;
            ++count;
        }
        BIO_free(pem);
        X509_free(certificate);
    }
    BIO_free(in);
    return true;
}

} // namespace

bool SystemCertificateExport::Export(const QString& path)
{
    return ExportFrom(QString::fromLocal8Bit(X509_get_default_cert_file()),
                      QString::fromLocal8Bit(X509_get_default_cert_dir()), path);
}

bool SystemCertificateExport::ExportFrom(const QString& caFile, const QString& caFolder,
                                         const QString& path)
{
    QByteArray out;
    int count = 0;
    if (!appendCertificates(caFile, out, count) && !caFolder.isEmpty()) {
        // No bundle: the folder's certificates one by one (hashed links name the same files).
        const QDir folder(caFolder);
        for (const QString& name : folder.entryList({QStringLiteral("*.pem"), QStringLiteral("*.crt")},
                                                    QDir::Files, QDir::Name))
            appendCertificates(folder.filePath(name), out, count);
    }
    // The file sessions trust is replaced whole or not at all: a failed refresh leaves the
    // previous one as it was.
    platform::SaveFile file(path);
    if (count > 0 && file.Open() == 0 && file.Write(out) == out.size() && file.Commit() == 0)
        return true;
    file.Cancel();
    platform::messageBox(
        FormatString(LoadResourceString(dialogtext::CertificateExportFailed), path), QString(),
        platform::MB_OK | platform::MB_ICONWARNING);
    return false;
}
