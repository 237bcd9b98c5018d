/*
 * Walks the text one UTF-16 unit at a time, escaping some units and copying the others as they
 * are.
 */
#include "common/ControlEscapes.h"

QString EscapeControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // A tab becomes \x09 and DEL \x7f, zero-padded to two digits.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            escaped += QStringLiteral("\\x%1").arg(unsigned(code), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Other_Format)
            escaped += QStringLiteral("\\u{%1}").arg(unsigned(code), 4, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}
