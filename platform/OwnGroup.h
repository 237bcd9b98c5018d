#pragma once
// OwnGroup: whether a group lets anyone but one user write what it may write. A folder or file
// whose group may write it is closed to other users when that group has no member but its owner:
// no other user has it as primary group and no other user is listed in it (as Debian gives every
// user a group of its own, and the user's umask 002 makes the user's folders group-writable). A
// group with another member, or with none at all, lets others write.
//
// Plain POSIX without Qt (Panelbridge's library keeps the same rule). What the user and group
// databases say is kept for a while, so that a walk asks them once, not at every folder.

#include <sys/types.h>

namespace platform {

class OwnGroup
{
public:
    // `group` has `owner` as its one member.
    static bool IsOnlyMember(gid_t group, uid_t owner);
    // Forgets what the databases said (a test that changes them).
    static void Forget();
};

} // namespace platform
