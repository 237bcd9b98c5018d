#include "platform/KeptFile.h"

#include "platform/PosixAcl.h"
#include "platform/WritePlace.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

struct Folders
{
    std::mutex lock;
    std::vector<std::pair<dev_t, ino_t>> kept;
    std::set<std::string> refused;
};

Folders& folders()
{
    static Folders all;
    return all;
}

bool anyKept()
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> guard(all.lock);
    return !all.kept.empty();
}

// The folder that `checked` checked, as it is now: 0 and its status, or the errno.
int checkedFolder(const WritePlace& checked, struct stat& status)
{
    if (!checked.IsReached())
        return EBADF;
    const int fd = checked.Name().empty()
                       ? ::fcntl(checked.Folder(), F_DUPFD_CLOEXEC, 0)
                       : ::openat(checked.Folder(), checked.Name().c_str(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int failed = ::fstat(fd, &status) == 0 ? 0 : errno;
    ::close(fd);
    return failed;
}

// Where the path's last name lies: in a kept folder (1), reached into `place` by the rule with a
// link at the name followed as the rule allows there (the user's own or root's, never another
// user's); elsewhere (0); or the errno of a walk that failed, negative.
int reachKept(const char* path, WritePlace& place)
{
    if (path == nullptr || *path == '\0' || !anyKept())
        return 0;
    // A first look, through whatever the path holds, at the folder of its last name.
    std::string folder(path);
    const std::string::size_type slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    struct stat status{};
    if (::stat(folder.c_str(), &status) != 0 || !KeptFile::IsKept(status))
        return 0;
    if (const int failed = place.Reach(path, false); failed != 0)
        return -failed;
    // The folder the rule reached decides.
    if (::fstat(place.Folder(), &status) != 0 || !KeptFile::IsKept(status))
        return 0;
    if (place.Look(status) == 0 && S_ISLNK(status.st_mode))
        if (const int failed = place.Reach(path, true); failed != 0)
            return -failed;
    return 1;
}

} // namespace

void KeptFile::Keep(const WritePlace& checked)
{
    struct stat status{};
    if (checkedFolder(checked, status) != 0)
        return;
    Folders& all = folders();
    const std::lock_guard<std::mutex> guard(all.lock);
    const auto key = std::make_pair(status.st_dev, status.st_ino);
    if (std::find(all.kept.begin(), all.kept.end(), key) == all.kept.end())
        all.kept.push_back(key);
}

int KeptFile::KeepFolder(const char* path)
{
    WritePlace place;
    if (const int failed = place.CheckOwnFolder(path); failed != 0)
        return failed;
    Keep(place);
    return 0;
}

void KeptFile::Forget()
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.kept.clear();
    all.refused.clear();
}

bool KeptFile::IsKept(const struct stat& folder)
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> guard(all.lock);
    return std::find(all.kept.begin(), all.kept.end(), std::make_pair(folder.st_dev, folder.st_ino))
           != all.kept.end();
}

bool KeptFile::Allows(const struct stat& status, int folder, const char* name)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1
           && !WritePlace::OthersMayWrite(status)
           && !PosixAcl::AccessMayLetOthersWrite(status, folder, name);
}

int KeptFile::Look(const char* path)
{
    WritePlace place;
    const int where = reachKept(path, place);
    if (where < 0)
        return -where;
    struct stat status{};
    if (where == 0)
        return ::stat(path, &status) == 0 ? 0 : errno;
    if (const int failed = place.Look(status); failed != 0)
        return failed;
    return Allows(status, place.Folder(), place.Name().c_str()) ? 0 : EACCES;
}

int KeptFile::Open(const char* path, int& fd)
{
    fd = -1;
    WritePlace place;
    const int where = reachKept(path, place);
    if (where < 0)
        return -where;
    if (where == 0) {
        for (;;) {
            fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd >= 0 || errno != EINTR)
                return fd >= 0 ? 0 : errno;
        }
    }
    struct stat looked{};
    if (const int failed = place.Look(looked); failed != 0)
        return failed;
    // Looked at first, so that another user's pipe is not even opened.
    if (!Allows(looked, place.Folder(), place.Name().c_str()))
        return EACCES;
    int opened = -1;
    do {
        opened = ::openat(place.Folder(), place.Name().c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return errno == ELOOP ? EACCES : errno;
    // What was opened decides, and it must be what was looked at.
    struct stat status{};
    int failed = ::fstat(opened, &status) == 0 ? 0 : errno;
    if (failed == 0 && (status.st_dev != looked.st_dev || status.st_ino != looked.st_ino
                        || !Allows(status, place.Folder(), place.Name().c_str())))
        failed = EACCES;
    if (failed == 0 && ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
        failed = errno;
    if (failed != 0) {
        ::close(opened);
        return failed;
    }
    fd = opened;
    return 0;
}

std::vector<std::string> KeptFile::RefusedNames(const char* folder)
{
    std::vector<std::string> refused;
    WritePlace place;
    if (place.CheckOwnFolder(folder) != 0)
        return refused;
    const int listed = ::openat(place.Folder(), place.Name().c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (listed < 0)
        return refused;
    struct stat status{};
    DIR* entries = ::fstat(listed, &status) == 0 && IsKept(status) ? ::fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        ::close(listed);
        return refused;
    }
    const int at = ::dirfd(entries);
    const std::string path = place.Path() + '/';
    while (const struct dirent* entry = ::readdir(entries)) {
        // Folders, and what the user's links lead to that is one, are no files read there.
        if (::fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(status.st_mode)
            || (S_ISLNK(status.st_mode) && status.st_uid == ::geteuid()
                && ::fstatat(at, entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode)))
            continue;
        // What cannot be looked at (a link that goes round) is no other user's.
        if (Look((path + entry->d_name).c_str()) == EACCES)
            refused.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    return refused;
}

bool KeptFile::FirstRefusal(const std::string& path)
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> guard(all.lock);
    return all.refused.insert(path).second;
}

} // namespace platform
