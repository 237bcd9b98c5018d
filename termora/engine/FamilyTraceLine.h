#pragma once
// The debug trace line the record families (3270, 5250) write for each command, order or
// structured field they handle or drop, from their name tables: "3270 order SBA (3270 data
// stream, orders)"; dropped with a reason, "5250 order SBA dropped, cut short (5250 functions
// reference, orders)"; a code without a row (null name) by its number, "3270 command 42 dropped".
// Formatted only while the session traces (SessionCoreServices::IsTracing).

#include <QLatin1String>
#include <QString>

#include <cstdint>

inline QString FamilyTraceLine(const char* family, const char* kind, const char* name,
                               const char* reference, std::uint8_t code, const char* dropped)
{
    if (!name)
        return QStringLiteral("%1 %2 %3 dropped")
            .arg(QLatin1String(family), QLatin1String(kind))
            .arg(code, 2, 16, QChar(u'0'));
    if (dropped)
        return QStringLiteral("%1 %2 %3 dropped, %4 (%5)")
            .arg(QLatin1String(family), QLatin1String(kind), QLatin1String(name),
                 QLatin1String(dropped), QLatin1String(reference));
    return QStringLiteral("%1 %2 %3 (%4)")
        .arg(QLatin1String(family), QLatin1String(kind), QLatin1String(name),
             QLatin1String(reference));
}
