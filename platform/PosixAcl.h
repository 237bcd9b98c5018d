#pragma once
// PosixAcl: what a file's or folder's POSIX access control lists let other users do, as the file
// rule (WritePlace) and the closing of a folder a program keeps (FolderClosing) ask it. The lists
// are read and written as the kernel keeps them (the extended attributes
// system.posix_acl_access and system.posix_acl_default), so no ACL library is needed.
//
// The access list of a file whose group class may write it lets the users and groups it names
// write it (the group bits are then the list's mask). The default list of a folder gives every
// file and folder made in it its own access list: one that lets another user or group write hands
// them what the programs write there, whatever their modes and the umask ask.
//
// Plain POSIX without Qt (Panelbridge's library keeps the same rule).

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class PosixAcl
{
public:
    // `name` in the folder `fd` (a link not followed), or the file or folder `fd` itself when
    // `name` is empty: its group class may write it and it has an access list, which may name
    // another user or group. A question that gets no answer (no /proc) is taken for yes; a file
    // system without lists has none.
    static bool AccessMayLetOthersWrite(const struct stat& status, int fd, const char* name);
    // The folder `folder` (any descriptor of it, O_PATH too) has a default list that lets a user
    // other than `owner`, or a group that is not `owner`'s group of one, or everybody write what
    // is made in it. `status` is the folder's. An unanswered question is taken for yes.
    static bool DefaultLetsOthersWrite(int folder, const struct stat& status);
    // Takes those entries off the folder's default list: another user's or group's entries go,
    // the owning group's and everybody's lose write. The user's own entries stay. 0 or the errno
    // (a file system without lists has nothing to take off).
    static int ClearDefaultForOthers(int folder, const struct stat& status);
};

} // namespace platform
