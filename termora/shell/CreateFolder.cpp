#include "termora/shell/CreateFolder.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The error number callers compare with: a file, not a folder, stands where the folder should be.
constexpr int kNotAFolder = 161;

} // namespace

int CreateFolder(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return ENOENT;
    const QByteArray native = QFile::encodeName(path);

    struct stat info {};
    if (::stat(native.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : kNotAFolder;
    if (::mkdir(native.constData(), 0777) == 0)
        return 0;
    const int error = errno;
    // Another process may have made it in the meantime.
    if (error == EEXIST && ::stat(native.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : kNotAFolder;
    return error;
}
