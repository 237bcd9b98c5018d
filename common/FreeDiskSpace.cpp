/*
 * Multiplies the blocks statvfs reports as available to unprivileged users by the fragment size,
 * the unit they are counted in.
 */
#include "common/FreeDiskSpace.h"

#include <QFile>

#include <algorithm>
#include <climits>

#include <sys/statvfs.h>

std::optional<std::int64_t> FreeDiskBytes(const QString& folder)
{
    struct statvfs disk {};
    const QByteArray encoded = QFile::encodeName(folder);
    if (::statvfs(encoded.constData(), &disk) != 0)
        return std::nullopt;
    // The cap keeps a product above INT64_MAX from turning negative.
    return static_cast<std::int64_t>(
        std::min<unsigned long long>(static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize,
                                     static_cast<unsigned long long>(INT64_MAX)));
}
