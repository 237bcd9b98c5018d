#pragma once

#include <QString>
#include <QStringList>

// The view application of the options: the program that opens local files and downloads for
// viewing. The setting is a program with arguments ("gedit --new-window"; a part with blanks in
// double quotes), or the path of a program that exists, blanks and all. It is never handed to a
// shell: the program gets its arguments and then the file as separate arguments.
namespace ViewApplication {

// The program and its arguments from the setting; empty when the setting is empty, in which case
// the desktop's handler opens the file.
QStringList Command(const QString& setting);

// Starts the command with the file as its last argument, in the folder, without waiting; 0 or
// the errno of RunShellCommand (shown in a message box with errorDialog).
int Start(const QStringList& command, const QString& file, const QString& folder, bool errorDialog);

} // namespace ViewApplication
