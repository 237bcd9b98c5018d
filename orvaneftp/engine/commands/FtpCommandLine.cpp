/*
 * Turns a typed or scripted line into a command index and up to three arguments. Parse clears the
 * result, Split cuts the line into tokens with one moving cursor, and Lookup matches the first
 * token against a name-sorted table in which an abbreviation's rivals stand next to each other.
 */
#include "orvaneftp/engine/commands/FtpCommandLine.h"

#include <cstring>

namespace FtpCommandLine {

namespace {

// Rows must keep the order of the Command enum and stay sorted by name. The help text ids depend
// on the position too.
const Row kCommandTable[kCommandCount] = {
    {"!", true, false, true},           {"?", true, false, false},
    {"ascii", true, false, false},      {"auto", true, false, false},
    {"binary", true, false, false},     {"bye", false, false, false},
    {"cd", false, false, true},         {"close", false, false, false},
    {"delete", false, false, true},     {"dir", false, false, true},
    {"disconnect", false, false, false}, {"exit", false, false, false},
    {"get", false, false, true},        {"goto", true, true, false},
    {"help", true, false, false},       {"if", true, true, false},
    {"lcd", true, false, false},        {"literal", false, false, true},
    {"ls", false, false, true},         {"mkdir", false, false, true},
    {"put", false, false, true},        {"quit", false, false, false},
    {"rename", false, false, true},     {"rmdir", false, false, true},
    {"set", true, false, false},
};

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

void SkipCommandBlanks(const QString& line, int& cursor)
{
    while (cursor < line.size() && IsBlank(line[cursor]))
        ++cursor;
}

bool IsPrefixOf(const QString& text, const char* name)
{
    const QString full = QString::fromLatin1(name);
    return text.size() <= full.size() && full.startsWith(text, Qt::CaseInsensitive);
}

} // namespace

const Row& TableRow(int index)
{
    return kCommandTable[index];
}

QString NextToken(const QString& line, int& cursor)
{
    if (cursor < line.size() && line[cursor] == u'"') {
        // For "a b" c the closing quote is at 4, the token is a b and the cursor moves to 5.
        // Without a closing quote the cursor stops at the line's end.
        const int end = line.indexOf(u'"', cursor + 1);
        const int stop = end < 0 ? int(line.size()) : end;
        const QString token = line.mid(cursor + 1, stop - cursor - 1);
        cursor = end < 0 ? stop : end + 1;
        return token;
    }
    const int start = cursor;
    while (cursor < line.size() && !IsBlank(line[cursor]))
        ++cursor;
    return line.mid(start, cursor - start);
}

void Split(const QString& line, QString& command, QString args[3])
{
    command.clear();
    for (int i = 0; i < 3; ++i)
        args[i].clear();
    if (line.startsWith(u'!')) {
        command = QStringLiteral("!");
        args[0] = line.mid(1);
        return;
    }
    int cursor = 0;
    SkipCommandBlanks(line, cursor);
    command = NextToken(line, cursor);
    for (int i = 0; i < 3; ++i) {
        SkipCommandBlanks(line, cursor);
        // Arguments not reached stay empty from the clearing above; text after the third is
        // ignored.
        if (cursor >= line.size())
            break;
        args[i] = NextToken(line, cursor);
    }
}

int Lookup(const QString& text, bool* needsConnection, bool* local)
{
    // An empty text is a prefix of every name, so it is ruled out first.
    if (text.isEmpty())
        return kUnknown;
    for (int index = 0; index < kCommandCount; ++index) {
        if (!IsPrefixOf(text, kCommandTable[index].name))
            continue;
        // The marks come from the first matching row and are written even when kNotUnique follows;
        // for kUnknown they stay untouched.
        if (needsConnection != nullptr)
            *needsConnection = kCommandTable[index].needsConnection;
        if (local != nullptr)
            *local = kCommandTable[index].local;
        // One look at the next row settles ambiguity because the names are sorted: "di" fits dir
        // and disconnect and gives kNotUnique, "dis" gives 10. The last row returns at once,
        // having no next row to read.
        if (text.size() == int(std::strlen(kCommandTable[index].name)) || index == kCommandCount - 1)
            return index;
        return IsPrefixOf(text, kCommandTable[index + 1].name) ? kNotUnique : index;
    }
    return kUnknown;
}

int Parse(const QString& line, FtpParsedCommand& parsed, QString& command)
{
    parsed = FtpParsedCommand();
    Split(line, command, parsed.arguments);
    if (command.isEmpty())
        return kUnknown;
    bool local = false;
    parsed.index = Lookup(command, nullptr, &local);
    parsed.finished = local;
    return parsed.index;
}

} // namespace FtpCommandLine
