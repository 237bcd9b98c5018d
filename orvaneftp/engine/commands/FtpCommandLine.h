#pragma once

#include <QString>

#include <cstdint>

// The command language of the "ftp> " prompt and of script files: a line split into a command
// and up to three arguments, and the command table with its lookup by unique prefix.
struct FtpParsedCommand
{
    int index = -1;
    QString arguments[3];
    // The command finished without waiting for the server; the prompt or the script goes on.
    bool finished = false;
};

namespace FtpCommandLine {

// Command indexes, in table order.
enum Command {
    kShell = 0, kHelpList = 1, kAscii = 2, kAuto = 3, kBinary = 4, kBye = 5, kCd = 6,
    kClose = 7, kDelete = 8, kDir = 9, kDisconnect = 10, kExit = 11, kGet = 12, kGoto = 13,
    kHelp = 14, kIf = 15, kLcd = 16, kLiteral = 17, kLs = 18, kMkdir = 19, kPut = 20,
    kQuit = 21, kRename = 22, kRmdir = 23, kSet = 24,
};
constexpr int kCommandCount = 25;
constexpr int kUnknown = -1;
constexpr int kNotUnique = -2;
// String id of a command's help text: this + its index.
constexpr uint16_t kHelpStringBase = 30000;

struct Row
{
    const char* name;
    bool local;
    bool scriptOnly;
    bool needsConnection;
};
const Row& TableRow(int index);

// Splits the line: "!" takes the rest of the line unchanged as its argument; otherwise blank-
// separated tokens, a double-quoted token running to the next quote (or the end).
void Split(const QString& line, QString& command, QString args[3]);
// The next token from the cursor (blanks before it skipped by the caller).
QString NextToken(const QString& line, int& cursor);
// The command's index, kUnknown or kNotUnique; the row's marks when found.
int Lookup(const QString& text, bool* needsConnection = nullptr, bool* local = nullptr);
// Split and look up: the parsed command (finished = the row's local mark); the command text.
int Parse(const QString& line, FtpParsedCommand& parsed, QString& command);

} // namespace FtpCommandLine
