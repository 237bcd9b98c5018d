/*
 * Overwrites secrets with zeros and makes the unshared copies this relies on: wipeSecret writes
 * only into a buffer that isDetached reports as unshared, and ownedCopy provides such a buffer.
 */
#include "platform/SecretWipe.h"

namespace platform {

void wipeMemory(void* data, std::size_t size)
{
    // Volatile stores must be carried out even if nobody reads the bytes again.
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// A buffer shared with other texts (or static text) is released, not written.
void wipeSecret(QByteArray& secret)
{
    if (!secret.isEmpty() && secret.isDetached())
        wipeMemory(const_cast<char*>(secret.constData()), std::size_t(secret.size()));
    secret = QByteArray();
}

void wipeSecret(QString& secret)
{
    // The size counts 16-bit QChars, so 8 of them mean 16 bytes to zero.
    if (!secret.isEmpty() && secret.isDetached())
        wipeMemory(const_cast<QChar*>(secret.constData()),
                   std::size_t(secret.size()) * sizeof(QChar));
    secret = QString();
}

QByteArray ownedCopy(const QByteArray& secret)
{
    // Building from pointer and length copies the bytes; plain assignment would share the buffer.
    return secret.isEmpty() ? QByteArray() : QByteArray(secret.constData(), secret.size());
}

QString ownedCopy(const QString& secret)
{
    return secret.isEmpty() ? QString() : QString(secret.constData(), secret.size());
}

} // namespace platform
