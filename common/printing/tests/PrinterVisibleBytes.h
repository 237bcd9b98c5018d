#pragma once
// Printer output with its control characters spelt out (\r, \n, \f, \b, \t, \xNN), so that a
// failure shows where two outputs differ.

#include <QByteArray>

#include <string>

inline std::string printerVisibleBytes(const QByteArray& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\f': text += "\\f"; break;
        case '\b': text += "\\b"; break;
        case '\t': text += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                static const char digits[] = "0123456789ABCDEF";
                text += "\\x";
                text += digits[byte >> 4];
                text += digits[byte & 0x0F];
            } else {
                text += c;
            }
        }
    }
    return text;
}
