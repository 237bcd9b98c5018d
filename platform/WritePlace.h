#pragma once
// WritePlace: the one answer, for every program and writer of the suite, to "may I write this
// name for this user?". Plain POSIX without Qt, so that Panelbridge's library keeps the same rule.
//
// A name that a user, a setting, a script or a peer gave is walked one folder at a time from the
// root (or from the current folder for a relative name), each folder opened without following a
// link (openat, O_NOFOLLOW), so the folder checked is the folder used. Where other users may write
// a folder (it is world writable, group writable by a group that is not its owner's group of one
// as OwnGroup tells, or another user's but root's; root may write anywhere but needs no guard
// against itself):
//   - a symbolic link there, on the way or at the end, is followed only when it is this user's
//     own or root's and has no other name (a link in a folder others may not write is followed
//     whoever owns it);
//   - a pipe or a device there is opened only when it is this user's own (a device also root's)
//     and has no other name;
//   - a regular file there is written only when it is this user's own and no other name leads to
//     it (a hard link planted there could lead to any of the user's files: where the kernel does
//     not protect hard links, another user can give a second name to anything of the user's).
// Anything refused fails with EACCES, and Refused() says what was refused and where, once.
// A link of the kernel's process files at the end (/proc/PID/fd/N, where /dev/stdout and /dev/fd/N
// lead) is opened through the kernel, as it may lead to a pipe or socket without a name; those
// folders are the process's own, and what is opened is asked of the rule.
// Opening never blocks: a pipe without a reader fails with ENXIO, for the caller to wait or give
// up; everything but a pipe is given back blocking. An open never truncates what it then refuses.
//
// What is read to be sent out (an upload, a file sent to the host, a script's read) is reached by
// the same walk (OpenToRead): another user's link is not followed where others may write, another
// user's pipe or device there is not opened, nor a second name of the user's own file there.
//
// The place stays open (a folder descriptor and the last name in it) so that a writer makes,
// links, renames and removes files of that folder through it (the *at calls), never by a name
// that could since lead elsewhere; a name in a folder already reached is reached from it
// (ReachIn), without walking the path again.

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
        // In a folder a program keeps (KeptFile): anything at a name but a regular file of the
        // user's own, with one name, that no other user may write.
        Kept,
    };

    // What CheckOwnFolder and MakeOwnFolder do with a folder of the user's own that others may
    // write: refuse it, or take group and other write off it (a folder the program keeps for
    // itself, in the user's data folder).
    enum class OpenFolder { Refuse, Close };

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
    // The same for `relative` (a name, or names below it) in the folder that `folder` reached:
    // its Name() when that is a folder (a link there was followed by its Reach), else its
    // Folder() when its Name() is empty. Nothing above that folder is walked again.
    int ReachIn(const WritePlace& folder, const char* relative, bool followLast = true);
    // The folder `path` (or `relative`, in a folder reached) names, a link on the way followed as
    // the rule allows, also one that names it as "/", "." or "..": Name() is then empty and
    // Folder() is the folder itself, for ReachIn of the names in it (a folder that is read, not
    // written). 0, or the errno as for Reach (ENOTDIR for a path that is no folder).
    int ReachFolder(const char* path);
    int ReachFolderIn(const WritePlace& folder, const char* relative);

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
    // The folder is one a program keeps for itself (KeptFile): a regular file at a name there is
    // written or read only when it is the user's own that no other user may write (else Allow and
    // AllowRead refuse it as Kept), another user's link there is not followed, and a file made
    // there gets no group or other write (OpenName; SaveFile).
    bool FolderIsKept() const { return m_folderKept; }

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

    // The rule on what a name in Folder() holds that is read to be sent out: where others may
    // write, another user's link, pipe or device (a device of root's is allowed), or one with
    // another name, and a second name of the user's own regular file are refused (EACCES,
    // Refused() set); everything else is 0, whatever it is (the caller sends only what it sends).
    int AllowRead(const struct stat& status);
    // Opens the name for reading (O_RDONLY, O_NONBLOCK, O_NOFOLLOW, O_CLOEXEC), asking AllowRead
    // of what is there before and of what was opened, which must be what was looked at. 0 and
    // the descriptor and what it is (`status`), or the errno: ELOOP when a link is at the name,
    // ENXIO for a socket. A pipe stays non-blocking (its reader waits for a writer with poll, and
    // a read with no writer yet finds nothing); the rest blocks.
    int OpenNameToRead(int& fd, struct stat& status);
    // Reach and OpenNameToRead in one, reaching again when a link came to the name meanwhile.
    int OpenToRead(const char* path, int& fd, struct stat& status);

    // Removes the name from Folder(), only while it still is `expected` (device and inode, as
    // the program looked at it or opened it): 0; ESTALE when another file is there now (it is
    // kept), ENOENT when nothing is, or the errno. A folder is removed as one (empty).
    int RemoveName(const struct stat& expected);
    // Renames the name to `to`'s name in `to`'s folder on the same terms; with noReplace, a name
    // taken there fails with EEXIST.
    int RenameName(const struct stat& expected, const WritePlace& to, bool noReplace);
    // `path` is a folder the program takes as its own (a data, spool, log or work folder; its name
    // may end in "/"): it is reached by the rule above and must be a folder of this user's own that others may not
    // write. 0, ENOENT when it is not there, ENOTDIR, or EACCES (Refused() is Folder, or what
    // the walk refused).
    // With OpenFolder::Close, a folder of the user's own that is open to others is closed to
    // them whole instead, through the folder as reached (FolderClosing: group and other write
    // taken off the folder and the user's own files in it, its set-group-id bit cleared, the
    // others' entries taken off its default access list; one still open afterwards, on a file
    // system that ignores modes, is refused): Closed() then says so, for the program to say once.
    // Such a folder is never the one another user's link at its name leads to, even where others
    // may not write now (a link left there while the folder holding it was open to them): EACCES,
    // Refused() is Link. Nor is a folder closed through the user's own link at its name: the link
    // leads to a folder the user chose, which is checked as with OpenFolder::Refuse and never
    // changed (LinkAtName()).
    int CheckOwnFolder(const char* path, OpenFolder open = OpenFolder::Refuse);
    // The same, making the folder first, and any folder missing above it, with `mode` (less the
    // umask). Folders above that exist are taken as they are (the rule for links still holds).
    int MakeOwnFolder(const char* path, mode_t mode, OpenFolder open = OpenFolder::Refuse);
    // The last CheckOwnFolder or MakeOwnFolder closed the folder to other users.
    bool Closed() const { return m_closed; }
    // The last walk followed a link at its last name (Name() is where the link led).
    bool LinkAtName() const { return m_linkAtName; }

    Refusal Refused() const { return m_refused; }
    // The name refused, as walked (a folder of the path, or the name itself).
    const std::string& RefusedName() const { return m_refusedName; }

    // The rule's questions, for a folder descriptor or status: others may write it (world
    // writable, group writable by a group that is not its owner's group of one (OwnGroup), or
    // another user's but root's); it is a folder or file of this user's own that nobody else may
    // write.
    static bool OthersMayWrite(const struct stat& folder);
    static bool IsOwn(const struct stat& status);

    void Close();

private:
    int Refuse(Refusal refusal, const std::string& name);
    // From `start` (a folder descriptor, taken) named `startPath` for a relative path, else from
    // the root or the current folder.
    // With toFolder, a path that ends in a folder ("/", ".", "..") ends the walk there, Name() empty.
    int Walk(const char* path, bool followLast, bool makeFolders, mode_t folderMode,
             int start = -1, const std::string& startPath = std::string(), bool toFolder = false);
    int CheckFolderAtName(OpenFolder open);
    // The name in Folder() still is `expected`: 0 with its status in `now`, ESTALE, or the errno.
    int NameStillIs(const struct stat& expected, struct stat& now) const;
    // Walk of `relative` from the folder that place reached (ReachIn, ReachFolderIn).
    int WalkIn(const WritePlace& folder, const char* relative, bool followLast, bool toFolder);

    int m_folder = -1;
    std::string m_name;
    std::string m_folderPath;
    bool m_othersMayWrite = true;
    bool m_folderOwn = false;
    // The name is a link of the kernel's process files, opened through the kernel (Walk).
    bool m_kernelLink = false;
    Refusal m_refused = Refusal::None;
    std::string m_refusedName;
    bool m_closed = false;
    // Another user's link that the last walk followed at its last name (in a folder others may
    // not write), as walked; empty when none.
    std::string m_othersLinkAtName;
    // The last walk followed a link at its last name (anyone's).
    bool m_linkAtName = false;
    // Folder() is one a program keeps (KeptFile).
    bool m_folderKept = false;
};

} // namespace platform
