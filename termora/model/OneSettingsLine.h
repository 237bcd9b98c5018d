#pragma once
// A text as the value of one line of a settings file: each line break becomes a blank (OneLine),
// and so does a NUL, which the INI engine refuses in a value as it does a line break. What a file
// held this way (a bare CR or a NUL inside a value reads) can then be written again.

#include "common/TextSplit.h"

#include <QString>

inline QString OneSettingsLine(const QString& text)
{
    QString line = OneLine(text);
    line.replace(QChar(0), QChar(u' '));
    return line;
}
