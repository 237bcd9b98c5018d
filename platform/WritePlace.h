#pragma once
// WritePlace: the one answer, for every program and writer of the suite, to "may I write this
// name for this user?". Plain POSIX without Qt, so that Panelbridge's library keeps the same rule.
//
// A name that a user, a setting, a script or a peer gave is walked one folder at a time from the
// root (or from the current folder for a relative name), each folder opened without following a
// link (openat, O_NOFOLLOW), so the folder checked is the folder used. Where other users may write
// a folder (it is group or world writable, or another user's but root's; root may write anywhere
// but needs no guard against itself):
//   - a symbolic link there, on the way or at the end, is followed only when it is this user's
//     own or root's (a link in a folder others may not write is followed whoever owns it);
//   - a pipe or a device there is opened only when it is this user's own (a device also root's);
//   - a regular file there is written only when it is this user's own and no other name leads to
//     it (a hard link planted there could lead to any of the user's files).
// Anything refused fails with EACCES, and Refused() says what was refused and where, once.
// A link of the kernel's process files at the end (/proc/PID/fd/N, where /dev/stdout and /dev/fd/N
// lead) is opened through the kernel, as it may lead to a pipe or socket without a name; those
// folders are the process's own, and what is opened is asked of the rule.
// Opening never blocks: a pipe without a reader fails with ENXIO, for the caller to wait or give
// up; everything but a pipe is given back blocking. An open never truncates what it then refuses.
//
// The place stays open (a folder descriptor and the last name in it) so that a writer makes,
// links, renames and removes files of that folder through it (the *at calls), never by a name
// that could since lead elsewhere.

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class WritePlace
{
public:
    enum class Refusal {
        None,
        // Another user's link where others may write (at the name or at a folder of the path).
        Link,
        // Another user's pipe or device where others may write.
        PipeOrDevice,
        // Another user's regular file where others may write, or a file there with other names.
        File,
        // A folder the program would take as its own that is not the user's own, or that others
        // may write (CheckOwnFolder, MakeOwnFolder).
        Folder,
    };

    WritePlace() = default;
    ~WritePlace();
    WritePlace(WritePlace&& other) noexcept;
    WritePlace& operator=(WritePlace&& other) noexcept;
    WritePlace(const WritePlace&) = delete;
    WritePlace& operator=(const WritePlace&) = delete;

    // Walks `path` to the folder that holds its last name. With followLast, a link at the last
    // name is followed too (as the rule allows), so Name() is never a link that was allowed; a
    // name that is not there yet is fine. 0, or the errno: EACCES (Refused() tells), ELOOP after
    // 40 links, ENOENT or ENOTDIR for a folder on the way that is missing or not a folder, EISDIR
    // for a name that ends in a folder ("/", ".", "..").
    int Reach(const char* path, bool followLast = true);

    bool IsReached() const { return m_folder >= 0; }
    // The folder holding the last name: a descriptor for the *at calls (O_PATH).
    int Folder() const { return m_folder; }
    // The last name in Folder().
    const std::string& Name() const { return m_name; }
    // The path as walked, links followed (for texts): the folder's and the name's.
    const std::string& FolderPath() const { return m_folderPath; }
    std::string Path() const;
    // Others may write Folder() (group or world writable, or another user's but root's).
    bool OthersMayWrite() const { return m_othersMayWrite; }
    // The folder is this user's own and others may not write it: a settings folder of the user.
    bool FolderIsOwn() const { return m_folderOwn; }

    // What is at the name now, not following a link: 0, or the errno (ENOENT when nothing).
    int Look(struct stat& status) const;
    // The rule on what a name in Folder() holds (status from Look or from fstat of what was
    // opened): 0, or EACCES with Refused() set.
    int Allow(const struct stat& status);

    // Opens the name for writing: O_WRONLY, O_NONBLOCK, O_NOFOLLOW, O_CLOEXEC and the caller's
    // flags (O_CREAT, O_EXCL, O_TRUNC, O_APPEND; O_RDWR for O_WRONLY), `mode` for a new file. The
    // rule is asked of what is there before it is opened (another user's pipe is never opened)
    // and of what was opened; O_TRUNC truncates a regular file only after that. 0 and the
    // descriptor in `fd`, or the errno: ELOOP when a link is at the name (Reach again to follow
    // it), ENXIO for a pipe without a reader. A pipe stays non-blocking, the rest blocks.
    int OpenName(int flags, mode_t mode, int& fd);

    // Reach and OpenName in one, reaching again when a link came to the name meanwhile.
    int Open(const char* path, int flags, mode_t mode, int& fd);

    // `path` is a folder the program takes as its own (a data, spool, log or work folder; its name
    // may end in "/"): it is reached by the rule above and must be a folder of this user's own that others may not
    // write. 0, ENOENT when it is not there, ENOTDIR, or EACCES (Refused() is Folder, or what
    // the walk refused).
    int CheckOwnFolder(const char* path);
    // The same, making the folder first, and any folder missing above it, with `mode` (less the
    // umask). Folders above that exist are taken as they are (the rule for links still holds).
    int MakeOwnFolder(const char* path, mode_t mode);

    Refusal Refused() const { return m_refused; }
    // The name refused, as walked (a folder of the path, or the name itself).
    const std::string& RefusedName() const { return m_refusedName; }

    // The rule's questions, for a folder descriptor or status.
    static bool OthersMayWrite(const struct stat& folder);

    void Close();

private:
    int Refuse(Refusal refusal, const std::string& name);
    int Walk(const char* path, bool followLast, bool makeFolders, mode_t folderMode);

    int m_folder = -1;
    std::string m_name;
    std::string m_folderPath;
    bool m_othersMayWrite = true;
    bool m_folderOwn = false;
    // The name is a link of the kernel's process files, opened through the kernel (Walk).
    bool m_kernelLink = false;
    Refusal m_refused = Refusal::None;
    std::string m_refusedName;
};

} // namespace platform
