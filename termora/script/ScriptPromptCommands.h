#pragma once
// ScriptPromptCommands: the commands that talk to the user: "askfor" (the modeless prompt,
// CTermoraScriptPromptDialog), "msgbox", "checklist" (the modal CCheckListDialog), "textbox" (the
// modeless CTextBoxDialog) and "closewindow", and the callbacks of the modeless windows.
//
// A password answer is typed or stored like any other, and its variable is marked secret, so
// reports show it masked. "closewindow" closes only text boxes of this program.

#include "termora/script/ScriptResult.h"

class CTermoraScript;
struct ScriptStatement;

class ScriptPromptCommands
{
public:
    static ScriptResult CmdAskFor(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdMsgBox(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdCheckList(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdTextBox(CTermoraScript& script, ScriptStatement& statement);
    static ScriptResult CmdCloseWindow(CTermoraScript& script, ScriptStatement& statement);

    // The prompt's OK: the answer (in the script's state) to its variable or typed into the
    // session; the script goes on.
    static void OnPromptOk(CTermoraScript& script);
    // Back in a prompt or a text box: on at the back label, or the script ends cancelled when
    // the label has gone.
    static void OnBack(CTermoraScript& script);
};
