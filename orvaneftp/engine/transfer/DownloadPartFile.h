#pragma once

#include "platform/ReachedFolder.h"
#include "platform/WritePlace.h"

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <functional>

// The private file (mode 0600, this user's own) that a download fills until it arrived whole, and
// how it then gives the target its bytes. Nothing at the target changes before that.
//
// The target, and every folder above it, is reached by the rule for every name the suite writes
// for a user (platform::WritePlace): one folder at a time, never through another user's link where
// other users may write (the user's own link, or root's, is followed), and never into another
// user's file, pipe or device there. Every file of the target's folder is then made, renamed,
// written and removed through that folder as reached, never by a name that could since lead
// elsewhere. A run that downloads many files of one folder gives the folder it keeps
// (platform::ReachedFolder): each name is then reached from that folder, not by a walk from the
// root; without one, every name is walked to.
//
// Where the part lies: beside its target, NAME.orvaneftp-part, where the target's folder takes new
// files and that name holds no file but this user's own part; else in the program's own data
// folder (Parts/, mode 0700, a folder of the user's own). A new part is made exclusively, never
// through a link; a part is taken up, cut or removed only when it is this user's own regular file
// with one name.
//
// A run holds the part it fills (a lock of its open file) until it closes it: another run of
// this user's, in this program or another, neither fills, cuts nor removes it meanwhile, and a
// download that would fill it fails as in use. The part's name gives the target its bytes only
// while it still leads to the file the run wrote.
//
// How the target gets the bytes: nothing there, or the user's own file that a rename may replace:
// the whole file takes the name by a rename (a replaced file's permissions go with it; a new file
// gets 0666 less the umask). Any other regular file the user may write and the rule allows (the
// user's own in a folder the user may not write; another user's in a folder no other user may
// write): the bytes are written into it, so its inode, owner and permissions stay. A pipe or a
// device is written into (a pipe opened without blocking, its reader waited for a short while). A
// folder or a socket is refused, as is a file, pipe or device the user may not write.
class DownloadPartFile
{
public:
    static constexpr char kSuffix[] = ".orvaneftp-part";

    DownloadPartFile() = delete;

    // Why a download may not go to what the target names now (an errno), or 0.
    static int Refusal(const QString& target, platform::ReachedFolder* folder = nullptr);
    // Why a download could not go to the target (the errno of a refusal, an open or a write), in
    // words: a pipe that no program reads, the rule's refusal naming what it refused, else the
    // system's text.
    static QString FailureText(const QString& target, int error);
    // What the target names now, reached as the download reaches it (the user's own link
    // followed): 0 with `status`, or the errno (ENOENT when nothing is there).
    static int Look(const QString& target, struct stat& status, platform::ReachedFolder* folder = nullptr);

    // Where the part of a download to the target lies; empty when it can lie nowhere (the target's
    // folder cannot take it, and there is no own data folder).
    static QString PathFor(const QString& target, const QString& ownFolder,
                           platform::ReachedFolder* folder = nullptr);
    // The size of this user's own part of the target; 0 when there is none.
    static uint64_t ExistingSize(const QString& target, const QString& ownFolder,
                                 platform::ReachedFolder* folder = nullptr);

    // The own data folder's folder of parts (ending in '/'); empty without a data folder.
    static QString PartsFolder(const QString& ownFolder);
    // Opens the part of the target for reading and writing, held by this run until the descriptor
    // is closed: with restart 0 made anew (this user's own part there made empty); else this
    // user's own part, cut to the restart point and positioned there. The descriptor, or -errno
    // (-EBUSY: another run holds the part); `path` names the part. The data folder's folder of
    // parts, when it is the user's own but open to other users, is refused (-EACCES), or with
    // `partsFolder` Close (the program's per-user data folder, which an earlier version may have
    // left open) closed to them first, and `closed` (when given) says so.
    static int Open(const QString& target, const QString& ownFolder, uint64_t restart, QString& path,
                    platform::ReachedFolder* folder = nullptr, QString* closed = nullptr,
                    platform::WritePlace::OpenFolder partsFolder = platform::WritePlace::OpenFolder::Refuse);
    // Removes the part at `path` when it is this user's own and no run holds it.
    static void Remove(const QString& path, platform::ReachedFolder* folder = nullptr);
    // Removes the part this run holds open at `part`, when `path` still leads to it.
    static void RemoveHeld(int part, const QString& path, platform::ReachedFolder* folder = nullptr);

    // Gives the whole part (open at `part`, named `partPath`) its place at the target, as above;
    // the part is gone afterwards. 0, or the errno of the failure: the part then stays, and a
    // target given its bytes by a rename is as it was (one written into may hold some of them,
    // past the room its file system said it had). A pipe or a device is written into as it
    // is; `cancelled` ends the wait for a pipe's reader.
    static int Commit(int part, const QString& partPath, const QString& target,
                      const std::function<bool()>& cancelled, platform::ReachedFolder* folder = nullptr);
};
