/*
 * Walks script text character by character to match quotes and parentheses and to cut arguments or
 * tokens off its front. FindClosingParen and NextArgument leave quoted stretches to
 * FindClosingQuote, so commas and parentheses inside quotes don't count. The cutting functions
 * shorten the caller's string, so a loop can call them until it is empty; there an unclosed quote
 * or parenthesis takes the rest of the text.
 */
#include "termora/script/ScriptText.h"

int ScriptText::FindClosingQuote(const QString& text, int i)
{
    for (int j = i + 1; j < text.size(); ++j) {
        if (text[j] != u'"')
            continue;
        // In "a""b" searched from 0, the pair at 2 and 3 is stepped over and the answer is 5.
        if (j + 1 < text.size() && text[j + 1] == u'"') {
            ++j;
            continue;
        }
        return j;
    }
    return -1;
}

int ScriptText::FindClosingParen(const QString& text, int i)
{
    int depth = 1;
    for (int j = i + 1; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == u'"') {
            const int close = FindClosingQuote(text, j);
            if (close < 0)
                return -1;
            j = close;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 1)
                return j;
            --depth;
        }
    }
    return -1;
}

QString ScriptText::TrimLeft(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r'
                               || text[i] == u'\n'))
        ++i;
    return text.mid(i);
}

QString ScriptText::NextArgument(QString& text)
{
    text = TrimLeft(text);
    int i = 0;
    while (i < text.size() && text[i] != u',') {
        if (text[i] == u'"') {
            const int close = FindClosingQuote(text, i);
            i = close < 0 ? int(text.size()) : close + 1;
        } else if (text[i] == u'(') {
            const int close = FindClosingParen(text, i);
            i = close < 0 ? int(text.size()) : close + 1;
        } else {
            ++i;
        }
    }
    const QString argument = text.left(i);
    // mid past the end gives an empty string, so the last argument, with no comma after it, leaves
    // the text empty.
    text = text.mid(i + 1);
    return argument;
}

QString ScriptText::TakeRawToken(QString& text)
{
    text = TrimLeft(text);
    int i = 0;
    if (!text.isEmpty() && text[0] == u'"') {
        const int close = int(text.indexOf(u'"', 1));
        i = close < 0 ? int(text.size()) : close + 1;
    } else {
        while (i < text.size() && !IsBlank(text[i]) && text[i] != u',') {
            if (text[i] == u'(') {
                // The first parenthesis raises this to 1, so f(a,(b)) comes off as one token
                // despite its comma.
                int depth = 0;
                while (i < text.size()) {
                    if (text[i] == u'(')
                        ++depth;
                    else if (text[i] == u')' && --depth == 0)
                        break;
                    ++i;
                }
                if (i < text.size())
                    ++i;
                continue;
            }
            ++i;
        }
    }
    const QString token = text.left(i);
    text = text.mid(i + 1);
    return token;
}

QString ScriptText::ReadQuotedText(const QString& text, int& index)
{
    if (index < 0 || index >= text.size() || text[index] != u'"')
        return text;
    QString result;
    int j = index + 1;
    while (j < text.size()) {
        if (text[j] == u'"') {
            if (j + 1 < text.size() && text[j + 1] == u'"') {
                result.append(u'"');
                j += 2;
                continue;
            }
            break;
        }
        result.append(text[j]);
        ++j;
    }
    // Without a closing quote the index ends at the text's size, which tells a caller that the
    // quote was left open.
    index = j;
    return result;
}
