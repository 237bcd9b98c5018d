/*
 * Measures a caller's string and searches one run of bytes for another, in the way the session
 * parameter flags choose.
 */
#include "panelbridge/HllStrings.h"

#include "panelbridge/HllConstants.h"

#include <cstring>

namespace panelbridge {

std::size_t CallerStringLength(const std::uint8_t* data, std::uint16_t callerLength,
                               const HllThreadParameters& parameters, std::size_t limit)
{
    if (!(parameters.Flags & kFlagStrEot))
        return callerLength;
    const auto eot = static_cast<std::uint8_t>(parameters.EotChar);
    for (std::size_t count = 0; count < limit; ++count) {
        if (data[count] == eot)
            return count;
    }
    // One more than the limit says that no terminator was found, a value no real count can take.
    return limit + 1;
}

long FindInBuffer(const std::uint8_t* text, std::size_t textLength, const std::uint8_t* pattern,
                  std::size_t patternLength, std::uint32_t mode)
{
    if (patternLength == 0 || patternLength > textLength)
        return -1;
    const std::size_t last = textLength - patternLength;
    if (mode & kFlagSrchBkwd) {
        // The test comes before the decrement, so the unsigned index still reaches 0 and stops
        // there. Text of 10 and pattern of 3 try 7 down to 0.
        for (std::size_t i = last + 1; i-- > 0;) {
            if (std::memcmp(text + i, pattern, patternLength) == 0)
                return static_cast<long>(i);
        }
        return -1;
    }
    for (std::size_t i = 0; i <= last; ++i) {
        if (std::memcmp(text + i, pattern, patternLength) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

} // namespace panelbridge
