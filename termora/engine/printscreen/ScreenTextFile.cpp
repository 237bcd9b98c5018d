/*
 * Turns text into bytes of a chosen encoding and writes them through an OutputTarget. Write wraps
 * Encode in a callback for WriteBytes, which opens the file first and only then asks for the
 * bytes, because the byte-order mark depends on whether the file is empty. Failures come back in a
 * Result, which keeps a pipe, a failed open and a failed write apart.
 */
#include "termora/engine/printscreen/ScreenTextFile.h"

#include "common/CodePageConverter.h"
#include "common/ErrorText.h"
#include "common/WriteFailureText.h"
#include "common/printing/OutputTarget.h"

#include <fcntl.h>

int ScreenTextFile::ChooseEncoding(bool hostDoubleByte, int ansiCodePage, bool ansiDoubleByte,
                                   const QString& text)
{
    // The order decides: a double-byte host gives UTF-16 even when the ANSI code page is 65001.
    if (hostDoubleByte)
        return TEXT_FILE_UTF16LE;
    if (ansiCodePage == 65001)
        return TEXT_FILE_UTF8;
    if (ansiDoubleByte)
        return TEXT_FILE_UTF16LE;
    // For example, é (233) keeps the ANSI code page, while € (8364) makes the whole file UTF-16.
    for (const QChar c : text) {
        if (c.unicode() >= 256)
            return TEXT_FILE_UTF16LE;
    }
    return TEXT_FILE_NO_BOM;
}

QByteArray ScreenTextFile::Encode(const QString& text, int encoding, int ansiCodePage, bool atStart)
{
    QByteArray bytes;
    if (encoding == TEXT_FILE_UTF16LE) {
        bytes.reserve(2 * text.size() + 2);
        if (atStart)
            bytes.append("\xFF\xFE", 2);
        // Low byte first: "A" becomes 41 00, or FF FE 41 00 at the start of a file.
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    } else if (encoding == TEXT_FILE_UTF8) {
        if (atStart)
            bytes.append("\xEF\xBB\xBF", 3);
        bytes.append(text.toUtf8());
    } else {
        bytes = CodePageConverter::toBytes(text, unsigned(ansiCodePage));
    }
    return bytes;
}

ScreenTextFile::Result ScreenTextFile::Write(const QString& path, bool append, int encoding,
                                             const QString& text, int ansiCodePage,
                                             platform::ReachedFolder* folder)
{
    return WriteBytes(
        path, append, [&](bool atStart) { return Encode(text, encoding, ansiCodePage, atStart); }, folder);
}

ScreenTextFile::Result ScreenTextFile::Open(OutputTarget& target, const QString& path, int flags)
{
    Result result;
    // A pipe is not opened here (its reader would see an end); anything else is opened without
    // blocking and without waiting.
    const int failed = target.OpenUnlessPipe(path, flags, result.pipe);
    // Tested before the error: a pipe returns with ok and openFailed both false and no error text.
    if (result.pipe)
        return result;
    if (failed != 0) {
        result.openFailed = true;
        // What the rule refused, named once; else the system's cause.
        const QString refused = WriteRefusalText(target.Place());
        result.error = refused.isEmpty() ? ErrorText(failed) : refused;
        return result;
    }
    result.ok = true;
    return result;
}

ScreenTextFile::Result ScreenTextFile::WriteBytes(const QString& path, bool append,
                                                  const std::function<QByteArray(bool)>& bytes,
                                                  platform::ReachedFolder* folder)
{
    OutputTarget target;
    target.ReachThrough(folder);
    Result result = Open(target, path, O_CREAT | (append ? O_APPEND : O_TRUNC));
    if (!result.ok)
        return result;
    int written = target.Write(bytes(target.Status().st_size == 0));
    // Close runs even after a failed write, but its error counts only if the write succeeded, so
    // the first cause is reported.
    if (const int closed = target.Close(); written == 0)
        written = closed;
    if (written != 0) {
        result.ok = false;
        result.error = ErrorText(written);
    }
    return result;
}

QString ScreenTextFile::ErrorText(int error)
{
    return GetSystemErrorText(std::uint32_t(error)).trimmed();
}

QString ScreenTextFile::FailureText(const QString& path, int error)
{
    return WriteFailureText(path, error);
}
