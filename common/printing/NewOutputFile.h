#pragma once
// A print-to-file output made new for one job: created exclusively (O_EXCL), never over a file
// that exists, and never through a link (the folders above it taken by platform::WritePlace's
// rule). When the name is taken, a number goes before its
// extension ("out.txt", then "out-2.txt", "out-3.txt", ...), so jobs that expand to one name
// each keep a file of their own.

#include <QFile>
#include <QString>

// Opens `file` for writing on the new file; `path` becomes the name used. 0, or the errno of the
// failure (EEXIST once every numbered name is taken).
int OpenNewOutputFile(QFile& file, QString& path);

// The names tried, in order: number 1 is the path itself, then the numbers from 2 up to
// kMostOutputNumbers before the extension.
inline constexpr int kMostOutputNumbers = 100000;
QString NumberedOutputName(const QString& path, int number);
