#pragma once
// System errors and the causes of file and archive exceptions in words.

#include <QString>
#include <cstdint>

// The system's text for an error code, in the user's language, ending in "\r\n" as the stored and
// displayed system texts do. Codes are errno values, except that the Windows Sockets numbers
// (10000-11031) get the socket layer's text. When the system has no text for the code the result
// is "FormatMessage for message id. <code> failed. GetLastError = 22." (22, EINVAL, is the C
// library's answer to an unknown number).
QString GetSystemErrorText(std::uint32_t code);

// The texts of the file exception causes 0-14 (strings 20723-20737) and of the archive exception
// causes 0-7 (strings 20715-20722); any other cause gives the "Unspecified error" text of its
// kind. They come from the string table, so a language file may replace them.
QString FileExceptionText(int cause);
QString ArchiveExceptionText(int cause);
