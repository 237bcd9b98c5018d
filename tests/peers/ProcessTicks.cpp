/*
 * Turns one /proc stat line into fields and adds up the four processor times, relying on the
 * positions left once the name is cut off.
 */
#include "tests/peers/ProcessTicks.h"

#include <QFile>
#include <QString>

QList<QByteArray> processStatFields(const QByteArray& pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(QLatin1String(pid)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
}

unsigned long long processTicks(long long pid)
{
    const QList<QByteArray> fields = processStatFields(QByteArray::number(pid));
    unsigned long long ticks = 0;
    // proc(5) counts the state as field 3 and utime as field 14, so utime lands at index 14 - 3 =
    // 11.
    for (qsizetype field = 11; field <= 14 && field < fields.size(); ++field)
        ticks += fields[field].toULongLong();
    return ticks;
}
