/*
 * Deletes the scan, prompt and text box windows that are still open when a script's state is
 * destroyed.
 */
#include "termora/script/ScriptAutomationState.h"

#include "termora/script/CTermoraScriptPromptDialog.h"
#include "termora/script/CTermoraScriptScanDlg.h"
#include "termora/script/CTextBoxDialog.h"
#include "termora/script/ScriptDdeClient.h"
#include "termora/script/ScriptLineReader.h"

// Defined here because the unique_ptr members need ScriptDdeClient and ScriptLineReader as
// complete types.
ScriptAutomationState::ScriptAutomationState() = default;

ScriptAutomationState::~ScriptAutomationState()
{
    // Told first, so that closing them calls nothing back on the script.
    if (scanDialog) {
        scanDialog->Detach();
        delete scanDialog.data();
    }
    if (promptDialog) {
        promptDialog->Detach();
        delete promptDialog.data();
    }
    if (textBox) {
        textBox->Detach();
        delete textBox.data();
    }
}
