#include "termora/engine/connection/SshTerminalName.h"

#include "termora/engine/telnet/TelnetText.h"

namespace {

QString FamilyTerminalName(TerminalFamily family)
{
    switch (family) {
    case kFamilyVt100:
        return QStringLiteral("vt100");
    case kFamilyVt220:
        return QStringLiteral("vt220");
    case kFamilyAnsi:
        return QStringLiteral("ansi");
    default:
        return QString();
    }
}

} // namespace

QString SshTerminalName(TerminalFamily family, const QString& telnetTerminalTypes)
{
    QString names = telnetTerminalTypes;
    const QString first = telnet::TakeFirstEntry(names, u";").trimmed();
    const QString familyName = FamilyTerminalName(family);
    if (familyName.isEmpty())
        return first;
    if (names.isEmpty())
        names = telnet::FallbackTerminalTypes(family, first);
    for (QString name = first;; name = telnet::TakeFirstEntry(names, u";").trimmed()) {
        if (!name.isEmpty() && !name.startsWith(QLatin1String("DEC-"), Qt::CaseInsensitive))
            return name.toLower();
        if (names.isEmpty())
            return familyName;
    }
}
