/*
 * Turns a refusal recorded in a WritePlace, or a plain errno, into text for the user. A refusal
 * comes before the system's text because it names what was refused. When only a path and an error
 * are at hand, the checks are run again on a new WritePlace to find out whether a refusal was
 * behind the error.
 */
#include "common/WriteFailureText.h"

#include "common/ErrorText.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr std::uint16_t kLinkRefused = 20972;
constexpr std::uint16_t kPipeOrDeviceRefused = 20973;
constexpr std::uint16_t kFileRefused = 20974;
constexpr std::uint16_t kFolderRefused = 20975;
constexpr std::uint16_t kPipeOrDeviceNotRead = 20976;
constexpr std::uint16_t kFileNotRead = 20977;
constexpr std::uint16_t kFolderClosed = 20978;
constexpr std::uint16_t kKeptNameNotUsed = 20979;

QString RefusalText(const platform::WritePlace& place, bool read)
{
    using Refusal = platform::WritePlace::Refusal;
    std::uint16_t id = 0;
    switch (place.Refused()) {
    case Refusal::None: return QString();
    case Refusal::Link: id = kLinkRefused; break;
    // Only pipes, devices and files have their own wording for reading; the other refusals read
    // the same both ways.
    case Refusal::PipeOrDevice: id = read ? kPipeOrDeviceNotRead : kPipeOrDeviceRefused; break;
    case Refusal::File: id = read ? kFileNotRead : kFileRefused; break;
    case Refusal::Folder: id = kFolderRefused; break;
    case Refusal::Kept: id = kKeptNameNotUsed; break;
    }
    return FormatString(LoadResourceString(id),
                        QFile::decodeName(QByteArray::fromStdString(place.RefusedName())));
}

} // namespace

QString WriteRefusalText(const platform::WritePlace& place)
{
    return RefusalText(place, false);
}

QString ReadRefusalText(const platform::WritePlace& place)
{
    return RefusalText(place, true);
}

QString ClosedFolderText(const platform::WritePlace& place)
{
    if (!place.Closed())
        return QString();
    return FormatString(LoadResourceString(kFolderClosed),
                        QFile::decodeName(QByteArray::fromStdString(place.Path())));
}

QString WriteFailureText(const platform::WritePlace& place, const QString& path, int error)
{
    const QString refused = WriteRefusalText(place);
    return refused.isEmpty() ? WriteFailureText(path, error) : refused;
}

QString WriteFailureText(const QString& path, int error)
{
    // Only EACCES is looked into again; other errors, and an empty path, go straight to the
    // system's text.
    if (error == EACCES && !path.isEmpty()) {
        platform::WritePlace place;
        struct stat status{};
        // The order matters: Look gets the status before Allow judges it, and the first failing
        // step ends the chain.
        if (place.Reach(QFile::encodeName(path).constData()) != 0 || place.Look(status) != 0
            || place.Allow(status) != 0) {
            // If the failing step left no refusal, the system's text is used.
            if (const QString refused = WriteRefusalText(place); !refused.isEmpty())
                return refused;
        }
    }
    return GetSystemErrorText(std::uint32_t(error)).trimmed();
}
