#pragma once
// The user's and the system's folders of the XDG base-directory rules: a variable counts when it
// holds an absolute path (each entry of a list on its own), else its default applies. The home
// folder is Qt's ($HOME; "/" when that is unset). Paths come without a trailing '/'.

#include <QString>
#include <QStringList>

namespace platform {

class XdgFolders
{
public:
    // $XDG_CONFIG_HOME, default ~/.config.
    static QString configHome();
    // The absolute entries of $XDG_CONFIG_DIRS in their order; /etc/xdg when there are none.
    static QStringList configDirs();
    // $XDG_DATA_HOME, default ~/.local/share.
    static QString dataHome();
};

} // namespace platform
