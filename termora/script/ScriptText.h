#pragma once
// ScriptText: the small scanners that the parser, the values and the expressions of scripts share:
// matching quotes and parentheses and the split of comma lists. None of them reads past its text.

#include <QString>

class ScriptText
{
public:
    // From i + 1, the first double quote not followed by another (a doubled quote is skipped as a
    // pair); -1 when there is none.
    static int FindClosingQuote(const QString& text, int i);
    // From i + 1 with depth 1: a double quote skips to its closing quote (none: the end), "(" adds
    // one, ")" at depth 1 is the answer; -1 when there is none.
    static int FindClosingParen(const QString& text, int i);
    // The first comma-separated argument (quotes and parentheses kept whole, quotes kept), removed
    // from the text together with its comma; leading white space is dropped first.
    static QString NextArgument(QString& text);
    // The first token as written: a quoted one runs to the next double quote (quotes kept), any
    // other to a blank, tab or comma with "(" taking everything to its matching ")"; the token
    // and the one separator after it are removed from the text.
    static QString TakeRawToken(QString& text);
    // The text between the quote at `index` and its closing quote, "" standing for one quote; the
    // index is left on the closing quote. A text without a quote at the index is returned whole.
    static QString ReadQuotedText(const QString& text, int& index);
    // Blank or tab.
    static bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
    // The text without leading blanks, tabs and line ends.
    static QString TrimLeft(const QString& text);
};
