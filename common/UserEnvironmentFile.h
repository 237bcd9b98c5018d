#pragma once
// The user's persistent environment: the variables every new session of the user starts with.
//
// The per-user environment of the service manager is the folder environment.d in the user's
// configuration folder ($XDG_CONFIG_HOME, default ~/.config); its files hold NAME=value lines,
// '#' starts a comment, and the last line of a name counts. We keep one file of our own there,
// orvane.conf, and never touch the others. A value is written in double quotes with '\' and '"'
// escaped and '$' doubled, so the service manager takes it literally (no trimming, no expansion).
// Writes replace the name's line in place, keep every other line, and go through a temporary file
// and a rename.

#include <QString>
#include <optional>

class UserEnvironmentFile
{
public:
    // $XDG_CONFIG_HOME/environment.d/orvane.conf.
    static QString path();

    // A name the file and the environment can hold: not empty, no '=', NUL or line end, no blank
    // at either end and no '#' in front (which would make the line a comment).
    static bool isValidName(const QString& name);
    // A value the file can hold on one line: no NUL or line end.
    static bool isValidValue(const QString& value);

    // The value stored for the name; none when the name or the file is missing.
    static std::optional<QString> read(const QString& name);

    // Stores the value for the name (an empty value stays, as an empty variable); a null value
    // removes the name. Removing a name that is not there succeeds without writing. False for an
    // invalid name or value, an unreadable file or a failed write.
    static bool write(const QString& name, const QString& value);
};
