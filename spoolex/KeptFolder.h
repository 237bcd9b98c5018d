#pragma once
// A folder Spoolex keeps for itself (its data folder, a spool folder), made when missing and
// checked by the rule for the folders a program takes as its own (platform::WritePlace): it must
// be the user's own, and one nobody else may write. A folder the program made in its per-user
// data folder that is the user's own but open to others (an earlier release, or the user's umask,
// made it so) may be closed to them instead (platform::PerUserDataFolder says which): the log then
// says so, once, as it happens. A folder the user configured is only checked, never changed.
// GUI thread only.

#include "platform/WritePlace.h"

#include <QString>

class KeptFolder
{
public:
    // With OpenFolder::Close, a folder of the user's own that others may write is closed; with
    // Refuse, refused.
    KeptFolder(const QString& folder, platform::WritePlace::OpenFolder open);

    // The folder is there and may be used; else it could not be made, or was refused.
    bool IsUsable() const { return m_error == 0; }
    // The rule refused a folder that is there (another user's, one others may write, one reached
    // through another user's link): it was not made by this program, and is not used.
    bool IsRefused() const { return !m_refusal.isEmpty(); }
    // Why it cannot be used: the refusal in words, else the system's text for the error.
    QString Cause() const;
    // The log's line that the folder was closed to other users; empty when it was not.
    const QString& ClosedLine() const { return m_closedLine; }

private:
    int m_error = 0;
    QString m_refusal;
    QString m_closedLine;
};
