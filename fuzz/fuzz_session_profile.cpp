// Session profile files (.tsp): a file that reads is written, reads back, and writes the same file
// again.
#include "fuzz/ProfileRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::profileRoundTrip(fuzz::bytes(data, size));
    return 0;
}
