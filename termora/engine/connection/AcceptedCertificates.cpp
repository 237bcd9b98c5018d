/*
 * Looks up and records fingerprints by host and port in a text file. Nothing is cached: each
 * lookup goes through Read, and Remember reads the list, changes it and writes the whole file
 * again. Lookup and storing both convert the host to lower case, so its spelling does not matter.
 */
#include "termora/engine/connection/AcceptedCertificates.h"

#include "common/CertificateFingerprint.h"
#include "platform/FileWriting.h"
#include "platform/KeptFile.h"

#include <QFile>
#include <QList>

#include <unistd.h>


QByteArray AcceptedCertificates::Fingerprint(X509* certificate)
{
    return CertificateFingerprint::Sha256(certificate);
}

QList<AcceptedCertificates::Entry> AcceptedCertificates::Read() const
{
    QList<Entry> entries;
    // In the data folder: the user's own file that nobody else may write, else none accepted.
    int fd = -1;
    if (platform::KeptFile::Open(QFile::encodeName(m_file).constData(), fd) != 0)
        return entries;
    QFile file;
    // QFile owns the descriptor only after a successful open; on failure it has to be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return entries;
    }
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
        // Percent-encoding keeps blanks out of the host, so a written line has exactly three
        // parts. Doubled blanks give an empty part and the line is skipped.
        if (parts.size() != 3)
            continue;
        bool number = false;
        const int port = parts[1].toInt(&number);
        const QByteArray fingerprint = QByteArray::fromHex(parts[2]);
        // fromHex skips characters that are not hex digits, so the length test is what rejects a
        // damaged fingerprint: 64 digits give 32 bytes.
        if (!number || port <= 0 || port > 0xFFFF || fingerprint.size() != 32)
            continue;
        entries.append({QByteArray::fromPercentEncoding(parts[0]), port, fingerprint});
    }
    return entries;
}

bool AcceptedCertificates::IsAccepted(const QString& host, int port,
                                      const QByteArray& fingerprint) const
{
    // An unknown host gives an empty fingerprint, and so does a missing certificate; without the
    // first test the two would match and count as accepted.
    return !fingerprint.isEmpty() && AcceptedFingerprint(host, port) == fingerprint;
}

QByteArray AcceptedCertificates::AcceptedFingerprint(const QString& host, int port) const
{
    const QByteArray name = host.toLower().toUtf8();
    for (const Entry& entry : Read()) {
        if (entry.host == name && entry.port == port)
            return entry.fingerprint;
    }
    return QByteArray();
}

bool AcceptedCertificates::Remember(const QString& host, int port,
                                    const QByteArray& fingerprint) const
{
    // Without a file (no data folder) nothing is kept.
    if (fingerprint.size() != 32 || m_file.isEmpty())
        return false;
    const QByteArray name = host.toLower().toUtf8();
    QList<Entry> entries = Read();
    // The old entry must go first: the new one is appended at the end, and AcceptedFingerprint
    // returns the first match.
    entries.removeIf([&](const Entry& entry) { return entry.host == name && entry.port == port; });
    entries.append({name, port, fingerprint});

    QByteArray text;
    for (const Entry& entry : entries)
        text += entry.host.toPercentEncoding() + ' ' + QByteArray::number(entry.port) + ' '
                + entry.fingerprint.toHex() + '\n';
    // The user's alone when new; written by the rule for the user's files.
    return platform::writeFileAtomically(m_file, text, true) == 0;
}
