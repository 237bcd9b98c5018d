#pragma once
// The two forms of a session's host list.
//
// The profile keeps entries "host:port" separated by commas, an IPv6 address in brackets. The
// Connect dialog shows the first entry's port in its port box and the hosts as a comma-separated
// list in which an entry's port is left out when it equals that port.

#include <QString>
#include <optional>

class ConnectHostList
{
public:
    struct Shown
    {
        QString hosts;
        int port = 23;
    };

    // The profile's list as the dialog shows it. A further entry without a port is shown as it
    // stands (and stored again with the port box's port), never dropped.
    static Shown Show(const QString& hostList);

    // The hosts typed (with the port box's port for entries without one) as the profile's list.
    // An entry with one ":" is host and port, one with several that begins with "[" is host and
    // port split at the last ":", one with several without "[" is a bare IPv6 address (put in
    // brackets), one without ":" takes the port box's port. Blank entries are skipped. Nothing
    // when an explicit port is not a number from 1 to 65535.
    static std::optional<QString> Build(const QString& hosts, int port);
};
