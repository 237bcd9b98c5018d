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

// A name the program writes into a character family's profile in capitals ("ANSI" of a custom
// size, "VT220" of older profiles): a family's own name, upper-cased.
bool IsProgramCapitalName(const QString& name)
{
    for (const TerminalFamily family : {kFamilyVt100, kFamilyVt220, kFamilyAnsi})
        if (name == FamilyTerminalName(family).toUpper())
            return true;
    return false;
}

// The first of the ';'-separated names that is no "DEC-" name; empty when there is none.
QString FirstHostName(QString names)
{
    while (!names.isEmpty()) {
        const QString name = telnet::TakeFirstEntry(names, u";").trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("DEC-"), Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

} // namespace

QString SshTerminalName(TerminalFamily family, const QString& telnetTerminalTypes)
{
    QString rest = telnetTerminalTypes;
    const QString first = telnet::TakeFirstEntry(rest, u";").trimmed();
    const QString familyName = FamilyTerminalName(family);
    if (familyName.isEmpty())
        return first;
    // The profile's names: the program's own capitals are lowered, a typed name goes as typed.
    if (const QString own = FirstHostName(telnetTerminalTypes); !own.isEmpty())
        return IsProgramCapitalName(own) ? own.toLower() : own;
    // For a profile of one name, the Telnet layer's fallback, which is the program's.
    if (rest.isEmpty())
        if (const QString fallback = FirstHostName(telnet::FallbackTerminalTypes(family, first));
            !fallback.isEmpty())
            return fallback.toLower();
    return familyName;
}
