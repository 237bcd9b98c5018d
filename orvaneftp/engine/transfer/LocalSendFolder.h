#pragma once

#include "platform/WritePlace.h"

#include <QList>
#include <QString>

#include <sys/stat.h>

class CSortedFileList;

// A local folder whose files are read to go elsewhere (a folder upload, the local list's copy of
// a folder, and the folders below them), read as the rule for what is sent reads it
// (platform::WritePlace): the folder reached from the root, or from the folder above it already
// reached, one folder at a time; each name in it looked at there without following a link; a link
// followed only as the rule allows. Only files and folders are read: another user's link where
// other users may write, a pipe, a device and a socket are left out, each named with why, and
// nothing is opened but the folder.
class LocalSendFolder
{
public:
    // A name left out (or the folder itself, when it cannot be had), as its path, and why.
    struct LeftOut
    {
        QString path;
        QString cause;
    };

    // Reaches the folder at the absolute path (a link at it followed as the rule allows, also one
    // that names a folder above). 0, or the errno: EACCES with Refusal() saying what was refused,
    // ENOTDIR for no folder.
    int Reach(const QString& path);
    // The folder `name` (one name) in a folder already reached.
    int ReachIn(const LocalSendFolder& folder, const QString& name);
    // Its entries to send (names, sizes, times, folders marked), by name, holding one reference
    // for the caller; with a filter ("*.txt") only the files that match it, and every folder. Each
    // name left out but by the filter is in `leftOut`. Null, with the errno in `error`, when the
    // folder cannot be read.
    CSortedFileList* Read(const QString& filter, QList<LeftOut>& leftOut, int& error) const;
    // Reach (ReachIn of its last name when `within` is the folder above it, already reached) and
    // Read in one: the listing, or null with the folder in `leftOut`, named with the rule's
    // refusal or the system's error.
    CSortedFileList* ReachAndRead(const QString& path, const LocalSendFolder* within, const QString& filter,
                                  QList<LeftOut>& leftOut);
    // What the folder reached is (its mode, its device and inode): 0 or the errno.
    int Look(struct stat& status) const;
    // The folder was reached through a link at its own name (the path's last name), or that
    // name no longer is the folder reached: what it holds is not the tree under that name.
    bool ThroughLink() const { return m_throughLink; }
    // The path as given (ending in "/").
    const QString& Path() const { return m_path; }
    // What the rule refused on the way to the folder, naming it; empty when nothing was.
    QString Refusal() const;
    // Why the folder could not be reached or read, `error` being what Reach, ReachIn or Read
    // gave: the rule's refusal, else the system's error.
    QString Cause(int error) const;

    // The log line of a name not sent out: "PATH is not sent: why".
    static QString NotSentLine(const LeftOut& leftOut);

private:
    // Whether the name, looked at without following a link, is the folder reached.
    void NoteName(const struct stat& name);

    platform::WritePlace m_place;
    QString m_path;
    bool m_throughLink = false;
};
