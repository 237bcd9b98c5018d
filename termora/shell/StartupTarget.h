#pragma once
// What the command-line session text opens when start-up continues.
//
// In order: a stored session profile of that name; a file of that name whose [Session Profile]
// Name is a stored profile; a file of that name carrying the script extension, run as a script;
// any other existing file is refused, so that a crafted link cannot make Termora run an arbitrary
// file as a script; a text naming no file is a connection ("host", "host:port", "Telnet host"),
// which the main frame turns into a profile.

#include <QString>
#include <functional>

struct StartupTarget
{
    enum class Kind { None, Profile, Script, Connection, RefusedFile };

    Kind kind = Kind::None;
    // The profile name, the script file or the connection text.
    QString name;

    // hasProfile: whether the settings store holds a session profile of that name.
    // scriptExtension: the configured extension of script files, without the point.
    static StartupTarget Resolve(const QString& text, const QString& scriptExtension,
                                 const std::function<bool(const QString&)>& hasProfile);

    bool operator==(const StartupTarget&) const = default;
};
