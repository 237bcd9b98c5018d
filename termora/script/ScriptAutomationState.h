#pragma once
// ScriptAutomationState: what a script keeps for the commands that drive sessions and talk to the
// user: the screen wait, the long wait, the pending connect number, the saved printer, the
// transfer poll, the prompt's answer and target, the back label, its open dialogs, its DDE
// conversations and the pipe a "getstring" waits on. The dialogs are guarded pointers: one that
// closed itself is null, and the script's end destroys those still open (ScriptAutomationState's
// destructor).

#include "termora/script/ScriptSessionPort.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class CTermoraScriptScanDlg;
class CTermoraScriptPromptDialog;
class CTextBoxDialog;
class ScriptDdeClient;
class ScriptLineReader;

struct ScriptAutomationState
{
    ScriptAutomationState();
    ~ScriptAutomationState();
    ScriptAutomationState(const ScriptAutomationState&) = delete;
    ScriptAutomationState& operator=(const ScriptAutomationState&) = delete;

    // A "waitfor" holds at most this many text and label pairs.
    static constexpr int kPairCapacity = 10;

    // "waitfor": the texts and their labels (no labels in single-text mode), the text found last.
    QStringList scanTexts;
    QStringList scanLabels;
    QString matchedText;
    // "wait": milliseconds still to come after the current timer period.
    int remainingWait = 0;
    // "session": the number for the next "connect", -1 none.
    int connectNumber = -1;
    // "setprt": the printer before the first change.
    bool printerSaved = false;
    ScriptSessionPort::PrinterSettings savedPrinter;
    // "filetransfer": a transfer of the script runs; "sslconnect": the handshake's outcome.
    bool transferActive = false;
    bool tlsPending = false;
    bool tlsDone = false;
    QString tlsError;
    // "command": why the command interpreter could not be started (reported when the same
    // statement runs again); empty while nothing is to be reported.
    QString commandFailure;
    // "getstring" of a pipe whose line has not come yet, and the statement that runs again once
    // it has (or the pipe's writers have gone).
    std::unique_ptr<ScriptLineReader> lineReader;
    int lineReaderStatement = -1;
    // "askfor" and "textbox".
    QString answer;
    QString answerTarget;
    bool answerSecret = false;
    QString backLabel;

    QPointer<CTermoraScriptScanDlg> scanDialog;
    QPointer<CTermoraScriptPromptDialog> promptDialog;
    QPointer<CTextBoxDialog> textBox;
    std::unique_ptr<ScriptDdeClient> dde;
};
