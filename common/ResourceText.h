#pragma once
// User-visible texts by number.

#include <QString>
#include <cstdint>

// The text of the string-table entry: the language file's when it has one, else the program's.
// A missing or empty entry gives "String not found, ID=<id>. Please inform <vendor> - <contact>."
// so that the user sees something to report; no error is raised.
QString LoadResourceString(std::uint16_t id);
