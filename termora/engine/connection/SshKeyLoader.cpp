/*
 * Loads a private key file and returns either the shared key with an empty failure text, or null
 * with a message naming the file and the reason.
 */
#include "termora/engine/connection/SshKeyLoader.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/SshPrivateKey.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/connection/SshErrorText.h"

std::shared_ptr<const platform::SshPrivateKey> SshKeyLoader::Load(const QString& file,
                                                                  const QString& passphrase,
                                                                  QString& failure)
{
    auto key = std::make_shared<platform::SshPrivateKey>();
    const int code = key->load(file, passphrase);
    if (code == 0) {
        failure.clear();
        return key;
    }
    // Only the low 16 bits of the code select the text: 65546 is looked up as 10.
    failure = FormatString(LoadResourceString(sessiontext::PrivateKeyFileError), file,
                           SshErrorText(std::uint32_t(code) & 0xFFFF));
    return nullptr;
}
