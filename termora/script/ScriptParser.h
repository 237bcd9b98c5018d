#pragma once
// ScriptParser: script text to statements, once when a script starts, in one of two syntaxes: the
// enhanced one (indentation, "'" comments, "$x = expression", "command(arguments)", blank-separated
// conditions with "_" continuation) or the plain one (commands at the start of the line, "*"
// comments, quotes removed from parameters).
//
// Comments: enhanced, an empty line or one whose first non-blank is "*" or "'"; plain, an empty
// line or one starting with "*". A word ending or beginning with ":" is a label. Parameters of
// ordinary commands are separated by commas; a comma at the end of a line or followed by white
// space carries the list on to the next line; a "&" after a parameter makes it an expression that
// runs on to the next comma; anything else after a parameter ends the statement. The command
// after the "then" of a one-line "if" is read by its own rules, not the condition's: it takes
// exactly the lines it would take on a line of its own, and is kept as written. The parser
// reports nothing: odd text becomes an odd statement that reports when it runs; an unclosed quote
// or parenthesis takes the rest of the line. Each step consumes at least one character, so no
// text makes it loop.

#include "termora/script/ScriptStatement.h"

#include <QStringList>
#include <optional>
#include <vector>

class ScriptParser
{
public:
    explicit ScriptParser(bool enhanced) : m_enhanced(enhanced) {}

    bool Enhanced() const { return m_enhanced; }

    std::vector<ScriptStatement> BuildStatements(const QStringList& lines) const;
    // One statement from the position `from` of the line on (its command word, its parameters,
    // the lines it continues onto by the command's own rules): the index of the last line it
    // uses.
    int ParseStatement(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                       int from = 0) const;
    bool IsComment(const QString& line) const;
    // The position at which the parameters begin (the command word read from `from` on), -1
    // when the line holds no command.
    int ParseCommand(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                     int from = 0) const;
    // One parameter: the position of the next one, the line's length when the statement ends on
    // this line, 0 when it continues on the next line.
    int ParseParameters(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                        int position, int parameter) const;

    // The index to store as the current statement to run the labelled one next (the label's own
    // index when it stands alone), -2 when the label is empty or not found. Exact comparison.
    static int FindLabel(const std::vector<ScriptStatement>& statements, const QString& label);
    // From `start`, the first statement of the command whose first parameter equals `first`
    // without regard to case (when given); -1 when none.
    static int FindStatement(const std::vector<ScriptStatement>& statements, const QString& command,
                             const std::optional<QString>& first, int start);

private:
    // Where the command after the "then" of an "if" begins (line -1: there is none).
    struct ThenStart
    {
        int line = -1;
        int position = 0;
    };

    // The parameters of one statement, up to the first "then" of an "if" when a command follows
    // it (which `then` then locates); the index of the last line used.
    int ParseLoop(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                  int position, bool fileTransfer, ThenStart& then) const;
    // The parameters from the position on, and the commands after "then" each in turn as a
    // statement of its own (an "if" after "then" may hold another, to any depth: no recursion).
    int ParseChain(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                   int position, bool fileTransfer) const;
    // The command's words follow the holder's "then", and its text as written (up to `last`)
    // becomes the holder's then command.
    static void AttachThenCommand(ScriptStatement& holder, const ScriptStatement& command,
                                  const QStringList& lines, ThenStart start, int last);

    bool m_enhanced;
};
