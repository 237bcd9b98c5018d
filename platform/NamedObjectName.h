#pragma once
// The system name of a named kernel object (shared memory, mutex, event) of this user.
//
// Objects are per user: the name carries the user id, so the objects of two users never meet,
// and each object is created mode 0600 and refused when it belongs to someone else. The name a
// program gives ("Termora WinHLLAPI Memory Lock") becomes "/Termora_WinHLLAPI_Memory_Lock.<kind>.<uid>":
// blanks and slashes become underscores, <kind> ("shm", "mutex", "event") keeps objects of
// different kinds but one name apart. Plain POSIX, no Qt.

#include <string>
#include <string_view>

namespace platform {

class NamedObjectName
{
public:
    static std::string For(std::string_view name, std::string_view kind);
};

} // namespace platform
