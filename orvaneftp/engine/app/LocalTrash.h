#pragma once
// Moving local files and folders to the desktop's trash (the freedesktop home trash:
// $XDG_DATA_HOME/Trash, else ~/.local/share/Trash), with the info file that lets the desktop's
// file manager restore them.

#include <QString>

namespace LocalTrash {

// The home trash folder in use (without a trailing "/").
QString HomeTrash();

// Moves the file or folder (an absolute path) into the home trash. 0, or the errno of the
// failure (EXDEV: the file lies on another file system than the trash; it stays where it is).
int MoveToTrash(const QString& path);

} // namespace LocalTrash
