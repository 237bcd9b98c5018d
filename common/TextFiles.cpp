#include "common/TextFiles.h"

#include "common/CodePageConverter.h"
#include "platform/SaveFile.h"
#include "platform/WritePlace.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of the regular file at the place's name, never through a link and never waiting (a
// pipe or a device there is no text file); false when there is none or it cannot be read.
bool ReadPlacedFile(const platform::WritePlace& place, QByteArray& bytes)
{
    // Looked at before it is opened: opening a pipe or a device is itself an act on it.
    struct stat status {};
    if (place.Look(status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int fd = ::openat(place.Folder(), place.Name().c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[65536];
    while (read) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            read = got == 0;
            break;
        }
        bytes.append(buffer, got);
    }
    ::close(fd);
    return read;
}

} // namespace

bool ConvertTextFileToUnicode(const QString& path)
{
    // The file is taken as every name written for the user is (platform::SaveFile): what the rule
    // refuses is neither read nor written.
    platform::SaveFile target(path);
    if (target.Open() != 0)
        return false;
    QByteArray ansi;
    if (!ReadPlacedFile(target.Place(), ansi)) {
        target.Cancel();
        return false;
    }

    // Collapsing first and then writing each LF as CR LF turns every line end into one CR LF, the
    // way a text-mode writer would, without doubling the CR of a CR LF.
    const QString text = CollapseCrLf(CodePageConverter::fromBytes(ansi, 0));
    QByteArray bytes;
    bytes.reserve(2 + 2 * text.size() + 2 * text.count(u'\n'));
    bytes.append('\xFF').append('\xFE');
    const auto put = [&bytes](char16_t unit) {
        bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
    };
    for (const QChar c : text) {
        if (c == u'\n')
            put(u'\r');
        put(c.unicode());
    }

    if (target.Write(bytes) != bytes.size()) {
        target.Cancel();
        return false;
    }
    return target.Commit() == 0;
}

QString CollapseCrLf(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;    // the LF that follows takes the CR's place
        result += text[i];
    }
    return result;
}

int DetectTextFileEncoding(const QString& path)
{
    // Reached as what is read to be sent out is (platform::WritePlace::OpenToRead): another
    // user's link, pipe or device where other users may write is not opened, and nothing waits.
    // Only a regular file has a start to read a mark from.
    platform::WritePlace place;
    int fd = -1;
    struct stat status {};
    if (place.OpenToRead(QFile::encodeName(path).constData(), fd, status) != 0)
        return TEXT_FILE_CANNOT_OPEN;
    char head[3] = {};
    ssize_t got = -1;
    if (S_ISREG(status.st_mode)) {
        do
            got = ::read(fd, head, sizeof head);
        while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got < 0)
        return TEXT_FILE_CANNOT_OPEN;
    const QByteArray start(head, got);
    if (start.startsWith("\xFF\xFE"))
        return TEXT_FILE_UTF16LE;
    if (start.startsWith("\xFE\xFF"))
        return TEXT_FILE_UTF16BE;
    if (start.startsWith("\xEF\xBB\xBF"))
        return TEXT_FILE_UTF8;
    return TEXT_FILE_NO_BOM;
}
