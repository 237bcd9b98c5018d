#pragma once
// ScreenTextFile: the text files a session writes (its log file, its print file, its clipboard
// file) with explicit encodings and line ends: the text is written as it is (CR LF stays CR LF),
// in the session's ANSI code page, in UTF-8 or in UTF-16 little-endian; a UTF-8 or UTF-16 file
// begins with its byte-order mark when it is begun.

#include "common/TextFiles.h"

#include <QString>

class ScreenTextFile
{
public:
    // The encoding of a file not yet begun: UTF-16 for a double-byte host code page, UTF-8 for the
    // ANSI code page 65001, UTF-16 for a double-byte ANSI code page or a text with a character at
    // 256 or above, else the ANSI code page (TEXT_FILE_NO_BOM).
    static int ChooseEncoding(bool hostDoubleByte, int ansiCodePage, bool ansiDoubleByte,
                              const QString& text);
    // Writes the text, appending or replacing; an empty `error` on success, else the system's
    // error text and whether opening (rather than writing) failed. Never waits: a name that holds
    // a pipe is not written (`pipe`), for the caller writes it off the GUI thread
    // (ScreenPipeWriter).
    struct Result
    {
        bool ok = false;
        bool openFailed = false;
        bool pipe = false;
        QString error;
    };
    static Result Write(const QString& path, bool append, int encoding, const QString& text,
                        int ansiCodePage);
    // The system's text of an errno, as the failures above give it.
    static QString ErrorText(int error);
    // The text's bytes in the encoding (with the byte-order mark when `atStart`).
    static QByteArray Encode(const QString& text, int encoding, int ansiCodePage, bool atStart);
};
