#pragma once
// The keywords of Set Session Parameters and how they change a thread's parameters.

#include "panelbridge/HllThreadParameters.h"

#include <cstddef>
#include <cstdint>

namespace panelbridge {

struct SessionParameterCount
{
    std::uint16_t accepted = 0;
    std::uint16_t unknown = 0;
};

// Splits the text at blanks and commas and applies each keyword in turn; an unknown keyword
// leaves the parameters as they are and the others keep their effect.
SessionParameterCount ApplySessionParameters(HllThreadParameters& parameters, const char* text,
                                             std::size_t length);

} // namespace panelbridge
