#pragma once
// The terminal model names of older versions (settings archives, old scripts) and the current
// models they stand for.

#include <QString>

// Replaces an older model name (compared exactly) by the current one; any other name is left as
// it is. "IBM-3278-2" becomes "IBM 3279-2 (24x80)", "DEC-VT100" becomes "VT100", and so on.
void MapOldTerminalTypeName(QString& name);
