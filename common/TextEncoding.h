#pragma once
// Text to bytes and back: code page conversion, base64, percent escapes, and a quick look at which
// character range a text needs.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text in the bytes of the Windows code page (0 = the ANSI code page, Windows-1252). A
// character the code page lacks becomes '?'. An empty text or an unknown code page gives an empty
// byte array (whose data() is still a terminated, empty string).
QByteArray WideToMultiByte(const QString& text, unsigned codePage);

// Base64 with the standard alphabet and '=' padding. With lineBreaks, CR LF follows every 76
// output characters, the last line included when it holds exactly 76.
QString Base64Encode(QByteArrayView bytes, bool lineBreaks);
// Base64 of the text's bytes in the ANSI code page (the HTTP proxy's Basic authorisation).
QString Base64EncodeString(const QString& text, bool lineBreaks);

// "%XX" with two hexadecimal digits (either case) becomes the character U+00XX; a '%' without two
// such digits, and everything else, is copied.
QString PercentDecode(const QString& text);

// 1 when every character is below 128, 2 when some are 128-255 and none above, 4 as soon as one is
// 256 or above (a surrogate counts as above). An empty text is 1.
int GetCharsetClass(QStringView text);
