#pragma once
// Text files and their encodings.

#include <QString>
#include <QStringView>

// What DetectTextFileEncoding finds at the start of a file.
enum TextFileEncoding : int {
    TEXT_FILE_CANNOT_OPEN = 0,
    TEXT_FILE_NO_BOM = 2,
    TEXT_FILE_UTF8 = 3,
    TEXT_FILE_UTF16LE = 4,
    TEXT_FILE_UTF16BE = 5,
};

// Rewrites an ANSI (Windows-1252) text file as UTF-16 little-endian text with a byte-order mark.
// Every line end becomes CR LF: a CR LF stays one CR LF, a lone LF gets its CR. The file is taken
// by platform::WritePlace's rule (another user's link, file or pipe where other users may write is
// neither read nor written) and written as platform::SaveFile writes: in a folder of the user's
// own the new content replaces the old one in one step, so a failure leaves the file as it was.
// A name that holds no regular file fails. True when done.
bool ConvertTextFileToUnicode(const QString& path);

// A copy of the text in which each CR LF is one LF; every other character is copied.
QString CollapseCrLf(QStringView text);

// The byte-order mark of the file: FF FE little-endian UTF-16, FE FF big-endian UTF-16,
// EF BB BF UTF-8; TEXT_FILE_NO_BOM for anything else (a file too short for a mark included);
// TEXT_FILE_CANNOT_OPEN when the file cannot be opened, or is no regular file (a pipe or a device
// is never waited for), or platform::WritePlace's rule for what is read refuses it (another
// user's link, pipe or device where other users may write).
int DetectTextFileEncoding(const QString& path);
