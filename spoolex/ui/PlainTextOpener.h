#pragma once
// Opens a spool or log file as plain text, whatever it holds: the files come from the network, and
// one holding HTML must not reach a browser that fetches what it names. The program is, in this
// order, the user's $VISUAL, then $EDITOR, each in a terminal emulator; else the application the
// desktop has for text/plain (asked of xdg-mime, never chosen from the file's content), started
// with the file as its argument. No shell runs and nothing of the file's name or content becomes
// a command word.

#include <QString>
#include <QStringList>

class PlainTextOpener
{
public:
    // Starts the viewer for the file; a failure is shown in a message box. 0 or an errno
    // (EOPNOTSUPP: nothing opens plain text here).
    static int Open(const QString& path);

    // The command (program first) for the path: the editor in the terminal, else the desktop's
    // text/plain application; empty when there is neither.
    static QStringList Command(const QString& path);
    // The words of a desktop entry's Exec value (its escapes and quoting undone), with the file
    // fields (%f %F %u %U) replaced by the path, %% by '%', and the other field codes dropped;
    // a value without a file field gets the path appended. Empty for a malformed value.
    static QStringList ExecCommand(const QString& exec, const QString& path);
    // The Exec value of the desktop file (name.desktop) in the applications folders of the XDG
    // data folders; empty when none is found. terminal: whether the program needs a terminal.
    static QString DesktopExec(const QString& desktopFileName, bool* terminal = nullptr);
};
