#pragma once
// Texts of the Telnet layer: option and command names of trace lines, host texts made safe for
// a trace line, and the entry lists of the profile (terminal types, LU names).

#include "termora/model/TerminalFamilies.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace telnet {

// The option's name in trace lines; null for an option traced by number.
const char* OptionName(std::uint8_t option);
// "WILL BINARY", "WON'T 99" and so on.
QString CommandText(std::uint8_t command, std::uint8_t option);
// A text the host chose, fit for a trace line: control characters (and the Unicode line and
// paragraph separators) written as \xNN or \uNNNN, so that the text cannot start a line of its
// own; a backslash is doubled so that no text can pass for an escape.
QString HostTextForTrace(const QString& text);
// Takes the first entry out of a list at any of the separators.
QString TakeFirstEntry(QString& list, QStringView separators);
// The terminal types tried after the profile's list ran out after its first name.
QString FallbackTerminalTypes(TerminalFamily family, const QString& first);

} // namespace telnet
