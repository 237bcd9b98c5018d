#pragma once
// ScriptFileCommands: the commands on files: "getstring" (one numbered line of a text file into a
// variable; also a function), "putstring" (one line appended to or written into a text file),
// "filestat" (whether a file opens with the given modes; also a function) and "filespec" (the
// session's log, printer and clipboard output files, set back when the script ends).
//
// "$FILEERROR" tells the file commands' outcome with fixed numbers: 0 success; when a file does
// not open, the C run-time's error number (2 no such file, 13 access denied, 20 not a folder, 21 a
// folder, 28 no space, 38 name too long, ...); 14 when "getstring" reads past the end; when
// "putstring" fails while writing, the file error cause (FileErrorCause: 5 access denied, 13 disk
// full, ...). With an error label the script jumps there instead of showing a report.
//
// Encodings: "getstring" reads by byte-order mark, else UTF-8, else Windows-1252. "putstring"
// writes CREATE and APPEND as Windows-1252, CREATEU as UTF-16 little-endian with a byte-order
// mark; APPENDU to an existing file keeps its encoding (its byte-order mark's, Windows-1252 without
// one; an empty file gets UTF-16 with the mark). Every line written ends with CR LF.
//
// "getstring" reads by the rule for what is read to be sent out (ScriptLineReader): another user's
// link, pipe or device where other users may write is refused (13, and the report says what was
// refused); the user's own pipe is read as its writer writes, the script waiting meanwhile without
// holding the window (inside an expression, which cannot wait, it is reported instead).
//
// "filestat" opens the file with the access the modes ask for, by the same rules as the reads and
// writes; the sharing words are accepted but Linux files have no sharing modes to test.

#include "termora/script/ScriptResult.h"

#include <QString>

class CTermoraScript;
struct ScriptStatement;

class ScriptFileCommands
{
public:
    static ScriptResult CmdGetString(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdPutString(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdFileStat(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdFileSpec(CTermoraScript& script, ScriptStatement& statement);

    // The C run-time's number for an errno value of a failed open.
    static int RuntimeErrorNumber(int error);
    // Opens the file with the access (0 read, 1 write, 2 read and write) and closes it: the file
    // error cause, 0 when it opened, 2 when it does not exist.
    static int TryOpen(const QString& path, int access);
};
