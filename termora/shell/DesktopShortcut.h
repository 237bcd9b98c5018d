#pragma once
// A desktop shortcut to the program: a Desktop Entry file "<name>.desktop" in the user's desktop
// folder, starting the program with its arguments. Every argument is quoted by the Desktop Entry
// rules (double quotes; '"', '`', '$' and '\' escaped; '%' doubled; the value's own escapes on
// top), so no session name can add an argument or a field code.

#include <QString>
#include <QStringList>

namespace DesktopShortcut {

// The Exec value of the program and its arguments.
QString ExecLine(const QString& program, const QStringList& arguments);
// The whole file.
QByteArray Entry(const QString& name, const QString& program, const QStringList& arguments,
                 const QString& workingFolder);
// The file's path in the folder (the desktop folder when empty); empty when there is no desktop
// folder.
QString FilePath(const QString& name, const QString& folder = QString());
// Writes the file into the folder (the desktop folder when empty), replacing one of the same
// name, by the rule for names written for the user (platform::WritePlace): 0 on success, else
// the errno (EACCES for what the rule refused).
int Create(const QString& name, const QString& program, const QStringList& arguments,
           const QString& workingFolder, const QString& folder = QString());

} // namespace DesktopShortcut
