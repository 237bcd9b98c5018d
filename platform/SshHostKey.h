#pragma once
// The server's host key as the SSH client shows it to its owner, and the owner's answer.

#include <QByteArray>
#include <QString>

namespace platform {

// How the key compares with the known-hosts file.
enum class SshHostKeyStatus {
    Unknown, // no entry for the host (or no known-hosts file)
    Known,   // the file holds this very key for the host
    Changed, // the file holds another key for the host
};

enum class SshHostKeyAnswer {
    Reject,        // end the connection
    Accept,        // go on, leave the file as it is
    AcceptAndSave, // go on and record the key for the host (replacing a changed one)
};

struct SshHostKey
{
    // The key's algorithm as the protocol names it: "ssh-ed25519", "ecdsa-sha2-nistp256",
    // "ssh-rsa", ...
    QString algorithm;
    // The public key blob as the server sent it.
    QByteArray blob;
    // SHA-256 of the blob.
    QByteArray sha256;
    SshHostKeyStatus status = SshHostKeyStatus::Unknown;

    // "SHA256:" and the digest in base64 without padding, as OpenSSH's tools print it.
    QString fingerprint() const
    {
        return QStringLiteral("SHA256:")
            + QString::fromLatin1(sha256.toBase64(QByteArray::OmitTrailingEquals));
    }
};

} // namespace platform
