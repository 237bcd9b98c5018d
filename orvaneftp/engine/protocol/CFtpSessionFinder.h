#pragma once

#include <QStringList>

// One pass over the session files of the Sessions folder (CFtpPersistentSession::
// FindNextSessionFile): the file names still to return. A pass that ended starts anew.
class CFtpSessionFinder
{
public:
    bool active = false;
    QStringList remaining;
};
