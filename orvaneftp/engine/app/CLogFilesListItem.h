#pragma once

#include <QDateTime>
#include <QString>

// One session log file of the Log Files list: its number (from the file name), its last-write
// time, the session it logged and the file itself, which opening and deleting act on.
struct CLogFilesListItem
{
    int number = 0;
    QDateTime time;
    QString sessionName;
    QString path;
};
