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

// A name, or one field of a settings value, as it is taken: on one line, each other control
// character (a tab, an escape, ...) a blank and the blanks at its ends go, as a settings file does
// not keep them. What is left reads back from the file as it stands; an empty result means that
// the name or field is refused.
inline QString OneSettingsName(const QString& text)
{
    QString name = OneSettingsLine(text);
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return name.trimmed();
}
