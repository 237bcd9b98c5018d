#pragma once
// FolderClosing: a folder a program keeps for itself (a per-user data folder, the folders the
// program made below it, its settings folder), closed to other users whole when it is the user's
// own but open to them, as WritePlace::CheckOwnFolder and MakeOwnFolder ask with
// OpenFolder::Close.
//
// A folder is open to others when they may write it (its mode and group, its access list), when it
// hands a group with other members on to what is made in it (its set-group-id bit), or when its
// default list gives other users or groups write on what is made in it. Closing takes group and
// other write off the folder (so its access list's mask loses write too), clears its
// set-group-id bit and takes the others' entries off its default list; it also takes group and
// other write off the user's own files in it (an earlier version's team files, made under the
// user's umask). A folder in it is closed when the program checks it as one it keeps. The folder is then looked at again: one that is still open (a file
// system that ignores modes, such as a vfat or FUSE mount) is not closed, and is refused.
//
// Plain POSIX without Qt.

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class FolderClosing
{
public:
    // The folder (its status and a descriptor of it, O_PATH too) is open to other users, as above.
    static bool IsOpen(const struct stat& status, int folder);
    // Closes the folder, a descriptor of it opened for reading (O_RDONLY | O_DIRECTORY), which
    // must be the user's own. 0 when it is closed now (`changed` says whether anything was
    // changed, the user's own files in it included); EACCES when it is another user's or still open
    // after closing; or the errno of what failed.
    static int Close(int folder, bool& changed);
    // The permission bits of the user's own file or folder, closed to other users' writes.
    static mode_t ClosedMode(mode_t mode) { return mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH); }
};

} // namespace platform
