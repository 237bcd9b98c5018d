#pragma once
// The lines of the sessions' numbered log files in a Log folder, oldest file first, each without
// its time stamp: what a user reads in them after a run.

#include "testsupport/TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

inline QStringList FtpSessionLogLines(const QString& logFolder)
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d  "));
    QStringList lines;
    const QDir folder(logFolder);
    for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        for (QString line : QString::fromUtf8(testfiles::readBytes(folder.filePath(name))).split(QStringLiteral("\r\n"))) {
            if (!line.isEmpty())
                lines << line.remove(stamp);
        }
    }
    return lines;
}
