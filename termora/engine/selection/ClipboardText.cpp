/*
 * Turns copied cell text into clipboard content with stateless functions that do not call one
 * another: one trims, one joins, one encodes. Each returns a new value and leaves the caller's
 * text unchanged. In the rich text, the header opens a group that the final brace must close.
 */
#include "termora/engine/selection/ClipboardText.h"

const char ClipboardText::kRtfHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 "
    "Courier New;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ";

QString ClipboardText::FromCells(QString text, bool removeTrailing)
{
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    // Only the end of the whole text is trimmed: "A  \r\nB  " becomes "A  \r\nB", and the blanks
    // after A stay.
    if (removeTrailing) {
        qsizetype end = text.size();
        while (end > 0) {
            const QChar c = text[end - 1];
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                break;
            --end;
        }
        text.truncate(end);
    }
    return text;
}

QString ClipboardText::Appended(const QString& old, const QString& added, bool noNewline)
{
    if (old.isEmpty())
        return added;
    return noNewline ? old + added : old + QStringLiteral("\r\n") + added;
}

QByteArray ClipboardText::Rtf(const QString& text)
{
    QByteArray rtf(kRtfHeader);
    rtf.reserve(rtf.size() + text.size() + 16);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\\' || code == u'{' || code == u'}') {
            rtf.append('\\');
            rtf.append(char(code));
        } else if (code > 255) {
            // RTF's \u takes a signed 16-bit number.
            const int value = code > 32767 ? int(code) - 65536 : int(code);
            rtf.append("\\u");
            rtf.append(QByteArray::number(value));
            rtf.append('?');
        } else {
            rtf.append(char(code & 0xFF));
        }
        if (code == u'\n')
            rtf.append("\\par ");
    }
    rtf.append("\\par }\r\n");
    return rtf;
}
