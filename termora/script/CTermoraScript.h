#pragma once
// CTermoraScript: one running script. It lives on the GUI thread and runs its statements in steps;
// between steps the thread returns to the message loop. A step runs statements until one waits
// or ends the script, or until the host's time slice is over (ScriptHost::TimeSlice), so a long
// loop leaves the window free to handle input and paint. A step starts when the frame hands the
// script's id back (ScriptFrame::PostScriptEvent, ScriptHost::OnScriptEvent) or when its one-shot
// timer expires. A command that waits returns ScriptSuspended and whoever ends the wait posts the
// next step. Each statement's line goes to the status as progress, which the frame may hold back;
// when the script waits or ends, its status shows at once.
//
// Its source files:
//   CTermoraScript.cpp            life, Start, Step, Dispatch, End, reports, jumps, timers
//   CTermoraScriptValues.cpp      variables, built-in variables, "$" functions, the global store
//   CTermoraScriptExpressions.cpp expressions, arithmetic, commands as functions, comparisons
//   CTermoraScriptAreas.cpp       screen areas and dialog placement in parameters
// The commands are rows of ScriptCommandTable with handlers of their own (ScriptControlCommands).
//
// Safety: the script reaches its session only through SessionAutomation and hears its closing as
// a SessionObserver (then it forgets the session and ends cancelled on its next turn). It is ended
// at most once; ScriptHost deletes it only on the delete message and never while one of its own
// calls runs (a message box's nested loop), and scripts find each other (the includer) by id.

#include "platform/ReachedFolder.h"
#include "termora/engine/ports/SessionObserver.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptParser.h"
#include "termora/script/ScriptResult.h"
#include "termora/script/ScriptStatement.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QProcess;
class ScriptHost;
class SessionAutomation;
struct ScriptAutomationState;
struct ScriptCommand;

class CTermoraScript : public SessionObserver
{
public:
    // The default placement of a script dialog: mode (0 none, 1 work area pixels, 2 frame pixels,
    // 3 cells from the cursor, 4 row and column) and coordinates.
    struct Placement
    {
        int mode = 0;
        int x = 0;
        int y = 0;
    };
    enum Dialog { AskFor, WaitFor, CheckList, TextBox };

    // The host gives the id, the timer id and the store number; use ScriptHost to create one.
    CTermoraScript(ScriptHost& host, ScriptFrame& frame, std::uint32_t id, std::uint32_t timerId,
                   int storeNumber, SessionAutomation* session, std::uint32_t parentId);
    ~CTermoraScript() override;
    CTermoraScript(const CTermoraScript&) = delete;
    CTermoraScript& operator=(const CTermoraScript&) = delete;

    // ---- Run model ----
    bool Start(const QString& arguments, bool addToRecent);
    void Step();
    ScriptResult Dispatch(ScriptStatement& statement);
    void End(ScriptResult result);
    ScriptResult StartTimer(ScriptStatement& statement, std::uint32_t milliseconds);
    void SetSession(SessionAutomation* session);
    // Asks Retry or Cancel while another script runs on the session; false on Cancel.
    bool WaitForSessionFree(SessionAutomation* session);
    ScriptResult ReportError(const ScriptStatement& statement, const QString& message,
                             bool offerRetry);
    ScriptResult ReportString(const ScriptStatement& statement, int id);
    ScriptResult JumpToLabel(ScriptStatement& statement, const QString& label);
    void Resume();
    void Cancel();
    void IncludeReturned(ScriptResult result, const QString& path, SessionAutomation* session);
    void TraceLine(const QString& text);

    // ---- Values (CTermoraScriptValues.cpp) ----
    int GetVariableValue(QString& value, QString& error);
    // The value of one of the statement's parameters: GetVariableValue, except that a statement
    // whose parameters are values already (ScriptStatement::kValues) leaves them as they stand.
    int ParameterValue(const ScriptStatement& statement, QString& value, QString& error);
    void ResolveVariableName(QString& name);
    void SetVariable(const QString& name, const QString& value);
    void SetGlobal(const QString& name, const QString& value);
    void LoadGlobals();
    void SaveGlobals();
    // A variable filled from a password prompt: its value is masked in error reports.
    void MarkSecret(const QString& name) { m_secrets.insert(name); }
    const std::map<QString, QString>& Variables() const { return m_variables; }
    // The first token of an inner list, its name resolved and its quotes removed.
    QString TakeToken(QString& text);

    // ---- Expressions (CTermoraScriptExpressions.cpp) ----
    int Tokenize(const QString& expression, int& position, QString& token, QString& error);
    QString EvaluateExpression(const ScriptStatement& statement, const QString& expression,
                               QString& error);
    QString Calculate(const ScriptStatement& statement, const QString& text, QString& error);
    // The value of a "$" function or substring written "$NAME(...)" in an expression: each
    // argument an expression, its value passed on as data. False with the error text.
    bool CallValue(const ScriptStatement& statement, QString& call, QString& error);
    ScriptResult CallCommandAsFunction(ScriptStatement& statement, const ScriptCommand& row,
                                       const QString& arguments);
    // An ordinary command whose parameters hold expressions (ScriptStatement::expressions): run
    // with their values, or the evaluation's error reported.
    ScriptResult DispatchWithExpressions(ScriptStatement& statement, const ScriptCommand& row);
    static bool CompareValues(const QString& left, const QString& op, const QString& right,
                              bool ignoreCase, QString& error);

    // ---- Screen areas and placement (CTermoraScriptAreas.cpp) ----
    bool ParseScreenArea(const QString& text, int rect[4], bool& rectangleForm);
    // The same for the area's items (row, column, length or last row, last column, "rect").
    bool ScreenAreaOfItems(const QStringList& items, int rect[4], bool& rectangleForm);
    // The items of a comma list as written; of a value (`isValue`), its parts as they stand.
    void CollectList(const QString& text, QStringList& items, bool isValue = false);
    int ParseWindowPos(const QString& option, QString& error, QPoint& position, QSize* size,
                       int parameter);
    QPoint PlaceWindow(int x, int y, int mode) const;

    // ---- State the commands use ----
    ScriptHost& Host() { return m_host; }
    ScriptFrame& Frame() { return m_frame; }
    SessionAutomation* Session() const { return m_session; }
    std::uint32_t Id() const { return m_id; }
    std::uint32_t TimerId() const { return m_timerId; }
    std::uint32_t ParentId() const { return m_parentId; }
    int StoreNumber() const { return m_storeNumber; }
    QString StoreName() const;
    const QString& Path() const { return m_path; }
    const QString& Name() const { return m_name; }
    const QString& Folder() const { return m_folder; }
    bool Enhanced() const { return m_enhanced; }
    bool Ended() const { return m_ended; }
    int CurrentStatement() const { return m_current; }
    void SetCurrentStatement(int index) { m_current = index; }
    int JumpOrigin() const { return m_jumpOrigin; }
    void SetJumpOrigin(int index) { m_jumpOrigin = index; }
    bool BranchTaken() const { return m_branchTaken; }
    void SetBranchTaken(bool taken) { m_branchTaken = taken; }
    const std::vector<ScriptStatement>& Statements() const { return m_statements; }
    QStringList& SourceLines() { return m_lines; }
    const ScriptParser& Parser() const { return m_parser; }
    const QString& DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString& format) { m_dateFormat = format; }
    Placement& DialogPlacement(Dialog dialog) { return m_placements[dialog]; }
    const QString& LastErrorReport() const { return m_lastErrorReport; }
    ScriptResult LastErrorResult() const { return m_lastErrorResult; }
    // The script is inside one of its own calls (a step, an end, a report).
    bool InCall() const { return m_depth > 0; }
    void WantDelete() { m_deleteWanted = true; }
    // The folder of the next "run" (emptied by every "run").
    const QString& RunDirectory() const { return m_runDirectory; }
    void SetRunDirectory(const QString& folder) { m_runDirectory = folder; }
    // The session's output file (0 log, 1 printer, 2 clipboard) from before the script's first
    // "filespec" for it; set back when the script ends unless its name is empty.
    ScriptFrame::OutputFile& SavedOutputFile(int output) { return m_savedOutputs[output]; }
    // The folder of the file "putstring" writes, kept from one line to the next while the script
    // runs (a line is one open, not a walk of its path).
    platform::ReachedFolder& WrittenFolder() { return m_writtenFolder; }
    // The child process of a running "command" (the script waits for it; it ends with the script).
    QProcess* CommandProcess() const { return m_command.get(); }
    void SetCommandProcess(std::unique_ptr<QProcess> process);
    QProcess* ReleaseCommandProcess() { return m_command.release(); }

    // The state of the commands that drive sessions, wait, prompt and talk DDE.
    ScriptAutomationState& Automation() { return *m_automation; }

    // SessionObserver: the session goes away.
    void SessionClosing() override;

    // Arguments split as Start splits a text that names no file; exposed for tests.
    static QStringList SplitArguments(const QString& text);

private:
    friend class ScriptCallGuard;
    QString ValueOfBuiltIn(const QString& name, bool& found);
    // The status text to the session's status line or, without a session, the frame's.
    void ShowStatus(ScriptFrame::StatusPace pace);
    // The value of an argument of a "$" function written in a call: a quoted one loses its quotes.
    QString ArgumentValue(const QString& written);
    // The value of "$NAME(...)" as written in `value`: the "$" function `name`, else a substring
    // of the variable `name`, else `value` looked up as a name. `inner` is the text between the
    // parentheses as written, `arguments` its arguments' values; those are data and are never
    // read again as script text. `evaluated`: they are values of expressions (each may stand
    // for several items of a screen area), not of the tokens of `inner`.
    void ValueOfCall(QString& value, const QString& name, const QString& inner,
                     const QStringList& arguments, bool evaluated, QString& error);
    bool CallFunction(const QString& name, const QString& inner, const QStringList& arguments,
                      bool evaluated, QString& value);
    // A variable or built-in variable by name (resolved first), cut to `count` characters from
    // the 1-based `start` when both are above 0; the error text when there is none.
    void ValueOfName(QString& value, QString name, int start, int count, QString& error);

    ScriptHost& m_host;
    ScriptFrame& m_frame;
    std::uint32_t m_id;
    std::uint32_t m_timerId;
    int m_storeNumber;
    SessionAutomation* m_session = nullptr;
    std::uint32_t m_parentId;
    QString m_path;
    QString m_name;
    QString m_folder;
    QString m_statusText;
    // "Script processing line %i of %i: %s", loaded at the first step.
    QString m_progressFormat;
    bool m_enhanced = true;
    bool m_branchTaken = false;
    bool m_ended = false;
    bool m_sessionLost = false;
    bool m_deleteWanted = false;
    int m_depth = 0;
    int m_current = -1;
    int m_jumpOrigin = -1;
    QStringList m_lines;
    ScriptParser m_parser;
    std::vector<ScriptStatement> m_statements;
    QString m_lastErrorReport;
    ScriptResult m_lastErrorResult = ScriptContinue;
    std::map<QString, QString> m_variables;
    std::set<QString> m_secrets;
    // The script's date format ("option DATEFORMAT(") and the user's short date format (empty
    // when the locale's is not one in numbers: the script's then starts as ISO).
    QString m_dateFormat;
    QString m_userDateFormat;
    std::array<Placement, 4> m_placements {};
    QString m_runDirectory;
    std::array<ScriptFrame::OutputFile, 3> m_savedOutputs {};
    platform::ReachedFolder m_writtenFolder;
    std::unique_ptr<QProcess> m_command;
    std::unique_ptr<ScriptAutomationState> m_automation;
};
