/*
 * Puts Telnet commands and host texts into words for trace lines and works through the lists of
 * names tried during negotiation. The functions keep no state of their own: TakeFirstEntry
 * shortens the caller's list in place, so calling it repeatedly walks through the entries, and
 * FallbackTerminalTypes returns a list in the same ';'-separated form that can be walked the same
 * way.
 */
#include "termora/engine/telnet/TelnetText.h"

#include "termora/engine/telnet/TelnetCodes.h"

#include <utility>

namespace telnet {

const char* OptionName(std::uint8_t option)
{
    switch (option) {
    case OptBinary:
        return "BINARY";
    case OptEcho:
        return "ECHO";
    case OptSuppressGoAhead:
        return "SUPPRESS GO-AHEAD";
    case OptTimingMark:
        return "TIMING-MARK";
    case OptTerminalType:
        return "TERMINAL-TYPE";
    case OptEndOfRecord:
        return "END-OF-RECORD";
    case OptNaws:
        return "NAWS";
    case OptNewEnviron:
        return "NEW-ENVIRON";
    case OptTn3270E:
        return "TN3270E";
    case OptStartTls:
        return "STARTTLS";
    default:
        return nullptr;
    }
}

QString CommandText(std::uint8_t command, std::uint8_t option)
{
    // Stands for each command other than the three tested below.
    const char* verb = "DON'T ";
    if (command == WILL)
        verb = "WILL ";
    else if (command == WONT)
        verb = "WON'T ";
    else if (command == DO)
        verb = "DO ";
    const char* name = OptionName(option);
    return QLatin1String(verb)
        + (name ? QString::fromLatin1(name) : QString::number(unsigned(option)));
}

QString HostTextForTrace(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        // A line feed becomes \x0A and an escape \x1B. Control characters end at 0x9F, so two
        // digits are enough, and the padding keeps the length fixed.
        if (code == u'\\')
            safe += QLatin1String("\\\\");
        else if (character.category() == QChar::Other_Control)
            safe += QLatin1String("\\x")
                + QString::number(unsigned(code), 16).toUpper().rightJustified(2, u'0');
        else if (code == 0x2028 || code == 0x2029)
            safe += QLatin1String("\\u") + QString::number(unsigned(code), 16).toUpper();
        else
            safe += character;
    }
    return safe;
}

// From "LU07;LU08" it returns LU07 and leaves LU08. A list that starts with a separator gives an
// empty first entry.
QString TakeFirstEntry(QString& list, QStringView separators)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (separators.contains(list.at(i))) {
            at = i;
            break;
        }
    }
    // The last entry has no separator after it: it is returned whole and the list becomes empty,
    // which tells callers that nothing is left.
    if (at < 0)
        return std::exchange(list, QString());
    QString first = list.left(at);
    list.remove(0, at + 1);
    return first;
}

// Gives an empty list when the name offers nothing to derive.
QString FallbackTerminalTypes(TerminalFamily family, const QString& first)
{
    if (family == kFamily3278 || family == kFamily3279) {
        if (!first.startsWith(QLatin1String("IBM-327")) || !first.endsWith(QLatin1String("-E")))
            return {};
        QString list;
        // IBM-3278-2-E gives IBM-3279-2-E;IBM-3278-2: first the colour model, then the original
        // name without its -E. A 3279 name gives only the latter.
        if (first.size() > 7 && first.at(7) == u'8') {
            QString colour = first;
            colour[7] = u'9';
            list = colour + u';';
        }
        return list + first.left(first.size() - 2);
    }
    if (family == kFamilyNvt || family == kFamilyAnsi)
        return QStringLiteral("xterm");
    // DEC-VT220 becomes VT220.
    if ((family == kFamilyVt100 || family == kFamilyVt220)
        && first.startsWith(QLatin1String("DEC-")))
        return first.mid(4);
    return {};
}

} // namespace telnet
