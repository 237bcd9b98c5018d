#pragma once
// ScriptScreenCommands: the commands that wait on the host screen and act on it as the keyboard
// and the mouse do: "waitfor" (the scan dialog, CTermoraScriptScanDlg), "wait", "type", "key",
// "cursorto" and "editselect". Typing and keys go through the session's own key path
// (SessionAutomation), so intercepts, type-ahead and recording see them as the user's.
//
// "waitfor" holds at most ten text and label pairs: more are refused with a report, as is a pair
// whose label is empty. "key" waits for a locked keyboard by retrying every 100 ms.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptScreenCommands
{
public:
    static ScriptResult CmdWaitFor(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdWait(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdType(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdKey(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdCursorTo(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdEditSelect(CTermoraScript& script, ScriptStatement& statement);

    // The scan dialog found a paired text: on to its label (the next step is posted), or the
    // report of a label that is not in the script.
    static void GotoScanLabel(CTermoraScript& script);
};
