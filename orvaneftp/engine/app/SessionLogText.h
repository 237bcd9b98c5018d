#pragma once

#include <QByteArray>
#include <QString>

// Reads the session log files of the Log folder ("%08d.log", written by the windows' session
// logs): the first line is the 21-character time stamp, "Session", a blank and the session's name,
// ended by CR LF. The files may have been cut short, edited or damaged: every read stays within
// the bytes it is given.
namespace SessionLogText {

// Where the session name starts in the first line.
constexpr qsizetype kNameOffset = 29;
// How much of a file the Log Files list reads for the name.
constexpr qsizetype kHeadSize = 1024;

// The session name from the start of a file: the first line up to its first carriage return,
// from the name's position; empty when the line is shorter than that.
QString SessionName(const QByteArray& head);

// The log number of a path: the decimal value of the file name after the last '/' (0 when the
// name does not start with a number, INT_MAX when it is larger); -1 when the path has no '/'.
int LogNumber(const QString& path);

// A whole log split for the viewer: the title is the first line from the name's position, the
// content what follows its CR (and the LF after it). False, and nothing set, for a file shorter
// than the name's position plus one.
bool SplitForViewer(const QByteArray& bytes, QString& title, QString& content);

} // namespace SessionLogText
