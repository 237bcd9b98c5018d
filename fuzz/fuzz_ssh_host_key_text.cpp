// The key text of an SSH server's host key, from the key blob the server sent. The first byte
// chooses the algorithm the client names (none, RSA, DSS, Ed25519, ECDSA); the rest is the blob.
//
// The text is empty, or it is the blob read back: the short name of the blob's algorithm, then
// every part in upper-case hexadecimal. For RSA and DSS the parts are the two or four numbers
// without leading zero bytes; for any other key, writing the parts back as SSH strings behind the
// name gives the blob again, byte for byte.
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"
#include "termora/shell/SshHostKeyText.h"

#include <QStringList>

namespace {

QByteArray sshString(const QByteArray& bytes)
{
    const auto n = static_cast<std::uint32_t>(bytes.size());
    QByteArray out;
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + bytes;
}

bool isUpperHex(const QString& text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return text.size() % 2 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    static const char* const kAlgorithms[] = {"", "ssh-rsa", "ssh-dss", "ssh-ed25519",
                                              "ecdsa-sha2-nistp256"};
    platform::SshHostKey key;
    key.algorithm = QString::fromLatin1(kAlgorithms[input.below(5)]);
    key.blob = input.rest(4096);

    const QString text = SshHostKeyText::KeyText(key);
    const QString name = SshHostKeyText::AlgorithmName(key);
    if (text.isEmpty())
        return 0;

    // A text means the blob starts with a well-formed name.
    FUZZ_CHECK(key.blob.size() >= 4);
    const auto nameLength = (std::uint32_t(std::uint8_t(key.blob[0])) << 24)
        | (std::uint32_t(std::uint8_t(key.blob[1])) << 16)
        | (std::uint32_t(std::uint8_t(key.blob[2])) << 8) | std::uint32_t(std::uint8_t(key.blob[3]));
    FUZZ_CHECK(nameLength > 0 && nameLength <= std::uint32_t(key.blob.size() - 4));
    const QByteArray blobName = key.blob.mid(4, qsizetype(nameLength));
    FUZZ_CHECK(key.algorithm.isEmpty() || key.algorithm.toLatin1() == blobName);
    FUZZ_CHECK(name == SshHostKeyText::AlgorithmName(QString::fromLatin1(blobName)));

    const QStringList parts = text.split(u':');
    FUZZ_CHECK_MSG(parts.size() >= 2 && parts.front() == name, text);
    for (qsizetype i = 1; i < parts.size(); ++i)
        FUZZ_CHECK_MSG(isUpperHex(parts[i]), text);

    if (blobName == "ssh-rsa" || blobName == "ssh-dss") {
        FUZZ_CHECK_MSG(parts.size() == (blobName == "ssh-rsa" ? 3 : 5), text);
        for (qsizetype i = 1; i < parts.size(); ++i)
            FUZZ_CHECK_MSG(!parts[i].startsWith(u"00"), text);
    } else {
        QByteArray rebuilt = sshString(blobName);
        for (qsizetype i = 1; i < parts.size(); ++i)
            rebuilt += sshString(QByteArray::fromHex(parts[i].toLatin1()));
        FUZZ_CHECK_MSG(rebuilt == key.blob, text);
    }
    return 0;
}
