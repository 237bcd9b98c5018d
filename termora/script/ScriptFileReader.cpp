/*
 * Turns a script file, or bytes already read, into lines of text. ReadLines opens the path,
 * refuses folders and passes the whole content to DecodeLines, which settles on one encoding for
 * all the bytes before it splits them.
 */
#include "termora/script/ScriptFileReader.h"

#include "common/CodePageConverter.h"
#include "platform/KeptFile.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QStringList ScriptFileReader::DecodeLines(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        text = decoder.decode(bytes.mid(2));
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(bytes);
        // One invalid sequence sends the whole text to Windows-1252, not just the bad bytes: E9
        // followed by a space is not UTF-8.
        if (decoder.hasError())
            text = CodePageConverter::fromBytes(bytes, 1252);
    }
    QStringList lines = text.split(u'\n');
    // "a\nb\n" splits into "a", "b" and ""; the empty tail is no line. Empty input likewise gives
    // an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

bool ScriptFileReader::ReadLines(const QString& path, QStringList& lines, int& error)
{
    // A script of a folder Termora keeps (its data folder) is the user's own file that nobody else
    // may write; any other is read as it is (a pipe too, /Script <(...)).
    int fd = -1;
    if (const int failed = platform::KeptFile::Open(QFile::encodeName(path).constData(), fd);
        failed != 0) {
        error = failed;
        return false;
    }
    struct stat status{};
    QFile file;
    // Open comes last because its success hands the descriptor to file, which closes it; until
    // then it must be closed here.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EIO;
        ::close(fd);
        return false;
    }
    lines = DecodeLines(file.readAll());
    return true;
}
