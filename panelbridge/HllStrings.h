#pragma once
// Caller strings: their length under STRLEN and STREOT, and the search of the search functions.

#include "panelbridge/HllThreadParameters.h"

#include <cstddef>
#include <cstdint>

namespace panelbridge {

// The length of a caller string: the caller's length word, or under STREOT the count of bytes
// before the first byte equal to the EOT character. The scan reads at most `limit` bytes; a
// string without its EOT character within them gives limit + 1, which every caller refuses.
std::size_t CallerStringLength(const std::uint8_t* data, std::uint16_t callerLength,
                               const HllThreadParameters& parameters, std::size_t limit);

// The 0-based offset of the pattern in the text, or -1. Forward: the first complete match;
// backward (mode has SRCHBKWD): the last. Bytes compare exactly.
long FindInBuffer(const std::uint8_t* text, std::size_t textLength, const std::uint8_t* pattern,
                  std::size_t patternLength, std::uint32_t mode);

} // namespace panelbridge
