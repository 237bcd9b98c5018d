#pragma once
// Overwrites secrets (passwords, pass phrases, answers to login prompts) in place before their
// memory is given back, so that they do not linger in freed heap blocks.

#include <QByteArray>
#include <QString>
#include <cstddef>

namespace platform {

// Zeroes the bytes in a way the compiler may not drop.
void wipeMemory(void* data, std::size_t size);

// Zeroes the text's buffer and empties the text. Only a buffer the text alone holds is written;
// a shared one is merely released, so callers keep secrets in copies of their own (ownedCopy).
void wipeSecret(QByteArray& secret);
void wipeSecret(QString& secret);

// A deep copy that shares no buffer with the original, so that wiping it wipes every copy.
QByteArray ownedCopy(const QByteArray& secret);
QString ownedCopy(const QString& secret);

} // namespace platform
