#pragma once
// ShippedCodePages: the folders of the host code page files that come with the programs (made by
// tools/make-code-pages from the system's iconv tables): "orvane/codepages" in the desktop's data
// folders ($XDG_DATA_HOME, then $XDG_DATA_DIRS, /usr/local/share and /usr/share by default), and
// the build's own folder while the programs run from the build tree.

#include <QStringList>

class ShippedCodePages
{
public:
    // The folders that exist, in that order.
    static QStringList Folders();
};
