#pragma once
// KeptFile: the one answer, for every reader of every program, to "may I read this name of a
// folder the program keeps?", next to WritePlace's rule for names written.
//
// A program keeps folders for itself: its settings folder, its data folder and the folders it made
// there (Termora's profiles, key maps and schemes, Orvaneftp's sessions and queues, Spoolex's
// spool folders). It checks each (WritePlace::CheckOwnFolder or MakeOwnFolder: the user's own,
// closed to other users) and then keeps it here. What such a folder holds was put there by the
// user's programs, unless another user put it there while the folder was open to them (an earlier
// version's folder shared with a team, a default list that let them write): so a name in it is
// read only when it is a regular file of the user's own, with no other name, that no other user
// may write (its mode and group, its access list); a link there is followed only when it is the
// user's own (or root's), to such a file. Another user's file or link, a pipe, a device, a second
// name of a file, or the user's own file that others may write, is not read (nor written:
// WritePlace asks the same of a file at a name it writes in a kept folder, and takes group and
// other write off every file it makes there, whatever the umask).
//
// A name in any other folder is read as any file is (the reader's own open, links followed).
//
// Plain POSIX without Qt. The folders kept are the process's, for all its threads.

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

class WritePlace;

class KeptFile
{
public:
    // Keeps the folder that `checked` checked (its Name() in Folder(), or Folder() itself when
    // Name() is empty): the folder reached then, whatever its path leads to later.
    static void Keep(const WritePlace& checked);
    // Checks the folder at `path` as the user's own that others may not write
    // (WritePlace::CheckOwnFolder, nothing changed) and keeps it: 0, or the check's errno.
    static int KeepFolder(const char* path);
    // Keeps none (tests).
    static void Forget();
    // The folder (its status) is one a program keeps.
    static bool IsKept(const struct stat& folder);

    // The rule for a name of a kept folder: `status` is what the name holds (a link not followed),
    // in the folder `folder` (a descriptor, O_PATH too, for its access list).
    static bool Allows(const struct stat& status, int folder, const char* name);

    // Looks at `path` for a reader: 0 when it may be read (by the rule in a kept folder, anything
    // anywhere else), EACCES when the rule refuses it, or the errno (ENOENT when nothing is there).
    static int Look(const char* path);
    // Opens `path` to read (O_RDONLY, O_CLOEXEC). In a kept folder by the rule: the name (what the
    // user's own link there leads to) is looked at before it is opened (another user's pipe is
    // never opened), opened without waiting, and what was opened must be what was looked at.
    // Elsewhere as any file is opened. 0 and the descriptor (blocking), or the errno: EACCES when
    // the rule refuses, ELOOP for links that go round.
    static int Open(const char* path, int& fd);

    // The names of the kept folder at `folder` that the rule refuses, folders left out, in the
    // folder's order: what the program's readers pass over, for it to say once. None when the
    // folder is not one the program keeps (or not the user's own, or cannot be read).
    static std::vector<std::string> RefusedNames(const char* folder);
    // True the first time in the run that a reader refuses `path`, for the program to say it
    // once; false afterwards.
    static bool FirstRefusal(const std::string& path);
};

} // namespace platform
