#include "platform/PerUserDataFolder.h"

#include "platform/KeptFile.h"
#include "platform/MakeFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

QByteArray withoutTrailingSlashes(const QString& folder)
{
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

int PerUserDataFolder::Take(const QString& dataHome, const QStringList& levels,
                            const ClosedLevel& closed, int& failed, WritePlace& refused)
{
    m_path.clear();
    m_closes = false;
    failed = -1;
    refused = WritePlace();
    if (levels.isEmpty())
        return ENOENT;
    if (const int error = makeFolders(dataHome, 0700); error != 0)
        return error;
    bool closes = true;
    struct stat reached{};
    for (int index = 0; index < levels.size(); ++index) {
        WritePlace place;
        const int error = place.MakeOwnFolder(withoutTrailingSlashes(levels[index]).constData(), 0700,
                                              closes ? WritePlace::OpenFolder::Close
                                                     : WritePlace::OpenFolder::Refuse);
        if (error != 0) {
            failed = index;
            refused = std::move(place);
            return error;
        }
        if (::fstatat(place.Folder(), place.Name().c_str(), &reached, AT_SYMLINK_NOFOLLOW) != 0) {
            failed = index;
            return errno;
        }
        // A link at a level's name leads to a folder the user chose: it and what lies below it
        // are only checked.
        if (place.LinkAtName())
            closes = false;
        if (place.Closed() && closed)
            closed(index, place);
        // The per-user data folder is the program's own: what it reads there is the user's own
        // that nobody else may write.
        if (index == levels.size() - 1)
            KeptFile::Keep(place);
    }
    m_path = levels.last();
    if (!m_path.endsWith(u'/'))
        m_path += u'/';
    m_device = reached.st_dev;
    m_inode = reached.st_ino;
    m_closes = closes;
    return 0;
}

WritePlace::OpenFolder PerUserDataFolder::OpenFor(const QString& folder) const
{
    if (!m_closes || folder.isEmpty())
        return WritePlace::OpenFolder::Refuse;
    // The folder that holds the name, as the walk reaches it (the name itself not followed: a
    // link there is the user's choice, which the rule then only checks).
    WritePlace place;
    struct stat holder{};
    if (place.Reach(withoutTrailingSlashes(folder).constData(), false) != 0
        || ::fstat(place.Folder(), &holder) != 0)
        return WritePlace::OpenFolder::Refuse;
    return holder.st_dev == m_device && holder.st_ino == m_inode ? WritePlace::OpenFolder::Close
                                                                 : WritePlace::OpenFolder::Refuse;
}

} // namespace platform
