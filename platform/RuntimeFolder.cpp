/*
 * Picks the user's folder from the environment, makes it when missing and accepts it only after
 * looking at what really stands there. Path and Problem go through the same conditions: one
 * answers with the folder or nothing, the other with the first condition that failed. Nothing is
 * cached, so each call checks afresh.
 */
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Makes the folder when it is missing; the errno of a failure, else 0.
int MakeFolder(const std::string& folder)
{
    // EEXIST counts as success even when a file or link has the name, so callers must still check
    // what is there.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

std::string RuntimeFolder::Name()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/Orvane-Termora";
    const char* temporary = std::getenv("TMPDIR");
    const std::string parent = temporary && temporary[0] == '/' ? temporary : "/tmp";
    // The parent may be shared by several users, so the user id keeps their folders apart: uid
    // 1000 without TMPDIR gets /tmp/Orvane-Termora-1000.
    return parent + "/Orvane-Termora-" + std::to_string(::getuid());
}

bool RuntimeFolder::IsPrivate(const std::string& folder)
{
    struct stat info {};
    // lstat does not follow a link at the name, so a link fails S_ISDIR even when it leads to a
    // good folder.
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    // 077 covers the group and other bits: mode 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder::Path()
{
    const std::string folder = Name();
    if (MakeFolder(folder) != 0)
        return {};
    return IsPrivate(folder) ? folder : std::string();
}

std::string RuntimeFolder::Problem()
{
    const std::string folder = Name();
    const std::string named = "the folder '" + folder + "'";
    if (const int cause = MakeFolder(folder))
        return named + " cannot be made: " + std::strerror(cause);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return named + " cannot be read: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return named + " is not a folder (a link or a file stands in its place)";
    if (info.st_uid != ::getuid())
        return named + " belongs to another user (user id " + std::to_string(info.st_uid) + ")";
    if (info.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(info.st_mode & 07777));
        return named + " may be opened by other users (mode " + mode + ")";
    }
    return {};
}

} // namespace platform
