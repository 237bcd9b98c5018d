#pragma once
// What Termora's own command line asks for: the session or host to open, the script to run,
// whether the profiles marked to connect at start-up stay closed, and whether the main window
// starts hidden. CommandLineParser fills it; the main frame acts on it when start-up continues.

#include <QString>

struct TermoraCommandLine
{
    // A session profile name, a file name or a connection text such as "host:port" (empty: none).
    QString session;
    // The script named with /Script (empty: none).
    QString script;
    // /S: the profiles marked to connect at start-up are not opened.
    bool noStartupConnections = false;
    // /Hidden: the main window is not shown.
    bool hidden = false;
    // The first word read as an option that Termora does not know (empty: none): the program
    // says so with CommandLineParser::UsageMessage and ends.
    QString unknownOption;

    bool operator==(const TermoraCommandLine&) const = default;
};
