#pragma once
// The tokeniser used for settings lines, separated lists, command lines and key lists: each call
// cuts the first piece off the source together with its separator. A caller takes pieces until
// the source is empty; two adjacent separators give an empty piece, and a trailing separator
// leaves an empty source without producing an empty last piece.

#include <QString>
#include <QStringList>
#include <QStringView>

// The text before the first separator; the source loses that text and the separator. Without a
// separator the whole source is returned and the source becomes empty.
QString SplitAtChar(QString& source, QChar separator);

// The same, with the first character of the source that is in the set as the separator (one
// character is removed). An empty set returns the whole source.
QString SplitAtAnyOf(QString& source, QStringView separators);

// The value of the first entry "key=value" of the list whose key equals the key without regard to
// case; the key is the text before the first '=', so "a=b=c" has the value "b=c" and an entry
// without '=' is all key with an empty value. With remove set, the entry found leaves the list.
// The default when no entry matches.
QString LookupKeyValue(QStringList& list, const QString& key, const QString& defaultText,
                       bool remove);

// The text on one line, for a settings file: each line break (CR LF, or one of CR, LF, VT, FF, NEL
// and the Unicode line and paragraph separators) becomes one blank.
QString OneLine(const QString& text);
