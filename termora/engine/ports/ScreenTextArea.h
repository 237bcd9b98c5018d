#pragma once
// ScreenTextArea: what the GetText slot of a terminal family reads and where it puts the text.
// Copy, the session log, DDE and scripts fill in a rectangle of cells and the options; the family
// appends the rows' text to `text` and returns the count it appended.

#include <QString>

struct ScreenTextArea
{
    // The rectangle in cells: first column and row, and its size.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // The family's text flags, handed on unchanged from the caller.
    int flags = 0;
    // CR LF after each row (and after the status text).
    bool lineEnds = false;
    // The 80 characters of the session's status text after the rows.
    bool statusText = false;
    QString text;
};
