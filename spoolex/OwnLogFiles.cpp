/*
 * Lists and removes log files through a folder held open by descriptor, so that a path renamed in
 * between cannot lead elsewhere. Reach must succeed before List finds anything, and Remove takes a
 * File from List, whose stored status identifies the file.
 */
#include "spoolex/OwnLogFiles.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

bool OwnLogFiles::Reach(const QString& logFileName)
{
    // The old folder is dropped first, so a failed call leaves none reached.
    m_folder.Close();
    if (!logFileName.startsWith(u'/'))
        return false;
    // The folder that holds the log's name, not where a link at that name leads.
    const QString folder = QFileInfo(logFileName).absolutePath();
    return m_folder.Reach(QFile::encodeName(folder).constData()) == 0;
}

std::vector<OwnLogFiles::File>
OwnLogFiles::List(const std::function<bool(const QString& name)>& wanted) const
{
    std::vector<File> files;
    if (!m_folder.IsReached())
        return files;
    const int listed = ::openat(m_folder.Folder(), m_folder.Name().c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // On success the stream owns the descriptor: closedir closes it, and it stays usable for
    // fstatat until then. On failure it must be closed here.
    DIR* const folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        return files;
    }
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!wanted(name))
            continue;
        File file{name, {}};
        // AT_SYMLINK_NOFOLLOW looks at a link itself, which then fails the regular-file test.
        if (::fstatat(listed, entry->d_name, &file.status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(file.status.st_mode) && file.status.st_uid == user)
            files.push_back(file);
    }
    ::closedir(folder);
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.name < b.name; });
    return files;
}

int OwnLogFiles::Remove(const File& file) const
{
    platform::WritePlace place;
    if (const int failed = place.ReachIn(m_folder, QFile::encodeName(file.name).constData(), false);
        failed != 0)
        return failed;
    return place.RemoveName(file.status);
}
