#pragma once
// The texts of the SSH client's error codes (platform/SshError.h), from the session's string
// table: 10 "authentication failed", 114 "no more auth. methods available", ...

#include <QString>
#include <cstdint>

// The code's text, or an empty text for a code that is no SSH error.
QString SshErrorText(std::uint32_t code);
