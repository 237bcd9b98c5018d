/*
 * Refuses every command by default, leaving the handling to overriding classes.
 */
#include "platform/CommandTarget.h"

namespace platform {

bool CommandTarget::onCommand(std::uint32_t, int, void*)
{
    return false;
}

} // namespace platform
