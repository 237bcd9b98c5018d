#pragma once
// ScriptPattern: the wildcard patterns of scripts (the comparison LIKE or "~", the searches of
// "$FIND(" and of the text commands).
//
// A pattern matches the beginning of a text: "#" a decimal digit, "?" a letter a-z or A-Z, "*" any
// run of characters (the first place where the rest of the pattern matches; a final "*" takes the
// whole rest), "[...]" one character of a list ("!" first negates; "a-c" a range except in the
// list's last two characters; "\abc\" an item of several characters compared at the position,
// which still advances one character), anything else itself. The matcher places each part after a
// "*" at its first fit, which is what trying every later position gives, so its work grows with
// text length times pattern length and never exponentially; a "[" without its "]" fails the
// pattern without reading past it.

#include <QString>
#include <QStringView>

class ScriptPattern
{
public:
    // The number of text characters the pattern matched at the start of the text, 0 when it does
    // not match (and for an empty pattern).
    static int MatchPattern(QStringView text, QStringView pattern);
    // True when the search text holds one of ? * # [.
    static bool HasWildcards(QStringView search);
    // The index of the first match at or after `start`, -1 when none; the matched length in
    // `length` (the search text's for a plain search).
    static int FindText(QStringView text, QStringView search, int start, int* length = nullptr);
};
