#pragma once
// Loads the private key of an SSH public-key login from its file with the pass phrase.

#include <QString>
#include <memory>

namespace platform {
class SshPrivateKey;
}

class SshKeyLoader
{
public:
    // The loaded key, or null with why in `failure` ("Error loading private key file '%s': %s."
    // with the SSH error text) for the caller to tell.
    static std::shared_ptr<const platform::SshPrivateKey> Load(const QString& file,
                                                               const QString& passphrase,
                                                               QString& failure);
};
