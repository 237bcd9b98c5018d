#pragma once
// Reads Termora's command line.
//
// When the first argument does not begin with '/', all the arguments joined by blanks name the
// session (one pair of enclosing double quotes removed). Otherwise the options /S, /Session,
// /Host, /Script, /Hidden and /DebugFileName are read left to right, without regard to case:
// an option with a value takes the next argument as its value, and words without '/' that follow
// are appended to that value after a blank (a name the shell split is joined again);
// /DebugFileName skips the next argument; any other option ends the parsing.

#include "termora/shell/TermoraCommandLine.h"

#include <QStringList>

class CommandLineParser
{
public:
    // arguments: the program's argument vector, the program itself first.
    static TermoraCommandLine Parse(const QStringList& arguments);
    // The arguments with every one that names an existing file relative to the current folder
    // made absolute: for a command line handed to an instance that runs in another folder.
    static QStringList WithAbsoluteFiles(QStringList arguments);
};
