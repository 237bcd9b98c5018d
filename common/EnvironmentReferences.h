#pragma once
// %NAME% references to environment variables inside a text (session LU and device name lists,
// names sent during TermoraE negotiation, print header and footer texts, script variables).

#include <QString>

// Replaces references to defined environment variables by their values, scanning left to right:
// a reference runs from one '%' to the next. One that holds a blank, a tab or a line feed is no
// reference, and its closing '%' cannot open the next one (so in "50% off %TEMP%" nothing is
// expanded); "%%" names nothing and stays; an undefined variable's reference stays. A defined one
// is replaced everywhere in the text at once, and the scan goes on after the inserted value, so the
// value is not scanned again. Names are case-sensitive, as the environment is on Linux.
void ExpandEnvironmentReferences(QString& text);
