#pragma once

#include <QByteArray>
#include <QString>

// One transfer asked of a session's queue: the files picked in a pane, a drop or a command, in
// the list format they were rendered in, and where they go and how.
struct FtpTransferRequest
{
    // The slot whose queue runs it (a download runs on the session of the files' host); -1: the
    // document's active slot.
    int slot = -1;
    // The rendered list of files and its format (CFtpDataSource::kHdrop, local files to upload;
    // CFtpDataSource::kFtpDropFiles, remote files to download).
    QByteArray list;
    int format = 0;
    // The folder the files go to: remote for an upload, local for a download.
    QString target;
    bool upload = false;
    // The remote names are members of a partitioned data set.
    bool memberNames = false;
    // The sources are deleted once they arrived whole.
    bool move = false;
    // What follows a download: CFtpQueue::kOpenNone, kOpenView or kOpenRun.
    int openMode = 0;
    // Asked by the command language (a script's or the parent's get or put): when nobody can be
    // asked about a file that fails, the file is skipped and logged, the rest goes on, and the
    // run still ends failed.
    bool byCommand = false;
};
