// A macro's text as recording writes it and replay reads it, token by token.
#include "termora/model/CTermoraMacro.h"
#include "termora/model/TerminalFamilies.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList MacroTokens(const QString& text)
{
    CTermoraMacro macro(QStringLiteral("m"));
    macro.SetText(text);
    QStringList tokens;
    int position = 0;
    for (QString token = macro.NextToken(position); !token.isEmpty();
         token = macro.NextToken(position))
        tokens.append(token);
    return tokens;
}

TEST(CTermoraMacroTokens, SplitsRunsKeyTokensAndDoubledBrackets)
{
    struct Case {
        const char* text;
        QStringList tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"ab<Enter>cd", {"ab", "<Enter>", "cd"}},
        {"<Enter><PF3>", {"<Enter>", "<PF3>"}},
        // "<<" ends a run with one "<"; the next character starts the next token.
        {"a<<b", {"a<", "b"}},
        {"<<<Enter>", {"<", "<Enter>"}},
        {"<,,,>x", {"<,,,>", "x"}},
        {"<CursorTo 80>", {"<CursorTo 80>"}},
        // A content ending in ">" is written with three: the token keeps two.
        {"x<a>>>", {"x", "<a>>"}},
        // An unclosed "<" runs to the end; "<>" is a token of two characters.
        {"x<Enter", {"x", "<Enter"}},
        {"<>", {"<>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MacroTokens(QString::fromLatin1(c.text)), c.tokens);
    }
}

TEST(CTermoraMacroTokens, RecordingWritesWhatReplayReads)
{
    CTermoraMacro macro(QStringLiteral("m"));
    macro.RecordChar(u'a');
    macro.RecordChar(u'<');
    macro.RecordChar(u'b');
    macro.RecordChar(13);
    macro.RecordKey(32913, kFamily3278);  // Enter
    macro.RecordKey(50080, kFamily3278);  // the cursor to position 80
    macro.RecordKey(57607, 0);            // a general command
    macro.RecordKey(u'z', kFamily3278);   // a character assignment
    macro.RecordKey(-1, kFamily3278);     // nothing
    EXPECT_EQ(macro.GetText(), QStringLiteral("a<<b<^M><Enter><CursorTo 80><HostPrint>z"));
    EXPECT_EQ(MacroTokens(macro.GetText()),
              (QStringList {"a<", "b", "<^M>", "<Enter>", "<CursorTo 80>", "<HostPrint>", "z"}));
}

} // namespace
