/*
 * Builds the same name for the same arguments and real user id, so separate processes arrive at
 * one object.
 */
#include "platform/NamedObjectName.h"

#include <unistd.h>

namespace platform {

std::string NamedObjectName::For(std::string_view name, std::string_view kind)
{
    std::string result = "/";
    // A NUL would cut the name short once it is passed on as a C string.
    for (char c : name)
        result += (c == ' ' || c == '/' || c == '\0') ? '_' : c;
    result += '.';
    result += kind;
    result += '.';
    result += std::to_string(::getuid());
    return result;
}

} // namespace platform
