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
// after the "then" of a one-line "if" is kept as written. The parser reports nothing: odd text becomes an odd statement that reports when it
// runs; an unclosed quote or parenthesis takes the rest of the line. Each step consumes at least
// one character, so no text makes it loop.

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
    bool IsComment(const QString& line) const;
    // The position at which the parameters begin, -1 when the line holds no command.
    int ParseCommand(ScriptStatement& statement, const QStringList& lines, int lineIndex) const;
    // One parameter: the position of the next one, the line's length when the statement ends on
    // this line, 0 when it continues on the next line.
    int ParseParameters(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                        int position, int parameter) const;
    // All parameters from the position on; the index of the last line the statement uses.
    int ParseAllParameters(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                           int position) const;
    // The same for "filetransfer": each parameter is "keyword=value".
    int ParseFileTransferLines(ScriptStatement& statement, const QStringList& lines,
                               int lineIndex, int position) const;

    // The index to store as the current statement to run the labelled one next (the label's own
    // index when it stands alone), -2 when the label is empty or not found. Exact comparison.
    static int FindLabel(const std::vector<ScriptStatement>& statements, const QString& label);
    // From `start`, the first statement of the command whose first parameter equals `first`
    // without regard to case (when given); -1 when none.
    static int FindStatement(const std::vector<ScriptStatement>& statements, const QString& command,
                             const std::optional<QString>& first, int start);

private:
    int ParseLoop(ScriptStatement& statement, const QStringList& lines, int lineIndex,
                  int position, bool fileTransfer) const;

    bool m_enhanced;
};
