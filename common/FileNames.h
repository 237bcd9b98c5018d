#pragma once
// File names built from the names users give to sessions, keyboard maps, colour schemes, macros and
// toolbars. A character that may not stand in a file name becomes a blank, so the name keeps its
// length and never reaches another folder ('/' is one of those characters).

#include <QString>
#include <QStringView>

// CleanFileNamePart(base) + "." + CleanFileNamePart(extension).
QString MakeFileName(const QString& base, const QString& extension);

// True when every character passes IsFileNameChar; an empty text is valid.
bool IsValidFileName(QStringView text);

// True for letters and digits; false for / \ : * ? " < > | and the apostrophe; true for every other
// character (blank, full stop, hyphen, underscore, ampersand, ...).
bool IsFileNameChar(QChar c);

// A copy of the text with every character that fails IsFileNameChar replaced by a blank.
QString CleanFileNamePart(const QString& text);

// A file name in a folder: the folder (with or without its trailing '/') and the name joined by
// one '/'; an empty folder gives the name alone.
QString PathInFolder(const QString& folder, const QString& fileName);

// A file of a numbered series: "folder/name.NNN.ext", the number (at least three digits, more
// once it passes 999, so a long series never comes back to an earlier file) before the name's
// last extension, or at the end of a name without one.
QString NumberedFileName(const QString& path, int number);
