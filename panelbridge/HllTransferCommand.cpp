#include "panelbridge/HllTransferCommand.h"

namespace panelbridge {

char TransferCommandShortName(const char* command, std::size_t length)
{
    if (length == 0)
        return 0;
    // The PC file ends at the next blank, or at the closing quote when it is quoted.
    const char end = command[0] == '"' ? '"' : ' ';
    std::size_t position = command[0] == '"' ? 1 : 0;
    while (position < length && command[position] != end)
        ++position;
    if (position >= length)
        return 0;
    ++position;
    while (position < length && command[position] == ' ')
        ++position;
    if (position + 1 >= length || command[position + 1] != ':')
        return 0;
    return command[position];
}

} // namespace panelbridge
