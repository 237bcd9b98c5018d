#pragma once
// PerUserDataFolder: the one answer, for every program of the suite, to "may the program change
// this folder, or only check it?".
//
// A program closes to other users only the folders it keeps for itself: the levels of its
// per-user data folder below the desktop's data home ($XDG_DATA_HOME/Orvane/Termora, and
// Orvaneftp's FTP below it), as the walk reached them, and the folders it makes directly in that
// folder (Orvaneftp's working folders and its folder of download parts, Spoolex's queue folders).
// One of these that is the user's own but open to others (an earlier version, or the user's
// umask, left it so) is closed to them (WritePlace::OpenFolder::Close), never through a link at
// its own name. Every other folder is one the user chose (a configured data folder, working
// folder or spool folder, whatever lies below one, a folder a link at a kept folder's name leads
// to): it is checked by the same rule (WritePlace::OpenFolder::Refuse), used when it is the
// user's own and closed to others, else refused with the reason, and never changed.

#include "platform/WritePlace.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

namespace platform {

class PerUserDataFolder
{
public:
    // A level closed to other users on the way: its index in the levels, and the place that
    // closed it (WritePlace::Closed, Path).
    using ClosedLevel = std::function<void(int level, const WritePlace& place)>;

    // Takes the per-user data folder. The data home is the desktop's: made when missing, taken
    // whoever owns it. Then each of `levels` in turn (full paths, each in the one before it, the
    // first in the data home; a trailing '/' is allowed): made when missing (0700, less the
    // umask) and checked as a folder the program keeps; one of the user's own that others may
    // write is closed to them and `closed` hears of it. A level reached through a link at its
    // name (the user's own: another user's is refused) is only checked, and so is every level
    // below it. 0 when every level was taken: the last one is the per-user data folder. Else the
    // errno of the first that could not be made or was refused (EACCES, `refused` saying what the
    // rule refused), `failed` its index (-1 for the data home); no folder is taken then. The
    // folder taken is kept by the program (KeptFile).
    int Take(const QString& dataHome, const QStringList& levels, const ClosedLevel& closed,
             int& failed, WritePlace& refused);

    // The per-user data folder taken (as the program named it, with a trailing '/'); empty when
    // none was.
    const QString& Path() const { return m_path; }

    // What the rule does with `folder`, a folder the program keeps (checking or making it with
    // WritePlace::CheckOwnFolder or MakeOwnFolder), when it is the user's own but open to others:
    // Close for a folder whose name lies directly in the per-user data folder as it was taken
    // (the folder holding that name, as a walk reaches it, is that very folder); Refuse for any
    // other, and for every folder when no per-user data folder was taken or one was reached
    // through a link.
    WritePlace::OpenFolder OpenFor(const QString& folder) const;

private:
    QString m_path;
    // The per-user data folder as reached, and whether the folders in it are the program's own
    // to close (no level was reached through a link).
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_closes = false;
};

} // namespace platform
