#pragma once

#include "platform/WritePlace.h"

#include <QString>
#include <QStringList>

class CSortedFileList;

// A local folder whose files are sent out (a folder upload, and the folders below it), read as
// the rule for what is sent reads it (platform::WritePlace): the folder reached from the root, or
// from the folder above it already reached, one folder at a time; each name in it looked at there
// without following a link; a link followed only as the rule allows. Only files and folders are
// sent: another user's link where other users may write, a pipe, a device and a socket are left
// out, each with the line that says so, and nothing is opened but the folder.
class LocalSendFolder
{
public:
    // Reaches the folder at the absolute path (a link at it followed as the rule allows, also one
    // that names a folder above). 0, or the errno: EACCES with NotSent() saying what was refused,
    // ENOTDIR for no folder.
    int Reach(const QString& path);
    // The folder `name` (one name) in a folder already reached.
    int ReachIn(const LocalSendFolder& folder, const QString& name);
    // Its entries to send (names, sizes, times, folders marked), by name, holding one reference
    // for the caller; with a filter ("*.txt") only the files that match it, and every folder. Each
    // name left out but by the filter gives its line in `notSent`. Null, with the errno in
    // `error`, when the folder cannot be read.
    CSortedFileList* Read(const QString& filter, QStringList& notSent, int& error) const;
    // The path as given (ending in "/").
    const QString& Path() const { return m_path; }
    // The line of a folder not sent, naming what was refused; empty when nothing was.
    QString NotSent() const;

private:
    platform::WritePlace m_place;
    QString m_path;
};
