#pragma once
// The command string of Send File and Receive File: PC file, then short name, colon and host
// file, then options. The library needs only the short name; the emulator reads the rest.

#include <cstddef>

namespace panelbridge {

// The short name the command names, or 0 when the command is malformed.
char TransferCommandShortName(const char* command, std::size_t length);

} // namespace panelbridge
