#pragma once
// A time stamp as local time through a strftime pattern, for banner pages and page headers.

#include <QString>
#include <cstdint>

// time: seconds since 1970. The result has at most 128 characters; empty when it would not fit,
// or when the time has no local-time form (errno is then EINVAL).
QString FormatTime(std::int64_t time, const char* pattern);
