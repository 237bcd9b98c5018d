#pragma once
// ClipboardText: the texts a copy puts on the clipboard: the plain text of the copied cells (the
// last line end gone, trailing white space gone when asked), a copy appended to the clipboard's
// text, and its Rich Text Format block.

#include <QByteArray>
#include <QString>

class ClipboardText
{
public:
    // The cells' text (CR LF after each row) as it is copied: the final CR LF removed and, with
    // `removeTrailing`, every blank, tab, CR and LF at the very end.
    static QString FromCells(QString text, bool removeTrailing);
    // A copy appended to the clipboard's text: CR LF between them unless `noNewline` (and none
    // after an empty clipboard text).
    static QString Appended(const QString& old, const QString& added, bool noNewline);
    // The Rich Text Format block of the text: the Courier New header, "\", "{" and "}" escaped,
    // characters above 255 as "\u" with their value (as a signed 16-bit number above 32767) and
    // "?", other characters as their byte, "\par " after each line feed, then "\par }" CR LF.
    static QByteArray Rtf(const QString& text);
    // The header of the block (121 bytes, ending in a blank).
    static const char kRtfHeader[];
};
