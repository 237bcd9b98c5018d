/*
 * Turns numeric codes into text from two sources: the system's own messages for error codes, and
 * the string table for exception causes. Causes are plain offsets from the first string of their
 * block, so the strings must stay consecutive and in cause order.
 */
#include "common/ErrorText.h"

#include "common/ResourceText.h"
#include "platform/SocketError.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint32_t kFirstSocketError = 10000;
constexpr std::uint32_t kLastSocketError = 11031;

constexpr std::uint16_t kFileCauseNone = 20723;     // strings 20723-20737: causes 0-14
constexpr std::uint16_t kFileCauseGeneric = 20724;
constexpr int kLastFileCause = 14;
constexpr std::uint16_t kArchiveCauseNone = 20715;  // strings 20715-20722: causes 0-7
constexpr std::uint16_t kArchiveCauseGeneric = 20716;
constexpr int kLastArchiveCause = 7;

QString noTextFor(std::uint32_t code)
{
    // The code is printed as signed, so 4294967295 appears as -1.
    return QString::asprintf("FormatMessage for message id. %d failed. GetLastError = %d.",
                             static_cast<int>(code), EINVAL);
}

} // namespace

QString GetSystemErrorText(std::uint32_t code)
{
    QString text;
    if (code >= kFirstSocketError && code <= kLastSocketError) {
        text = platform::socketErrorSystemText(static_cast<int>(code));
    } else if (code <= static_cast<std::uint32_t>(INT32_MAX)
               && strerrorname_np(static_cast<int>(code)) != nullptr) {
        // glibc knows the number (strerrorname_np is null for unknown ones), so strerror_r gives
        // its text in the language of LC_MESSAGES.
        char buffer[256];
        // This strerror_r returns the text's address, which need not be the buffer, so the
        // returned pointer is the one to read.
        text = QString::fromLocal8Bit(strerror_r(static_cast<int>(code), buffer, sizeof buffer));
    }
    // Catches both a number neither branch accepted and a lookup that gave an empty text.
    if (text.isEmpty())
        return noTextFor(code);
    if (!text.endsWith(u"\r\n"))
        text += u"\r\n";
    return text;
}

QString FileExceptionText(int cause)
{
    if (cause < 0 || cause > kLastFileCause)
        return LoadResourceString(kFileCauseGeneric);
    // Cause 2 gives 20723 + 2 = 20725, "File not found".
    return LoadResourceString(static_cast<std::uint16_t>(kFileCauseNone + cause));
}

QString ArchiveExceptionText(int cause)
{
    if (cause < 0 || cause > kLastArchiveCause)
        return LoadResourceString(kArchiveCauseGeneric);
    // Cause 5 gives 20715 + 5 = 20720, "Invalid file format".
    return LoadResourceString(static_cast<std::uint16_t>(kArchiveCauseNone + cause));
}
