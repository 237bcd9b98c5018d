#pragma once
// ScreenTextFile: the text files a session writes (its log file, its print file, its clipboard
// file) with explicit encodings and line ends: the text is written as it is (CR LF stays CR LF),
// in the session's ANSI code page, in UTF-8 or in UTF-16 little-endian; a UTF-8 or UTF-16 file
// begins with its byte-order mark when it is begun.

#include "common/TextFiles.h"
#include "platform/ReachedFolder.h"

#include <QByteArray>
#include <QString>

#include <functional>

class OutputTarget;

class ScreenTextFile
{
public:
    // The encoding of a file not yet begun: UTF-16 for a double-byte host code page, UTF-8 for the
    // ANSI code page 65001, UTF-16 for a double-byte ANSI code page or a text with a character at
    // 256 or above, else the ANSI code page (TEXT_FILE_NO_BOM).
    static int ChooseEncoding(bool hostDoubleByte, int ansiCodePage, bool ansiDoubleByte,
                              const QString& text);
    // Writes the text, appending or replacing; an empty `error` on success, else the cause (the
    // refusal of platform::WritePlace's rule naming what was refused, or the system's error text)
    // and whether opening (rather than writing) failed. Never waits: a name that holds a pipe is
    // not written (`pipe`), for the caller writes it off the GUI thread (ScreenPipeWriter);
    // another user's pipe is refused as any other name the rule refuses. With `folder`, the name is
    // reached from the folder a writer keeps (OutputTarget::ReachThrough) instead of by a walk.
    struct Result
    {
        bool ok = false;
        bool openFailed = false;
        bool pipe = false;
        QString error;
    };
    static Result Write(const QString& path, bool append, int encoding, const QString& text,
                        int ansiCodePage, platform::ReachedFolder* folder = nullptr);
    // Opens the file into `target` for writing with the open flags (O_CREAT, O_APPEND, O_TRUNC),
    // unless it is a pipe (`pipe` set, nothing opened): `ok`, or the failure to open it and its
    // cause as Write says it.
    static Result Open(OutputTarget& target, const QString& path, int flags);
    // The same for bytes made once the file is open, knowing whether it is at its start (empty).
    static Result WriteBytes(const QString& path, bool append,
                             const std::function<QByteArray(bool atStart)>& bytes,
                             platform::ReachedFolder* folder = nullptr);
    // The system's text of an errno, as the failures above give it.
    static QString ErrorText(int error);
    // The cause of a failure to write `path`: the rule's refusal at the name, else ErrorText.
    static QString FailureText(const QString& path, int error);
    // The text's bytes in the encoding (with the byte-order mark when `atStart`).
    static QByteArray Encode(const QString& text, int encoding, int ansiCodePage, bool atStart);
};
