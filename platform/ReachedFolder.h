#pragma once
// ReachedFolder: the folder a writer goes on writing names in (a session's log, a script's output
// file, the log of a server, the files of a folder being downloaded), reached once by the file
// rule (WritePlace) and kept, so that each name in it is reached from the folder kept
// (WritePlace::ReachIn) instead of by walking its whole path from the root again: a line logged
// costs an open, not a walk.
//
// What is kept is the folder above the names' folder, with the names' folder's name in it. Each
// reach opens that name again (never through a link that came there since: such a name is walked
// whole again, by the rule), so the names' folder itself is looked at as a walk looks at it (who
// may write it, what its names hold); only the folders above it are not walked again, and a link
// on the way that was followed when the folder was reached stays followed. A name in a folder
// below the kept one is reached from it, and that folder kept instead; a name elsewhere walks
// from the root and keeps its folder. A relative name is walked from the current folder each time,
// wherever that is then. A reach from the kept folder that fails walks the whole path
// once more (the folder may have been removed and made anew), and the folder is reached anew the
// next time.
//
// Plain POSIX without Qt. One writer's: not shared between threads.

#include "platform/WritePlace.h"

#include <string>

namespace platform {

class ReachedFolder
{
public:
    // Reaches `path` into `place` as place.Reach(path, followLast) does: 0, or its errno (and
    // place.Refused() tells what the rule refused).
    int Reach(WritePlace& place, const char* path, bool followLast = true);
    // The same through `folder` when a writer gives one, else by a walk of the whole path.
    static int ReachThrough(ReachedFolder* folder, WritePlace& place, const char* path, bool followLast = true);
    // Lets the folder go (a file system it lies on is no longer kept busy).
    void Forget();
    bool IsKept() const { return m_folder.IsReached(); }

private:
    // Makes `folder` the kept folder: reached from the one kept when it lies below it, else from
    // the root. 0 or the errno.
    int Keep(const std::string& folder);

    WritePlace m_folder;
    // The folder's path as the writer gave it (what a later path's folder is compared with).
    std::string m_path;
};

} // namespace platform
