#pragma once
// The reversible scrambling of secrets stored in session profiles (the proxy password, the client
// certificate's password). It hides a secret from a casual look at the file; it is no encryption.
//
// The text is taken in the ANSI code page (Windows-1252). Its bytes go in groups of 4, the last
// group closed by a zero byte when the length is not a multiple of 4 and filled up with 0xA5. Each
// group, read as a little-endian 32-bit number, is written as 7 base-62 digits, most significant
// first, from the alphabet 0-9 A-Z a-z. So n bytes give 7 * ceil(n / 4) characters, and
// "abc" (61 62 63 00 = 0x00636261 = 6513249) gives "000RKOP".

#include <QString>

QString ScrambleStoredString(const QString& text);

// The reverse: every complete group of 7 characters gives 4 bytes, kept up to the first zero byte;
// a group that holds a character outside the alphabet or a number above 32 bits gives an empty
// text, as does an empty one.
QString UnscrambleStoredString(const QString& scrambled);
