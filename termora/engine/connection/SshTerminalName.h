#pragma once
// The terminal type an SSH session asks the server's pseudo-terminal for.
//
// The server sets TERM to that name, and the host's programs look it up in their terminal database
// (terminfo), whose names are case-sensitive; those of the program's terminals are lower case:
// "vt220", "vt100", "ansi", "xterm". The profile's Telnet
// terminal types may hold names no such database knows ("DEC-VT220", which a custom screen size
// brings): a Telnet host goes on to the next name it is offered (the Telnet layer's fallback,
// "VT220"), and telnetd lowers its case. Over SSH there is one request and no second try, so the
// name a Telnet host would settle on is sent at once.

#include "termora/model/TerminalFamilyCodes.h"

#include <QString>

// For the character families (VT100, VT220, ANSI): the first of the profile's Telnet terminal
// types (';'-separated), then, for a profile of one name, of the Telnet layer's fallback names,
// that is no "DEC-" name; the family's own name ("vt100", "vt220", "ansi") when there is none.
// Only the names the program supplies are lower-cased: the fallback names and the families' names
// in capitals ("ANSI", "VT220"); a name the user typed goes as typed (terminfo names are
// case-sensitive: "Eterm" is not "eterm"). For the other families the profile's first name as it
// is.
QString SshTerminalName(TerminalFamily family, const QString& telnetTerminalTypes);
