#pragma once
// Conversion between Unicode text and the bytes of a Windows code page.
//
// Code page 0 (the ANSI code page) and 1252 are Windows-1252, converted through our own table so
// that the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) round-trip as
// the C1 controls of the same value, exactly as the Windows programs convert them. Every other code
// page goes through iconv: 65001 UTF-8, 1200/1201 UTF-16, 20127 US-ASCII, 2859x ISO-8859-x,
// 20866/21866 KOI8-R/U, 20932 EUC-JP, 51949 EUC-KR, 54936 GB18030, 10000 Mac Roman, and any
// other number n as iconv's "CPn" (932, 936, 949, 950, 1250-1258, 437, 850, ...).
//
// A character the code page cannot hold becomes '?' in that code page, and a byte sequence that is
// not valid in it becomes U+FFFD, as the system conversion does without flags; nothing is dropped
// silently. A code page that iconv does not know gives an empty result.

#include <QByteArray>
#include <QString>

class CodePageConverter
{
public:
    // The text in the code page's bytes; empty for an empty text or an unknown code page.
    static QByteArray toBytes(const QString& text, unsigned codePage);
    // The bytes of the code page as text; empty for no bytes or an unknown code page.
    static QString fromBytes(const QByteArray& bytes, unsigned codePage);

    // True when the byte opens a two-byte character of the double-byte code page, as the system's
    // lead-byte test answers it: 932 (Shift JIS) 0x81-0x9F and 0xE0-0xFC; 936 (GBK), 949 (Unified
    // Hangul) and 950 (Big5) 0x81-0xFE. Every other code page has no lead bytes.
    static bool isLeadByte(unsigned codePage, unsigned char byte);
};
