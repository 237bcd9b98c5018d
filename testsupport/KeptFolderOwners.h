#pragma once
// Whose a folder that a program keeps for itself (its per-user data folder and the folders it
// makes there) may be, for the Debian desktop user of UnprivilegedRun::RanAsDesktopUser, as the
// tests lay such folders out (0775): the user's with its own group, as an earlier version made
// them under umask 002; the user's with a group it shares with another user; another user's.

#include "testsupport/UnprivilegedRun.h"

#include <sys/types.h>

namespace testsupport {

struct KeptFolderOwner
{
    const char* name;
    uid_t owner;
    gid_t group;

    bool UsersOwn() const { return owner == UnprivilegedRun::kDesk; }
    bool SharedGroup() const { return UsersOwn() && group != UnprivilegedRun::kDeskGroup; }
};

inline constexpr KeptFolderOwner kKeptFolderOwners[] = {
    {"earlier", UnprivilegedRun::kDesk, UnprivilegedRun::kDeskGroup},
    {"team", UnprivilegedRun::kDesk, UnprivilegedRun::kTeamGroup},
    {"theirs", UnprivilegedRun::kOther, UnprivilegedRun::kOtherGroup},
};

} // namespace testsupport
