#pragma once
// ScriptRtfText: the part of Rich Text Format a script's text box shows: paragraphs and line
// breaks, tabs, bold, italic, underline, "\'hh" characters of the ANSI code page (Windows-1252),
// "\uN" characters, the named quote and dash characters, and escaped braces and backslashes.
// Font, colour and style tables, pictures and other "\*" destinations are skipped; unknown control
// words are ignored. The result is HTML for a read-only text view, every text escaped.
//
// Bounded: groups nest as deep as they like but only 64 levels keep their own formatting; the
// work is linear in the input.

#include <QByteArray>
#include <QString>

class ScriptRtfText
{
public:
    static QString ToHtml(const QByteArray& rtf);
};
