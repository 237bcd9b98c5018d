#include "platform/MakeFolder.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

int makeFolder(const QByteArray& path, mode_t mode, bool takeExisting, WritePlace& place)
{
    QByteArray name = path;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    // A link at the name is not followed for the new folder: mkdirat then finds the name taken.
    if (const int failed = place.Reach(name.constData(), false); failed != 0)
        return failed;
    if (::mkdirat(place.Folder(), place.Name().c_str(), mode) == 0)
        return 0;
    if (errno != EEXIST || !takeExisting)
        return errno;
    // Something is there: a folder, or a link the rule follows to one.
    if (const int failed = place.Reach(name.constData(), true); failed != 0)
        return failed;
    struct stat status{};
    if (const int failed = place.Look(status); failed != 0)
        return failed;
    return S_ISDIR(status.st_mode) ? 0 : EEXIST;
}

int makeFolders(const QString& folder, mode_t mode)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    WritePlace place;
    const int failed = place.MakeOwnFolder(QFile::encodeName(path).constData(), mode);
    return failed == EACCES && place.Refused() == WritePlace::Refusal::Folder ? 0 : failed;
}

} // namespace platform
