#pragma once
// The program's section of a news file: plain text, lines separated by LF (leading blanks and
// trailing CR, LF and blanks dropped, empty lines and lines beginning with '*' ignored), the
// section from the line "[Termora 4.0]" (any case) to the next line beginning with '['; its lines
// are key=value.

#include <QString>

struct NewsText
{
    bool found = false;
    QString date;      // the news' version, compared as text
    QString message;   // "\n" already a line break
    QString url;       // opened after OK
    int frequency = 7; // days to the next check
    QString caption;

    static NewsText Parse(const QString& text, const QString& product, const QString& release);
};
