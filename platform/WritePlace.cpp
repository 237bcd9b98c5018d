#include "platform/WritePlace.h"

#include "platform/FolderClosing.h"
#include "platform/KeptFile.h"
#include "platform/OwnGroup.h"
#include "platform/PosixAcl.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Links followed one after another before the chain counts as a loop, as the kernel counts.
constexpr int kMostLinks = 40;
// A name that keeps changing under the walk (a folder that becomes a link and back) is given up.
constexpr int kMostRetries = 100;

void pushFront(std::deque<std::string>& parts, const std::string& text)
{
    std::deque<std::string> found;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type slash = text.find('/', start);
        const std::string::size_type end = slash == std::string::npos ? text.size() : slash;
        if (end > start)
            found.push_back(text.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    parts.insert(parts.begin(), found.begin(), found.end());
}

std::string joined(const std::string& folder, const std::string& name)
{
    std::string path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (!folder.empty() && folder != "/")
        path.push_back('/');
    path.append(name);
    return path;
}

std::string parentOf(const std::string& folder)
{
    if (folder.empty() || folder == ".." || (folder.size() > 2 && folder.ends_with("/..")))
        return joined(folder, "..");
    const std::string::size_type slash = folder.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : folder.substr(0, slash);
}

int openFolder(int at, const char* name)
{
    for (;;) {
        const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// A folder's name may end in slashes ("/" itself stays).
std::string withoutTrailingSlashes(const char* path)
{
    std::string name = path != nullptr ? path : "";
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

// A folder of the kernel's process files (/proc/PID/fd ...), whose links the kernel resolves
// itself: one may lead to a pipe or a socket that has no name to walk to.
bool onProcessFiles(int folder)
{
    struct statfs system{};
    return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

int openAt(int folder, const char* name, int flags, mode_t mode)
{
    for (;;) {
        const int fd = ::openat(folder, name, flags, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// What was opened non-blocking is given back blocking, but for a pipe; or closed when the rule
// or a step failed. 0 and the descriptor in `fd`, or the errno.
int handOver(int descriptor, int failed, const struct stat& status, int& fd)
{
    if (failed == 0 && !S_ISFIFO(status.st_mode)
        && ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
        failed = errno;
    if (failed != 0) {
        ::close(descriptor);
        return failed;
    }
    fd = descriptor;
    return 0;
}

// The rule's question of a folder as reached (its descriptor), its access ACL too.
bool othersMayWriteFolder(const struct stat& status, int fd)
{
    return WritePlace::OthersMayWrite(status) || PosixAcl::AccessMayLetOthersWrite(status, fd, "");
}

void replace(int& fd, int with)
{
    if (fd >= 0)
        ::close(fd);
    fd = with;
}

} // namespace

WritePlace::~WritePlace()
{
    Close();
}

WritePlace::WritePlace(WritePlace&& other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)),
      m_name(std::move(other.m_name)),
      m_folderPath(std::move(other.m_folderPath)),
      m_othersMayWrite(other.m_othersMayWrite),
      m_folderOwn(other.m_folderOwn),
      m_kernelLink(other.m_kernelLink),
      m_refused(other.m_refused),
      m_refusedName(std::move(other.m_refusedName)),
      m_closed(other.m_closed),
      m_othersLinkAtName(std::move(other.m_othersLinkAtName)),
      m_linkAtName(other.m_linkAtName),
      m_folderKept(other.m_folderKept)
{
}

WritePlace& WritePlace::operator=(WritePlace&& other) noexcept
{
    if (this != &other) {
        Close();
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::move(other.m_name);
        m_folderPath = std::move(other.m_folderPath);
        m_othersMayWrite = other.m_othersMayWrite;
        m_folderOwn = other.m_folderOwn;
        m_kernelLink = other.m_kernelLink;
        m_refused = other.m_refused;
        m_refusedName = std::move(other.m_refusedName);
        m_closed = other.m_closed;
        m_othersLinkAtName = std::move(other.m_othersLinkAtName);
        m_linkAtName = other.m_linkAtName;
        m_folderKept = other.m_folderKept;
    }
    return *this;
}

void WritePlace::Close()
{
    replace(m_folder, -1);
}

bool WritePlace::OthersMayWrite(const struct stat& folder)
{
    const uid_t user = ::geteuid();
    if (folder.st_uid != user && folder.st_uid != 0)
        return true;
    if ((folder.st_mode & S_IWOTH) != 0)
        return true;
    return (folder.st_mode & S_IWGRP) != 0 && !OwnGroup::IsOnlyMember(folder.st_gid, folder.st_uid);
}

bool WritePlace::IsOwn(const struct stat& status)
{
    return status.st_uid == ::geteuid() && !OthersMayWrite(status);
}

std::string WritePlace::Path() const
{
    return joined(m_folderPath, m_name);
}

int WritePlace::Refuse(Refusal refusal, const std::string& name)
{
    m_refused = refusal;
    m_refusedName = name;
    return EACCES;
}

int WritePlace::Reach(const char* path, bool followLast)
{
    return Walk(path, followLast, false, 0);
}

int WritePlace::ReachIn(const WritePlace& folder, const char* relative, bool followLast)
{
    return WalkIn(folder, relative, followLast, false);
}

int WritePlace::ReachFolder(const char* path)
{
    if (path == nullptr || *path == '\0')
        return ENOENT;
    return Walk((std::string(path) + "/.").c_str(), true, false, 0, -1, std::string(), true);
}

int WritePlace::ReachFolderIn(const WritePlace& folder, const char* relative)
{
    if (relative == nullptr || *relative == '\0')
        return ENOENT;
    return WalkIn(folder, (std::string(relative) + "/.").c_str(), true, true);
}

int WritePlace::WalkIn(const WritePlace& folder, const char* relative, bool followLast, bool toFolder)
{
    if (folder.m_folder < 0 || folder.m_kernelLink)
        return EBADF;
    if (relative == nullptr || *relative == '/')
        return EINVAL;
    // The folder as its place reached it: its name is no link (Reach followed one), and a name
    // that became one since is not followed.
    const int start = folder.m_name.empty() ? openFolder(folder.m_folder, ".")
                                            : openFolder(folder.m_folder, folder.m_name.c_str());
    if (start < 0)
        return errno == ELOOP ? ENOTDIR : errno;
    const std::string startPath = folder.m_name.empty() ? folder.m_folderPath : folder.Path();
    return Walk(relative, followLast, false, 0, start, startPath, toFolder);
}

int WritePlace::Walk(const char* path, bool followLast, bool makeFolders, mode_t folderMode,
                     int start, const std::string& startPath, bool toFolder)
{
    Close();
    m_name.clear();
    m_folderPath.clear();
    m_kernelLink = false;
    m_refused = Refusal::None;
    m_refusedName.clear();
    m_closed = false;
    m_othersLinkAtName.clear();
    m_linkAtName = false;
    m_folderKept = false;
    if (path == nullptr || *path == '\0') {
        if (start >= 0)
            ::close(start);
        return ENOENT;
    }
    const std::string whole(path);
    // A name that ends in a folder is no file to write.
    if (!makeFolders && whole.back() == '/') {
        if (start >= 0)
            ::close(start);
        return EISDIR;
    }

    const bool absolute = whole.front() == '/';
    int folder = start;
    if (folder < 0) {
        folder = openFolder(AT_FDCWD, absolute ? "/" : ".");
        if (folder < 0)
            return errno;
    }
    std::string walked = start >= 0 ? startPath : absolute ? "/" : "";
    std::deque<std::string> parts;
    pushFront(parts, whole);
    int links = 0;
    int retries = 0;
    int failed = 0;
    const uid_t user = ::geteuid();

    while (failed == 0 && !parts.empty()) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." || part == "..") {
            if (last && !toFolder) {
                failed = EISDIR;
                break;
            }
            if (part == "..") {
                const int parent = openFolder(folder, "..");
                if (parent < 0) {
                    failed = errno;
                    break;
                }
                replace(folder, parent);
                walked = parentOf(walked);
            }
            continue;
        }
        struct stat status{};
        if (::fstatat(folder, part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last && !makeFolders) {
                m_name = std::move(part);
                break;
            }
            if (errno == ENOENT && makeFolders) {
                if (::mkdirat(folder, part.c_str(), folderMode) != 0 && errno != EEXIST) {
                    failed = errno;
                    break;
                }
                if (last) {
                    m_name = std::move(part);
                    break;
                }
                parts.push_front(std::move(part));
                continue;
            }
            failed = errno;
            break;
        }
        if (S_ISLNK(status.st_mode) && last && followLast && onProcessFiles(folder)) {
            // /dev/stdout, /dev/fd/N: the kernel follows the link to what the process holds open.
            // The folder is the process's own (mode 0500); what is opened is asked of the rule.
            m_name = std::move(part);
            m_kernelLink = true;
            break;
        }
        if (S_ISLNK(status.st_mode) && (!last || followLast)) {
            // Read through a handle of the link itself: the one whose owner is checked is the
            // one followed.
            const int link = ::openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (link < 0) {
                failed = errno;
                break;
            }
            struct stat linkStatus{};
            struct stat folderStatus{};
            std::string text(PATH_MAX, '\0');
            ssize_t got = -1;
            if (::fstat(link, &linkStatus) != 0 || ::fstat(folder, &folderStatus) != 0) {
                failed = errno;
            } else if (!S_ISLNK(linkStatus.st_mode)) {
                // It changed under the walk: looked at again.
                if (++retries > kMostRetries)
                    failed = ELOOP;
                else
                    parts.push_front(part);
            } else if ((linkStatus.st_uid != user && linkStatus.st_uid != 0)
                           ? othersMayWriteFolder(folderStatus, folder) || KeptFile::IsKept(folderStatus)
                           : linkStatus.st_nlink > 1 && othersMayWriteFolder(folderStatus, folder)) {
                // In a folder a program keeps, another user's link is another user's name there,
                // left while the folder was open to them.
                failed = Refuse(Refusal::Link, joined(walked, part));
            } else if (++links > kMostLinks) {
                failed = ELOOP;
            } else if ((got = ::readlinkat(link, "", text.data(), text.size())) < 0) {
                failed = errno;
            } else if (std::size_t(got) >= text.size()) {
                failed = ENAMETOOLONG;
            } else if (got == 0) {
                failed = ENOENT;
            } else {
                // Followed where others may not write: a folder the program keeps asks whose it was.
                if (last && linkStatus.st_uid != user && linkStatus.st_uid != 0)
                    m_othersLinkAtName = joined(walked, part);
                if (last)
                    m_linkAtName = true;
                text.resize(std::size_t(got));
                pushFront(parts, text);
                if (text.front() == '/') {
                    const int root = openFolder(AT_FDCWD, "/");
                    if (root < 0)
                        failed = errno;
                    else
                        replace(folder, root);
                    walked.assign(1, '/');
                }
                // A link to "/" or "." names a folder.
                if (failed == 0 && parts.empty() && !toFolder)
                    failed = EISDIR;
            }
            ::close(link);
            continue;
        }
        if (last) {
            m_name = std::move(part);
            break;
        }
        if (!S_ISDIR(status.st_mode)) {
            failed = ENOTDIR;
            break;
        }
        const int next = openFolder(folder, part.c_str());
        if (next < 0) {
            // It became a link (or something else) under the walk: looked at again.
            if ((errno == ENOTDIR || errno == ELOOP) && ++retries <= kMostRetries) {
                parts.push_front(std::move(part));
                continue;
            }
            failed = errno;
            break;
        }
        replace(folder, next);
        walked = joined(walked, part);
    }
    struct stat folderStatus{};
    if (failed == 0 && ::fstat(folder, &folderStatus) != 0)
        failed = errno;
    if (failed != 0) {
        ::close(folder);
        m_name.clear();
        return failed;
    }
    m_folder = folder;
    m_folderPath = std::move(walked);
    m_othersMayWrite = othersMayWriteFolder(folderStatus, folder);
    m_folderOwn = folderStatus.st_uid == user && !m_othersMayWrite;
    m_folderKept = KeptFile::IsKept(folderStatus);
    return 0;
}

int WritePlace::Look(struct stat& status) const
{
    if (m_folder < 0)
        return EBADF;
    return ::fstatat(m_folder, m_name.c_str(), &status, m_kernelLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0
               ? 0
               : errno;
}

int WritePlace::Allow(const struct stat& status)
{
    // In a folder a program keeps, a file is the user's own that no other user may write.
    if (m_folderKept && S_ISREG(status.st_mode)
        && !KeptFile::Allows(status, m_folder, m_name.c_str()))
        return Refuse(Refusal::Kept, Path());
    if (!m_othersMayWrite)
        return 0;
    const uid_t user = ::geteuid();
    // A second name makes anything another user's: it may have been given where others write.
    const bool own = status.st_uid == user && status.st_nlink <= 1;
    const bool roots = status.st_uid == 0 && status.st_nlink <= 1;
    if (S_ISLNK(status.st_mode))
        return own || roots ? 0 : Refuse(Refusal::Link, Path());
    if (S_ISDIR(status.st_mode))
        return 0;
    if (S_ISREG(status.st_mode))
        return own ? 0 : Refuse(Refusal::File, Path());
    const bool device = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
    return own || (device && roots) ? 0 : Refuse(Refusal::PipeOrDevice, Path());
}

int WritePlace::AllowRead(const struct stat& status)
{
    if (m_folderKept && S_ISREG(status.st_mode)
        && !KeptFile::Allows(status, m_folder, m_name.c_str()))
        return Refuse(Refusal::Kept, Path());
    if (!m_othersMayWrite)
        return 0;
    // Another user's regular file is read as it is: it holds what its owner put there. A second
    // name of the user's own may be another user's doing, leading to a private file.
    if (S_ISREG(status.st_mode))
        return status.st_uid != ::geteuid() || status.st_nlink <= 1 ? 0 : Refuse(Refusal::File, Path());
    return Allow(status);
}

int WritePlace::OpenNameToRead(int& fd, struct stat& status)
{
    fd = -1;
    if (m_folder < 0)
        return EBADF;
    struct stat looked{};
    if (const int failed = Look(looked); failed != 0)
        return failed;
    if (S_ISLNK(looked.st_mode))
        return ELOOP;
    if (S_ISSOCK(looked.st_mode))
        return ENXIO;
    // Looked at first, so that another user's pipe is not even opened.
    if (const int refused = AllowRead(looked); refused != 0)
        return refused;
    const int descriptor = openAt(m_folder, m_name.c_str(),
                                  O_RDONLY | O_NONBLOCK | O_CLOEXEC | (m_kernelLink ? 0 : O_NOFOLLOW), 0);
    if (descriptor < 0)
        return errno;
    // What was opened decides, and it must be what was looked at.
    int failed = ::fstat(descriptor, &status) == 0 ? AllowRead(status) : errno;
    if (failed == 0 && (status.st_dev != looked.st_dev || status.st_ino != looked.st_ino))
        failed = EAGAIN;
    return handOver(descriptor, failed, status, fd);
}

int WritePlace::OpenToRead(const char* path, int& fd, struct stat& status)
{
    fd = -1;
    for (int tries = 0;; ++tries) {
        if (const int failed = Reach(path, true); failed != 0)
            return failed;
        const int failed = OpenNameToRead(fd, status);
        // A link or another file that came to the name meanwhile is looked at again.
        if ((failed != ELOOP && failed != EAGAIN) || tries >= kMostLinks)
            return failed;
    }
}

int WritePlace::NameStillIs(const struct stat& expected, struct stat& now) const
{
    if (::fstatat(m_folder, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return now.st_dev == expected.st_dev && now.st_ino == expected.st_ino ? 0 : ESTALE;
}

int WritePlace::RemoveName(const struct stat& expected)
{
    if (m_folder < 0 || m_kernelLink)
        return EBADF;
    struct stat now{};
    if (const int failed = NameStillIs(expected, now); failed != 0)
        return failed;
    return ::unlinkat(m_folder, m_name.c_str(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0) == 0
               ? 0
               : errno;
}

int WritePlace::RenameName(const struct stat& expected, const WritePlace& to, bool noReplace)
{
    if (m_folder < 0 || to.m_folder < 0 || m_kernelLink || to.m_kernelLink)
        return EBADF;
    struct stat now{};
    if (const int failed = NameStillIs(expected, now); failed != 0)
        return failed;
    return ::renameat2(m_folder, m_name.c_str(), to.m_folder, to.m_name.c_str(),
                       noReplace ? RENAME_NOREPLACE : 0) == 0
               ? 0
               : errno;
}

int WritePlace::OpenName(int flags, mode_t mode, int& fd)
{
    fd = -1;
    if (m_folder < 0)
        return EBADF;
    struct stat status{};
    if (const int looked = Look(status); looked == 0) {
        if (S_ISLNK(status.st_mode))
            return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) ? EEXIST : ELOOP;
        if (S_ISDIR(status.st_mode))
            return EISDIR;
        // Looked at first, so that another user's pipe is not even opened.
        if (const int refused = Allow(status); refused != 0)
            return refused;
    } else if (looked != ENOENT) {
        return looked;
    }
    // What is made in a folder a program keeps gets no group or other write, whatever the umask
    // or a default access list would give it.
    if (m_folderKept)
        mode = FolderClosing::ClosedMode(mode);
    const int access = (flags & O_ACCMODE) == O_RDWR ? O_RDWR : O_WRONLY;
    const int opened = access | O_NONBLOCK | (m_kernelLink ? 0 : O_NOFOLLOW) | O_CLOEXEC
                       | (flags & ~(O_ACCMODE | O_TRUNC));
    const int descriptor = openAt(m_folder, m_name.c_str(), opened, mode);
    if (descriptor < 0)
        return errno;
    // What was opened decides, whatever the name held a moment before.
    int failed = ::fstat(descriptor, &status) == 0 ? Allow(status) : errno;
    if (failed == 0 && (flags & O_TRUNC) && S_ISREG(status.st_mode)
        && ::ftruncate(descriptor, 0) != 0)
        failed = errno;
    return handOver(descriptor, failed, status, fd);
}

int WritePlace::Open(const char* path, int flags, mode_t mode, int& fd)
{
    fd = -1;
    // A new file never goes through a link: a name that holds one is taken.
    const bool followLast = (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL);
    for (int tries = 0;; ++tries) {
        if (const int failed = Reach(path, followLast); failed != 0)
            return failed;
        const int failed = OpenName(flags, mode, fd);
        // A link that came to the name meanwhile is followed as the rule allows.
        if (failed != ELOOP || !followLast || tries >= kMostLinks)
            return failed;
    }
}

int WritePlace::CheckOwnFolder(const char* path, OpenFolder open)
{
    if (const int failed = Walk(withoutTrailingSlashes(path).c_str(), true, false, 0); failed != 0)
        return failed;
    return CheckFolderAtName(open);
}

int WritePlace::CheckFolderAtName(OpenFolder open)
{
    struct stat status{};
    if (const int failed = Look(status); failed != 0)
        return failed;
    if (!S_ISDIR(status.st_mode))
        return S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
    // A folder the program keeps for itself, in a folder that may have been open to others until
    // the program closed it: another user's link left at its name does not choose it.
    if (open == OpenFolder::Close && !m_othersLinkAtName.empty())
        return Refuse(Refusal::Link, m_othersLinkAtName);
    const bool othersMayWrite =
        !IsOwn(status) || PosixAcl::AccessMayLetOthersWrite(status, m_folder, m_name.c_str());
    // Closed only where the program reached it at its own name: the user's own link there leads to
    // a folder the user chose, checked and never changed.
    if (open != OpenFolder::Close || m_linkAtName)
        return othersMayWrite ? Refuse(Refusal::Folder, Path()) : 0;
    if (status.st_uid != ::geteuid())
        return Refuse(Refusal::Folder, Path());
    // The user's own: closed whole (the folder and the user's own files in it) through the folder
    // as reached, if it still is the folder looked at.
    const int folder = ::openat(m_folder, m_name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return othersMayWrite ? Refuse(Refusal::Folder, Path()) : 0;
    struct stat opened{};
    bool changed = false;
    int failed = ::fstat(folder, &opened) == 0 ? 0 : errno;
    if (failed == 0
        && (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino
            || FolderClosing::Close(folder, changed) != 0))
        failed = Refuse(Refusal::Folder, Path());
    ::close(folder);
    if (failed == 0)
        m_closed = changed;
    return failed;
}

int WritePlace::MakeOwnFolder(const char* path, mode_t mode, OpenFolder open)
{
    const std::string folder = withoutTrailingSlashes(path);
    for (int tries = 0;; ++tries) {
        // A folder that is there already is checked as this walk reached it, without walking
        // again. A folder the program keeps is not made where another user's link at its name
        // leads.
        const int reached = Walk(folder.c_str(), true, false, 0);
        if (open == OpenFolder::Close && !m_othersLinkAtName.empty()) {
            Close();
            return Refuse(Refusal::Link, m_othersLinkAtName);
        }
        struct stat status{};
        if (reached == 0 && Look(status) == 0 && S_ISDIR(status.st_mode))
            return CheckFolderAtName(open);
        if (const int failed = Walk(folder.c_str(), true, true, mode); failed != 0)
            return failed;
        if (const int failed = Look(status); failed != 0)
            return failed;
        // A link made at the last name meanwhile is followed on the next walk.
        if (S_ISLNK(status.st_mode) && tries < kMostLinks)
            continue;
        // Checked as the making walk reached it.
        return CheckFolderAtName(open);
    }
}

} // namespace platform
