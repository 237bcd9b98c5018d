#pragma once
// A folder made for the user at a name that a user, a setting, a script or a peer gave, by the rule
// of platform::WritePlace: the folders above it are walked without following another user's link
// where other users may write, and the new folder is made inside the folder reached (mkdirat), so
// it is never made through a link. A folder already at the name is taken as the rule allows (the
// user's own link to a folder, or root's, is followed; another user's link where others may write
// is refused).

#include "platform/WritePlace.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace platform {

// Makes the folder `path` (one level: the folders above it must be there) with `mode` (less the
// umask). With takeExisting, a folder that is there already, as the rule reaches it, is taken
// too. 0; EEXIST when the name holds something else (or any folder, without takeExisting);
// EACCES when the rule refused (place.Refused() says what and where); or the errno. `place`
// holds the folder above the new one and its name in it afterwards.
int makeFolder(const QByteArray& path, mode_t mode, bool takeExisting, WritePlace& place);

// Makes the folder and any folder missing above it with `mode` (less the umask), walking the path
// by WritePlace's rule; an existing folder is taken whoever owns it, for what is written in it
// keeps to the rule as well. For the desktop's shared folders (the desktop, the applications
// folder, the data home); a folder the program takes as its own is made by
// WritePlace::MakeOwnFolder. 0 or the errno.
int makeFolders(const QString& folder, mode_t mode);

} // namespace platform
