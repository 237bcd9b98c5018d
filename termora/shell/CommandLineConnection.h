#pragma once
// A host named on the command line instead of a session profile: "host", "host:port",
// "Termora host port", "Telnet://host:port", ... The text is split at blanks, colons and slashes;
// a first word "Termora" (any case) is only the program's own name, a first word "Telnet" asks
// for a VT100 session. The port is 23 when none is given.

#include <QString>
#include <optional>

class CommandLineConnection
{
public:
    // Nothing when the text names no host.
    static std::optional<CommandLineConnection> Parse(const QString& text);

    // The name of the profile made for it: "host:port".
    QString ProfileName() const { return QStringLiteral("%1:%2").arg(host).arg(port); }

    QString host;
    int port = 23;
    bool telnet = false;
};
