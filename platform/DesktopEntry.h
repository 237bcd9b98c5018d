#pragma once
// Freedesktop Desktop Entry files and the desktop's default applications. Exec values are built
// by the Desktop Entry rules: every argument quoted ('"', '`', '$' and '\' escaped, '%' doubled,
// the value's own escapes on top), so no text can add an argument or a field code. The default
// application of a MIME type (x-scheme-handler/ftp for ftp: links) is the desktop's, asked of and
// set through xdg-mime, run with an argument list (never a shell line).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::DesktopEntry {

// A value of type string: backslash, line ends and tabs escaped.
QString EscapeValue(const QString& text);
// The Exec value of the program and its arguments, with the field codes that follow them (for
// example "%u") appended unquoted.
QString ExecLine(const QString& program, const QStringList& arguments,
                 const QString& fieldCodes = QString());

// The desktop file name ("name.desktop") that opens the MIME type for this user: empty when none
// does, nothing when xdg-mime is missing or fails.
std::optional<QString> DefaultApplication(const QString& mimeType);
// Makes the desktop file (found in the applications folders) the one that opens the MIME type;
// true when xdg-mime did so.
bool SetDefaultApplication(const QString& desktopFileName, const QString& mimeType);

// Writes the entry into $XDG_DATA_HOME/applications as `desktopFileName`, replacing one of that
// name; true on success.
bool WriteApplication(const QString& desktopFileName, const QByteArray& entry);

} // namespace platform::DesktopEntry
