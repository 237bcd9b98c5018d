#include "common/printing/FormatTime.h"

#include <cerrno>
#include <ctime>

QString FormatTime(std::int64_t time, const char* pattern)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local{};
    if (static_cast<std::int64_t>(seconds) != time || !localtime_r(&seconds, &local)) {
        errno = EINVAL;
        return QString();
    }
    // 128 characters with the terminator, as the banner and header fields hold them.
    char buffer[128];
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
    if (length == 0)
        return QString();
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}
