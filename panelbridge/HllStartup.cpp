#include "panelbridge/HllStartup.h"

#include <cstdio>

namespace panelbridge {

std::string ReleaseVersionText(double release)
{
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", release);
    std::string text = number;
    // The second digit after the point becomes a point of its own, and comes back after it
    // unless it is 0.
    if (text.size() > 3) {
        const char digit = text[3];
        text[3] = '.';
        if (digit != '0')
            text.insert(4, 1, digit);
    }
    return text;
}

std::uint32_t StartupStatus(std::uint16_t requestedVersion)
{
    const int major = requestedVersion & 0xFF;
    const int minor = requestedVersion >> 8;
    if (major == 0)
        return 0xF001;
    if (major > 1 || minor > 1)
        return 0xF004;
    return 0;
}

} // namespace panelbridge
