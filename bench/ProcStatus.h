#pragma once
// Memory figures of a process of this machine, from its /proc status file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <sys/types.h>

// The figure of a /proc status line such as "VmRSS:" or "VmHWM:" in kB, of the process `pid`
// (this process when 0); -1 when it cannot be read.
inline long StatusKilobytes(const char* name, pid_t pid = 0)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
