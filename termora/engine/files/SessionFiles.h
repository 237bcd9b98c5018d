#pragma once
// The files a session writes, from its profile: the log (and whether logging is on, appends and
// its encoding), the printer file and the clipboard file with their formats.

#include <QString>

struct SessionFiles
{
    QString logFile;
    bool loggingEnabled = false;
    bool logAppend = false;
    int logFormat = 0;
    QString printerFile;
    int printerFileFormat = 0;
    QString clipboardFile;
    int clipboardFileFormat = 0;
};
