/*
 * Matches text against wildcard patterns, from a fixed start or at the first place that fits.
 * Compile cuts the pattern at each "*" into segments of elements; MatchPattern fits the first
 * segment at the text's start and each later one at its first fit, without ever going back. The
 * result is the number of characters matched, 0 for none. FindText tries this from each position
 * when the search text holds a wildcard, and is a plain search otherwise. Compiled lists are views
 * into the pattern, which must outlive them.
 */
#include "termora/script/ScriptPattern.h"

#include <vector>

namespace {

// One element of a pattern that is not "*": it looks at one text position.
struct Element
{
    // Empty is the list "[]", which takes no character.
    enum Kind { Digit, Letter, List, Literal, Empty } kind = Literal;
    QChar literal;
    QStringView list; // the list's characters between "[" and "]"
};

// One segment: the elements between two "*" (or the pattern's ends).
struct Pattern
{
    std::vector<std::vector<Element>> segments; // segment 0 before the first "*"
    bool finalStar = false;                      // the pattern ends with "*"
    bool valid = true;
};

Pattern Compile(QStringView pattern)
{
    Pattern result;
    result.segments.emplace_back();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*') {
            // "ab*c" gives the segments "ab" and "c"; "ab*" gives one segment and this flag. A
            // leading "*" leaves segment 0 empty.
            if (i == pattern.size() - 1) {
                result.finalStar = true;
                break;
            }
            result.segments.emplace_back();
            continue;
        }
        Element element;
        if (c == u'#') {
            element.kind = Element::Digit;
        } else if (c == u'?') {
            element.kind = Element::Letter;
        } else if (c == u'[') {
            // The first "]" closes the list, so a list can't contain one. An unclosed "[" makes
            // the whole pattern match nothing.
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) {
                result.valid = false;
                return result;
            }
            element.list = pattern.mid(i + 1, close - i - 1);
            element.kind = element.list.isEmpty() ? Element::Empty : Element::List;
            i = close;
        } else {
            element.literal = c;
        }
        result.segments.back().push_back(element);
    }
    return result;
}

// -1: the pattern fails as a whole (a reversed range); 0 no match; 1 match.
int MatchList(QStringView list, QStringView text, qsizetype at)
{
    const QChar c = text[at];
    // A list of one character is that character, even "!" or "-".
    if (list.size() == 1)
        return c == list[0] ? 1 : 0;
    qsizetype i = 0;
    bool negated = false;
    if (list[0] == u'!') {
        negated = true;
        i = 1;
    }
    bool found = false;
    const qsizetype n = list.size();
    while (i < n) {
        // The last two characters stand for themselves, since a range needs two more after its
        // start. This also keeps list[i + 2] inside the list.
        const bool lastTwo = i >= n - 2;
        if (!lastTwo && list[i] == u'\\') {
            qsizetype close = list.indexOf(u'\\', i + 1);
            if (close < 0)
                close = n;
            const QStringView item = list.mid(i + 1, close - i - 1);
            // The item between backslashes is compared as a whole from this position on; the
            // caller still moves on by one character.
            if (!item.isEmpty() && text.mid(at).startsWith(item))
                found = true;
            i = close + 1;
            continue;
        }
        if (!lastTwo && list[i + 1] == u'-') {
            const QChar low = list[i];
            const QChar high = list[i + 2];
            // Equal ends count as reversed too. A hit doesn't end the scan, so a reversed range
            // later in the list is still noticed.
            if (high <= low)
                return -1;
            if (c >= low && c <= high)
                found = true;
            i += 3;
            continue;
        }
        if (c == list[i])
            found = true;
        ++i;
    }
    // For "[!0-9]" and "x" nothing is found but the list is negated, so it matches.
    return found != negated ? 1 : 0;
}

// Matches the segment at `at`: the position after it, -1 no match, -2 the pattern fails.
qsizetype MatchSegment(const std::vector<Element>& segment, QStringView text, qsizetype at)
{
    for (const Element& element : segment) {
        // Tested before every element, so even "[]" needs a character left in the text.
        if (at >= text.size())
            return -1;
        const QChar c = text[at];
        switch (element.kind) {
        case Element::Digit:
            if (c < u'0' || c > u'9')
                return -1;
            ++at;
            break;
        case Element::Letter:
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
                return -1;
            ++at;
            break;
        case Element::Empty:
            break;
        case Element::List: {
            const int matched = MatchList(element.list, text, at);
            if (matched < 0)
                return -2;
            if (matched == 0)
                return -1;
            ++at;
            break;
        }
        case Element::Literal:
            if (c != element.literal)
                return -1;
            ++at;
            break;
        }
    }
    return at;
}

} // namespace

int ScriptPattern::MatchPattern(QStringView text, QStringView pattern)
{
    if (pattern.isEmpty())
        return 0;
    const Pattern compiled = Compile(pattern);
    if (!compiled.valid)
        return 0;
    qsizetype at = MatchSegment(compiled.segments[0], text, 0);
    if (at < 0)
        return 0;
    for (std::size_t s = 1; s < compiled.segments.size(); ++s) {
        // A "*" that is not the last: the text must not be at its end; the segment after it is
        // placed at its first fit from here to the last character.
        if (at >= text.size())
            return 0;
        qsizetype found = -1;
        // The "*" may cover nothing. For "a*b*c" on "a1b2c3" the segments end at 1, 3 and 5, and
        // the result is 5.
        for (qsizetype q = at; q < text.size(); ++q) {
            const qsizetype end = MatchSegment(compiled.segments[s], text, q);
            // A reversed range ends the whole match; later positions are not tried.
            if (end == -2)
                return 0;
            if (end >= 0) {
                found = end;
                break;
            }
        }
        if (found < 0)
            return 0;
        at = found;
    }
    if (compiled.finalStar)
        at = text.size();
    // A match without characters, such as "*" on an empty text, is given as 1, because 0 means no
    // match.
    return at > 0 ? int(at) : 1;
}

bool ScriptPattern::HasWildcards(QStringView search)
{
    for (const QChar c : search)
        if (c == u'?' || c == u'*' || c == u'#' || c == u'[')
            return true;
    return false;
}

int ScriptPattern::FindText(QStringView text, QStringView search, int start, int* length)
{
    if (start < 0)
        start = 0;
    if (!HasWildcards(search)) {
        // An empty search text is never found, whereas indexOf alone would find it at the start.
        const qsizetype found = search.isEmpty() ? -1 : text.indexOf(search, start);
        if (found >= 0 && length)
            *length = int(search.size());
        return int(found);
    }
    for (qsizetype at = start; at < text.size(); ++at) {
        // The first start that fits wins: "?#" in "1a2" fails at 0 and matches two characters at
        // 1. The length is written only on a hit.
        const int matched = MatchPattern(text.mid(at), search);
        if (matched > 0) {
            if (length)
                *length = matched;
            return int(at);
        }
    }
    return -1;
}
