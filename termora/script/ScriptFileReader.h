#pragma once
// ScriptFileReader: a script file's lines. The encoding is the byte-order mark's (UTF-8, UTF-16 LE
// or BE); without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1252 (scripts
// written on Windows). Line ends (LF, CR LF) are removed.

#include <QString>
#include <QStringList>

class ScriptFileReader
{
public:
    // False with the system's error number when the file cannot be read.
    static bool ReadLines(const QString& path, QStringList& lines, int& error);
    static QStringList DecodeLines(const QByteArray& bytes);
};
