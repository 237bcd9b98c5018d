#include "termora/shell/SshHostKeyText.h"

#include <QStringList>
#include <cstdint>
#include <optional>

namespace {

// Reads the SSH strings of a key blob (a 32-bit big-endian length, then the bytes). The blob is
// the server's: no length is trusted.
class BlobReader
{
public:
    explicit BlobReader(const QByteArray& blob) : m_blob(blob) {}

    bool AtEnd() const { return m_position == m_blob.size(); }

    std::optional<QByteArray> String()
    {
        if (m_blob.size() - m_position < 4)
            return std::nullopt;
        std::uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<std::uint8_t>(m_blob[m_position + i]);
        m_position += 4;
        if (static_cast<std::uint64_t>(length)
            > static_cast<std::uint64_t>(m_blob.size() - m_position))
            return std::nullopt;
        const QByteArray bytes = m_blob.mid(m_position, qsizetype(length));
        m_position += qsizetype(length);
        return bytes;
    }

private:
    const QByteArray& m_blob;
    qsizetype m_position = 0;
};

// A protocol algorithm name: printable ASCII without blanks, and never the texts' separator.
bool IsAlgorithmName(const QByteArray& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const char c : name) {
        if (c < 0x21 || c > 0x7e || c == ':')
            return false;
    }
    return true;
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// An mpint's magnitude without its leading zero bytes (a positive number's sign byte included).
QString MpintHex(const QByteArray& bytes)
{
    qsizetype first = 0;
    while (first < bytes.size() && bytes[first] == 0)
        ++first;
    return Hex(bytes.mid(first));
}

// The name the blob starts with, when it is one.
std::optional<QString> BlobName(BlobReader& reader)
{
    const std::optional<QByteArray> name = reader.String();
    if (!name || !IsAlgorithmName(*name))
        return std::nullopt;
    return QString::fromLatin1(*name);
}

} // namespace

QString SshHostKeyText::AlgorithmName(const QString& protocolName)
{
    if (protocolName == u"ssh-rsa")
        return QStringLiteral("RSA");
    if (protocolName == u"ssh-dss")
        return QStringLiteral("DSS");
    if (protocolName == u"ssh-ed25519")
        return QStringLiteral("ED25519");
    if (protocolName.startsWith(u"ecdsa-sha2-"))
        return QStringLiteral("ECDSA");
    return protocolName.toUpper();
}

QString SshHostKeyText::AlgorithmName(const platform::SshHostKey& key)
{
    if (!key.algorithm.isEmpty())
        return AlgorithmName(key.algorithm);
    BlobReader reader(key.blob);
    const std::optional<QString> name = BlobName(reader);
    return name ? AlgorithmName(*name) : QString();
}

QString SshHostKeyText::KeyText(const platform::SshHostKey& key)
{
    BlobReader reader(key.blob);
    const std::optional<QString> name = BlobName(reader);
    if (!name || (!key.algorithm.isEmpty() && *name != key.algorithm))
        return QString();

    QStringList parts {AlgorithmName(*name)};
    // RSA (e, n) and DSS (p, q, g, y) hold numbers; any other key is a list of strings.
    int numbers = 0;
    if (*name == u"ssh-rsa")
        numbers = 2;
    else if (*name == u"ssh-dss")
        numbers = 4;
    if (numbers > 0) {
        for (int i = 0; i < numbers; ++i) {
            const std::optional<QByteArray> part = reader.String();
            if (!part)
                return QString();
            parts.append(MpintHex(*part));
        }
    } else {
        while (!reader.AtEnd()) {
            const std::optional<QByteArray> part = reader.String();
            if (!part)
                return QString();
            parts.append(Hex(*part));
        }
    }
    // Bytes behind the parts, or a key without any, are no key of the algorithm.
    if (!reader.AtEnd() || parts.size() < 2)
        return QString();
    return parts.join(u':');
}
