#pragma once
// Starting programs and opening documents, folders and addresses the way the desktop does, and
// the folder picker.
//
// No command line is ever built and no shell runs: a program gets its parameters as separate
// arguments, exactly as given.

#include <QString>
#include <QStringList>

class QWidget;

// Runs the verb on the file, without waiting for what it starts:
// - a program (an executable binary or script, given with its path or found on PATH) is started
//   with the parameters, in the folder (the current one when empty);
// - anything else (a document or folder, relative to the folder; an address such as
//   https://... or mailto:...) is opened with the desktop's application for it.
// Only the verb "open" (or none) exists here. showCommand (a window show state) has no use on
// this desktop. With errorDialog a failure is also shown in a message box. Returns 0, or an errno:
// ENOENT for a missing file or folder, ENOTDIR for a folder that is not one, EOPNOTSUPP for another
// verb or when the desktop has no application for the file, ENOEXEC when the program did not
// start.
int RunShellCommand(const QString& verb, const QString& file, const QStringList& parameters,
                    int showCommand, bool errorDialog, const QString& folder);

// Opens a document, folder or address with the desktop's application for it, like
// RunShellCommand("open", ...) without parameters, folder or error dialog, but never starts a
// program: the names it opens may come from outside (a host, a news feed). An executable program
// or a desktop entry (which starts one) gives EACCES, and so does an address whose scheme is not
// http, https, mailto, ftp or file; a bare name is not looked up on PATH.
int ShellOpen(const QString& fileOrAddress, int showCommand);

// The folder picker, starting at the initial folder (the current folder when empty). Returns the
// chosen folder ending in '/' (the root stays "/"), or an empty text when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& initialFolder, const QString& title);
