#pragma once
// Reads Termora's command line.
//
// A word is an option when it is one of /S, /Session, /Host, /Script, /Hidden and /DebugFileName
// (without regard to case). A word that begins with '-', and a word that begins with '/', has no
// further '/' and names nothing on disk (a mistyped "/Sesion"), is an option Termora does not
// know: parsing stops there and the program ends with UsageMessage. Any other word beginning with
// '/' is an absolute path, an ordinary word.
//
// When the first argument is neither an option nor an absolute path and no option follows it, all
// the arguments joined by blanks name the session (one pair of enclosing double quotes removed).
// Otherwise they are read left to right, a first absolute path or word as the session's value
// ("host 2323 /Script logon.scr"): an option with a value takes the
// next argument as its value, and ordinary words that follow are appended to that value after a
// blank (a name the shell split is joined again); /DebugFileName skips the next argument.

#include "termora/shell/TermoraCommandLine.h"

#include <QStringList>

class CommandLineParser
{
public:
    // arguments: the program's argument vector, the program itself first.
    static TermoraCommandLine Parse(const QStringList& arguments);
    // The one line the program ends with (exit code 2) for an option it does not know.
    static QString UsageMessage(const QString& unknownOption);
    // The arguments with every one that names an existing file relative to the current folder
    // made absolute: for a command line handed to an instance that runs in another folder.
    static QStringList WithAbsoluteFiles(QStringList arguments);
};
