#pragma once
// The server certificates the user accepted although they did not check out (self-signed,
// expired, not yet valid): one SHA-256 fingerprint per host and port, kept in a file of the data
// folder ("accepted_certificates", mode 0600). A certificate accepted once connects to that host
// and port without asking again; any other certificate there is asked about again.
//
// One line per host and port: the host (percent-encoded), the port and the fingerprint in hex,
// separated by blanks. Lines that cannot be read are ignored and dropped at the next write.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include <openssl/types.h>

class AcceptedCertificates
{
public:
    // An empty file name: none is kept (the program has no data folder), and nothing was accepted.
    explicit AcceptedCertificates(QString file) : m_file(std::move(file)) {}

    // The SHA-256 digest of the certificate's DER form; empty when there is no certificate.
    static QByteArray Fingerprint(X509* certificate);

    // True when this fingerprint was accepted for the host and port.
    bool IsAccepted(const QString& host, int port, const QByteArray& fingerprint) const;
    // The fingerprint accepted for the host and port; empty when none was.
    QByteArray AcceptedFingerprint(const QString& host, int port) const;
    // Remembers the fingerprint for the host and port, in place of one accepted before; false
    // when the file could not be written.
    bool Remember(const QString& host, int port, const QByteArray& fingerprint) const;

private:
    struct Entry
    {
        QByteArray host;
        int port = 0;
        QByteArray fingerprint;
    };
    QList<Entry> Read() const;

    QString m_file;
};
