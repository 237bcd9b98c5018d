#pragma once
// The texts by which the document shows and remembers an SSH server's host key.
//
// The algorithm name is the short name shown to the user ("RSA", "DSS", "ED25519", "ECDSA", else
// the protocol name in upper case). The key text is what a profile keeps as its saved host key:
// the algorithm name, then every part of the public key as upper-case hexadecimal, all separated
// by ":" ("RSA:<e>:<n>", "DSS:<p>:<q>:<g>:<y>", "ED25519:<key>", "ECDSA:<curve>:<point>"). The
// parts are read from the key blob as the server sent it (SSH wire form); a blob that does not
// hold a well-formed key of its algorithm gives an empty key text.

#include "platform/SshHostKey.h"

#include <QByteArray>
#include <QString>

class SshHostKeyText
{
public:
    // The short name of an algorithm as the protocol names it ("ssh-rsa" -> "RSA").
    static QString AlgorithmName(const QString& protocolName);
    // The key's algorithm, or the name its blob carries when the key names none.
    static QString AlgorithmName(const platform::SshHostKey& key);
    // The key text, or empty for a malformed blob or one whose name is not the key's algorithm.
    static QString KeyText(const platform::SshHostKey& key);
};
