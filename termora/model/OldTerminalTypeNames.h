#pragma once
// The terminal model names and family codes of older versions (settings archives, old scripts)
// and the current ones they stand for.

#include <QString>
#include <cstdint>

// Replaces an older model name (compared exactly) by the current one; any other name is left as
// it is. "IBM-3278-2" becomes "IBM 3279-2 (24x80)", "DEC-VT100" becomes "VT100", and so on.
void MapOldTerminalTypeName(QString& name);

// Replaces a terminal family code of older versions by the current one: 0 to 6 become 16, 17,
// 32, 258, 259, 260 and 257; any other code becomes 0.
void MapOldTerminalFamily(std::uint32_t& family);
