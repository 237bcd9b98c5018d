#pragma once
// The daily log files of the log's folder that Spoolex lists and removes (the logging dialog's
// Delete and Delete All, the removal of old logs): only this user's own regular files, looked at
// and removed through the log's folder as the rule for written names reached it
// (platform::WritePlace). A link at the log's name, another user's file, a link or a pipe of a
// log's name is neither listed nor removed, nor is anything in another folder; a file is removed
// only while its name still is the file listed. GUI thread only.

#include "platform/WritePlace.h"

#include <QString>

#include <functional>
#include <vector>

#include <sys/stat.h>

class OwnLogFiles
{
public:
    struct File
    {
        QString name;
        struct stat status;
    };

    // Reaches the folder of the log's name (a full path: a bare name lists nothing); false when
    // it cannot be reached or the rule refuses its way.
    bool Reach(const QString& logFileName);
    // This user's own regular files of that folder whose names `wanted` takes, sorted by name.
    std::vector<File> List(const std::function<bool(const QString& name)>& wanted) const;
    // Removes the file through the folder reached while its name still is that file: 0, ESTALE
    // when another file is at its name now (it is kept), ENOENT when none is, or the errno.
    int Remove(const File& file) const;

private:
    platform::WritePlace m_folder;
};
