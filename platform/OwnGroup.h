#pragma once
// OwnGroup: whether a group lets anyone but one user write what it may write. A folder or file
// whose group may write it is closed to other users only when that group is a group of one, its
// owner's (as Debian gives every user a group of its own, and the user's umask 002 makes the
// user's folders group-writable). A group is a group of one only when
//   - it has an entry in the group database,
//   - it lists no member but its owner (a name listed that is no known user counts as another),
//   - and the listing of the users, which must have ended normally, finds no other user with it
//     as primary group: a listing that fails part way counts as another member.
// Its owner is a member when listed in it, when the listing finds it with the group as primary
// group, or when the group is the owner's private group: the group of the owner's user name whose
// id is the owner's primary group. That last one holds where the databases do not list every user
// (a directory with listing off lists only the local users): there, another user has the owner's
// private group as primary group only in a misconfigured directory. Any other group the listing
// shows no member of (a group of none, or a directory group whose users are not listed) lets
// others write.
//
// Plain POSIX without Qt (Panelbridge's library keeps the same rule). Several threads may ask. A
// group's entry and its listed members are asked again after a while (a user added to a group is
// seen within 30 s); the listing of the users, which takes long with many users, is taken at most
// once while the process runs, when first needed, and kept, its failure too.

#include <sys/types.h>

namespace platform {

class OwnGroup
{
public:
    // `group` has `owner` as its one member.
    static bool IsOnlyMember(gid_t group, uid_t owner);
    // Forgets what the databases said, the listing of the users too (a test that changes them).
    static void Forget();
};

} // namespace platform
