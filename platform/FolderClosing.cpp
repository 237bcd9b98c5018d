#include "platform/FolderClosing.h"

#include "platform/OwnGroup.h"
#include "platform/PosixAcl.h"
#include "platform/WritePlace.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Others may write it: its mode and group, or its access list.
bool othersMayWrite(const struct stat& status, int fd, const char* name)
{
    return WritePlace::OthersMayWrite(status) || PosixAcl::AccessMayLetOthersWrite(status, fd, name);
}

// The folder hands a group with other members on to what is made in it.
bool handsOnAnOpenGroup(const struct stat& status)
{
    return (status.st_mode & S_ISGID) != 0 && !OwnGroup::IsOnlyMember(status.st_gid, status.st_uid);
}

// Gives the entry (a descriptor of it, O_PATH) the mode, through the kernel's name of the
// descriptor: a link at the entry's name is never followed.
int changeMode(int entry, mode_t mode)
{
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", entry);
    return ::chmod(name, mode) == 0 ? 0 : errno;
}

// Takes group and other write off the user's own files in the folder (with one name: a second
// name may be another user's doing, leading to a file elsewhere). The folders in it are the
// program's to close when it keeps them, each said by its name. True when one was changed.
bool closeEntries(int folder)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return false;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return false;
    }
    const uid_t user = ::geteuid();
    bool changed = false;
    while (const struct dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat status{};
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || status.st_uid != user
            || !S_ISREG(status.st_mode) || status.st_nlink != 1
            || !othersMayWrite(status, folder, name))
            continue;
        const int fd = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{};
        if (::fstat(fd, &opened) == 0 && opened.st_dev == status.st_dev && opened.st_ino == status.st_ino
            && changeMode(fd, FolderClosing::ClosedMode(opened.st_mode)) == 0)
            changed = true;
        ::close(fd);
    }
    ::closedir(entries);
    return changed;
}

} // namespace

bool FolderClosing::IsOpen(const struct stat& status, int folder)
{
    return othersMayWrite(status, folder, "") || handsOnAnOpenGroup(status)
           || PosixAcl::DefaultLetsOthersWrite(folder, status);
}

int FolderClosing::Close(int folder, bool& changed)
{
    changed = false;
    struct stat status{};
    if (::fstat(folder, &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (status.st_uid != ::geteuid())
        return EACCES;
    if (IsOpen(status, folder)) {
        // The set-group-id bit goes with group and other write: what is made here afterwards
        // takes the user's own group.
        if (::fchmod(folder, ClosedMode(status.st_mode) & ~mode_t(S_ISGID)) != 0)
            return errno;
        if (PosixAcl::DefaultLetsOthersWrite(folder, status))
            if (const int failed = PosixAcl::ClearDefaultForOthers(folder, status); failed != 0)
                return failed;
        changed = true;
    }
    if (closeEntries(folder))
        changed = true;
    // Looked at again: a file system may take a change of mode and keep the mode it had.
    struct stat now{};
    if (::fstat(folder, &now) != 0)
        return errno;
    return IsOpen(now, folder) ? EACCES : 0;
}

} // namespace platform
