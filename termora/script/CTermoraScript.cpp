/*
 * Runs one script from reading its file to its end, a slice at a time on the event loop. Start
 * loads and parses the lines and posts the first step; Step then dispatches statements until the
 * script ends, waits or uses up its time slice, and each posted event brings it back. Handlers
 * steer it by their ScriptResult and by changing m_current, the index of the statement last begun.
 * End may be called from several places, so m_ended lets it act once, and deletion is posted
 * because callers up the stack still use the object. ScriptCallGuard covers the calls that can be
 * interrupted by such events.
 */
#include "termora/script/ScriptStringIds.h"
#include "termora/script/CTermoraScript.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "platform/MessageBox.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/CTermoraScriptConverter.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandTable.h"
#include "termora/script/ScriptDates.h"
#include "termora/script/ScriptFileReader.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptGlobalStore.h"
#include "termora/script/ScriptHost.h"
#include "termora/script/ScriptText.h"

#include <QFileInfo>
#include <QProcess>
#include <chrono>
#include <cstring>

// Counts the script's own calls; when the outermost one returns, a deletion that came meanwhile
// is posted again and a session lost meanwhile ends the script.
class ScriptCallGuard
{
public:
    explicit ScriptCallGuard(CTermoraScript& script) : m_script(script) { ++m_script.m_depth; }
    ~ScriptCallGuard()
    {
        // Inner guards only count down, for example ReportError called from within Step; the
        // held-back work waits until no such call is left on the stack.
        if (--m_script.m_depth > 0)
            return;
        // End makes a guard of its own, which brings the depth back to 0 and runs this destructor
        // again; m_ended is set by then, so it does not recurse.
        if (m_script.m_sessionLost && !m_script.m_ended)
            m_script.End(ScriptCancelled);
        if (m_script.m_deleteWanted)
            m_script.m_frame.PostScriptEvent(m_script.m_id, true);
    }
    // A copy would lower the depth without having raised it.
    ScriptCallGuard(const ScriptCallGuard&) = delete;
    ScriptCallGuard& operator=(const ScriptCallGuard&) = delete;

private:
    CTermoraScript& m_script;
};

using namespace scriptids;

namespace {

// What a report shows in place of a password's value.
const QString kMasked = QStringLiteral("********");

QString Text(std::uint16_t id)
{
    return LoadResourceString(id);
}

} // namespace

// m_parser is constructed from m_enhanced, which works only while m_enhanced is declared before it
// in the class; members are initialised in declaration order.
CTermoraScript::CTermoraScript(ScriptHost& host, ScriptFrame& frame, std::uint32_t id,
                               std::uint32_t timerId, int storeNumber, SessionAutomation* session,
                               std::uint32_t parentId)
    : m_host(host),
      m_frame(frame),
      m_id(id),
      m_timerId(timerId),
      m_storeNumber(storeNumber),
      m_session(session),
      m_parentId(parentId),
      m_enhanced(!frame.ScriptEnhancementsDisabled()),
      m_parser(m_enhanced),
      m_automation(std::make_unique<ScriptAutomationState>())
{
    if (m_session)
        m_session->AddObserver(this);
    LoadGlobals();
    // Set after the globals are loaded, so the script starts with 0 here whatever the load
    // brought.
    SetVariable(QStringLiteral("$FILEERROR"), QStringLiteral("0"));
    // A short date format the locale cannot give in numbers (the C locale's names a month, for
    // one) leaves the script the ISO order.
    m_userDateFormat = ScriptDates::UserShortDateFormat();
    m_dateFormat = m_userDateFormat.isEmpty() ? QString::fromLatin1(ScriptDates::kIsoFormat)
                                              : m_userDateFormat;
}

CTermoraScript::~CTermoraScript()
{
    // Its open dialogs and DDE conversations go first: they hold the script.
    m_automation.reset();
    m_frame.KillScriptTimer(m_timerId);
    // A running "command" ends with its script, unheard.
    if (m_command)
        m_command->disconnect();
    // Destroying a QProcess that still runs kills it and can emit its signals; the disconnect
    // keeps them from reaching a script that is half destroyed.
    m_command.reset();
    if (m_session) {
        // The mark is cleared only when it is this script's own, since another script may be
        // running on the session by now.
        if (m_host.RunningScript(m_session) == this)
            m_host.SetRunningScript(m_session, nullptr);
        m_session->RemoveObserver(this);
    }
    // An included script hands its globals back; a top-level one ends its family's store.
    if (m_parentId != 0)
        SaveGlobals();
    else
        ScriptGlobalStore::Write(StoreName(), QString());
}

// The number is padded to three digits: 7 gives OrvaneScript007. Scripts created with the same
// store number share one store.
QString CTermoraScript::StoreName() const
{
    return QString::asprintf("OrvaneScript%.3d", m_storeNumber);
}

// Quoted arguments may hold blanks, and a doubled quote inside them stands for one: "a b" c gives
// two arguments. A quote that is never closed takes the rest of the text. An empty argument ends
// the list, so an unquoted a followed by two blanks and b yields only a.
QStringList CTermoraScript::SplitArguments(const QString& text)
{
    QStringList arguments;
    QString rest = text;
    while (!rest.isEmpty()) {
        QString argument;
        if (rest[0] == u'"') {
            int i = 1;
            while (i < rest.size()) {
                if (rest[i] == u'"') {
                    if (i + 1 < rest.size() && rest[i + 1] == u'"') {
                        argument.append(u'"');
                        i += 2;
                        continue;
                    }
                    break;
                }
                argument.append(rest[i]);
                ++i;
            }
            rest = ScriptText::TrimLeft(rest.mid(i + 1));
        } else {
            const qsizetype blank = rest.indexOf(u' ');
            argument = blank < 0 ? rest : rest.left(blank);
            rest = blank < 0 ? QString() : rest.mid(blank + 1);
        }
        if (argument.isEmpty())
            break;
        arguments.append(argument);
    }
    return arguments;
}

// Asks the host again after each Retry, because the other script may have ended while the box was
// open. Without a session there is nothing to wait for. False means that the user gave up.
bool CTermoraScript::WaitForSessionFree(SessionAutomation* session)
{
    while (session) {
        CTermoraScript* running = m_host.RunningScript(session);
        if (!running || running == this)
            return true;
        const QString text = FormatString(Text(IDS_SESSION_BUSY), running->Path(), running->Path());
        if (platform::messageBox(text, QString(), platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION,
                                 m_frame.DialogParent())
            != platform::IDRETRY)
            return false;
    }
    return true;
}

bool CTermoraScript::Start(const QString& arguments, bool addToRecent)
{
    ScriptCallGuard guard(*this);
    if (!WaitForSessionFree(m_session))
        return false;
    // The whole text is tried as a path first, so a file name with blanks needs no quotes; it is
    // then the only argument. Otherwise the text is split and its first part is the path.
    if (QFileInfo::exists(arguments)) {
        m_path = arguments;
        SetVariable(QStringLiteral("$ARGC"), QStringLiteral("1"));
        SetVariable(QStringLiteral("$ARG0"), m_path);
    } else {
        const QStringList split = SplitArguments(arguments);
        for (int i = 0; i < split.size(); ++i) {
            // Raised with each argument, so it ends as the number of arguments; with none it is
            // not set here.
            SetVariable(QStringLiteral("$ARGC"), QString::number(i + 1));
            SetVariable(QStringLiteral("$ARG%1").arg(i), split[i]);
        }
        m_path = split.isEmpty() ? QString() : split[0];
        if (m_path.isEmpty() || !QFileInfo::exists(m_path)) {
            platform::messageBox(FormatString(Text(IDS_UNABLE_TO_RUN), m_path), QString(),
                                 platform::MB_OK | platform::MB_ICONEXCLAMATION,
                                 m_frame.DialogParent());
            return false;
        }
    }
    // Paths written for either system: the name follows the last "/" or "\".
    const qsizetype cut = std::max(m_path.lastIndexOf(u'/'), m_path.lastIndexOf(u'\\'));
    // For "dir/sub\a.mac" the name is "a.mac" and the folder "dir/sub\", separator included. With
    // no separator, cut is -1 and the whole path is the name.
    m_name = m_path.mid(cut + 1);
    m_folder = cut < 0 ? QString() : m_path.left(cut + 1);
    for (;;) {
        int error = 0;
        if (ScriptFileReader::ReadLines(m_path, m_lines, error))
            break;
        const QString text = FormatString(Text(IDS_FILE_OPEN_FAILURE), m_path,
                                          QString::fromLocal8Bit(std::strerror(error)));
        if (platform::messageBox(text, QString(), platform::MB_RETRYCANCEL | platform::MB_ICONEXCLAMATION,
                                 m_frame.DialogParent())
            != platform::IDRETRY)
            return false;
    }
    CTermoraScriptConverter converter(m_frame.SettingsStore(), m_frame.DialogParent());
    // May change m_lines, so it comes before the statements are built from them.
    if (converter.Convert(m_path, m_lines) == CTermoraScriptConverter::Outcome::Refused)
        return false;
    // The session is claimed only now, after the steps that can fail, so a script that does not
    // start leaves no mark on it.
    if (m_session)
        m_host.SetRunningScript(m_session, this);
    m_statements = m_parser.BuildStatements(m_lines);
    if (addToRecent)
        m_frame.AddRecentScript(m_path);
    // False asks for a step and true for deletion. The first statement therefore runs after Start
    // has returned.
    m_frame.PostScriptEvent(m_id, false);
    return true;
}

void CTermoraScript::Step()
{
    ScriptCallGuard guard(*this);
    // Statements that go on at once run in one slice of time; then the loop turns (input,
    // paints, other scripts) before the next step.
    const auto sliceEnd = std::chrono::steady_clock::now() + m_host.TimeSlice();
    if (m_progressFormat.isEmpty())
        m_progressFormat = Text(IDS_PROCESSING_LINE);
    for (;;) {
        if (m_ended)
            return;
        if (m_sessionLost) {
            End(ScriptCancelled);
            return;
        }
        // Execution goes on after m_current. This is what lets a jump store the label's index and
        // a retry step back by one.
        int index = m_current + 1;
        const ScriptStatement* statement = nullptr;
        while (!statement) {
            // Kept up to date while statements without a command are skipped, so m_current never
            // points behind the statement being run.
            m_current = index;
            if (index >= int(m_statements.size())) {
                End(ScriptCompleted);
                return;
            }
            if (!m_statements[index].command.isEmpty())
                statement = &m_statements[index];
            ++index;
        }
        m_statusText = FormatString(m_progressFormat, statement->lineNumber, int(m_lines.size()),
                                    m_path);
        ShowStatus(ScriptFrame::StatusPace::Progress);
        // Line numbers count from 1 and m_lines from 0; a number outside the text is simply not
        // traced.
        if (statement->lineNumber >= 1 && statement->lineNumber <= m_lines.size()) {
            QString source = m_lines[statement->lineNumber - 1];
            source.replace(u'\t', u' ').replace(u'%', u' ');
            TraceLine(source);
        }
        // The handler works on a copy. It gets a reference it may write through, and the stored
        // statement must stay as parsed for the next time a jump leads to it.
        ScriptStatement running = *statement;
        const ScriptResult result = Dispatch(running);
        if (m_ended)
            return;
        switch (result) {
        case ScriptCancelled:
        case ScriptCompleted:
            End(result);
            return;
        case ScriptContinue:
            // Gives up the slice early when a deletion or a lost session is pending; the posted
            // step then comes back through the checks at the top.
            if (m_deleteWanted || m_sessionLost || std::chrono::steady_clock::now() >= sliceEnd) {
                m_frame.PostScriptEvent(m_id, false);
                return;
            }
            break;
        case ScriptDestroyed:
            // This way out does not go through End: saved outputs are not restored, no closing
            // status is shown and the parent is not told. Only the claim on the session is
            // released before the host discards the script.
            m_ended = true;
            if (m_session && m_host.RunningScript(m_session) == this)
                m_host.SetRunningScript(m_session, nullptr);
            m_host.Discard(m_id);
            return;
        default:
            // The script waits: its line shows now, whatever the pace held back.
            ShowStatus(ScriptFrame::StatusPace::Now);
            return;
        }
    }
}

// Without a session the line goes to the frame, and it is traced only at Progress pace, so the
// repeat at Now pace when the script starts to wait is not traced twice. With a session it is held
// back while a transfer is active.
void CTermoraScript::ShowStatus(ScriptFrame::StatusPace pace)
{
    if (!m_session) {
        m_frame.ShowFrameStatus(m_statusText, pace);
        if (pace == ScriptFrame::StatusPace::Progress)
            TraceLine(m_statusText);
    } else if (!m_session->Transfer().active) {
        m_frame.ShowSessionStatus(*m_session, m_statusText, pace);
    }
}

ScriptResult CTermoraScript::Dispatch(ScriptStatement& statement)
{
    const ScriptCommand* row = ScriptCommandTable::Find(statement.command);
    if (!row)
        return ReportError(statement, FormatString(Text(IDS_INVALID_COMMAND), statement.command),
                           false);
    // A single parameter in parentheses is a call written like a function. Assignments are exempt,
    // as their value may itself be an expression in parentheses.
    if (m_enhanced && statement.parameters.size() == 1 && statement.command != u"=") {
        const QString& parameter = statement.parameters[0];
        if (parameter.startsWith(u'(')) {
            if (parameter.endsWith(u')'))
                return CallCommandAsFunction(statement, *row, parameter);
            return ReportError(statement, Text(IDS_MISSING_PAREN), false);
        }
    }
    // With kValues set the parameters already are values and must not be evaluated again.
    if (statement.expressions && !(statement.flags & ScriptStatement::kValues))
        return DispatchWithExpressions(statement, *row);
    return row->handler(*this, statement);
}

ScriptResult CTermoraScript::DispatchWithExpressions(ScriptStatement& statement,
                                                     const ScriptCommand& row)
{
    // The command gets each expression's value as a quoted literal (quotes inside doubled), so
    // its other parameters are read as written and the value is never read as script text.
    ScriptStatement evaluated = statement;
    evaluated.expressions = 0;
    // Bit i of the mask marks parameter i as an expression. The bound of 64 matches the width of
    // the mask; a wider shift would be undefined.
    for (int i = 0; i < int(evaluated.parameters.size()) && i < 64; ++i) {
        if (!(statement.expressions & (quint64(1) << i)))
            continue;
        QString error;
        QString value = EvaluateExpression(statement, statement.parameters[i], error);
        if (!error.isEmpty()) {
            // The error equals the last report when the evaluation has already shown it. The
            // user's answer to that box is returned, so the same error does not bring up a second
            // one.
            if (error == m_lastErrorReport)
                return m_lastErrorResult;
            return ReportError(statement, error, false);
        }
        // The value say "hi" becomes "say ""hi""", which reads back as the original text.
        value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        evaluated.parameters[i] = u'"' + value + u'"';
    }
    return row.handler(*this, evaluated);
}

void CTermoraScript::End(ScriptResult result)
{
    ScriptCallGuard guard(*this);
    if (m_ended)
        return;
    // Set before anything else happens, so a second call, from a guard or from Cancel, finds it
    // and returns.
    m_ended = true;
    m_frame.KillScriptTimer(m_timerId);
    m_statusText = FormatString(Text(IDS_SCRIPT_COMPLETE), m_path);
    SessionAutomation* session = m_session;
    if (session)
        for (int output = 0; output < int(m_savedOutputs.size()); ++output)
            if (!m_savedOutputs[output].name.isEmpty())
                m_frame.SetSessionOutputFile(*session, output, m_savedOutputs[output]);
    if (session) {
        if (m_host.RunningScript(session) == this)
            m_host.SetRunningScript(session, nullptr);
        m_frame.ShowSessionStatus(*session, m_statusText, ScriptFrame::StatusPace::Now);
    } else {
        m_frame.ShowFrameStatus(m_statusText, ScriptFrame::StatusPace::Now);
    }
    m_frame.PostScriptEvent(m_id, true);
    // The parent is looked up by id, since it may be gone. It gets the session this script ended
    // with, which need not be the one it started with.
    if (CTermoraScript* parent = m_host.Find(m_parentId))
        parent->IncludeReturned(result, m_path, session);
}

// OK in the error box tries the timer again and Cancel gives up. ScriptSuspended makes Step return
// without posting another step.
ScriptResult CTermoraScript::StartTimer(ScriptStatement& statement, std::uint32_t milliseconds)
{
    for (;;) {
        if (m_frame.SetScriptTimer(m_timerId, milliseconds))
            return ScriptSuspended;
        if (ReportError(statement, Text(IDS_TIMER_FAILED), false) != ScriptContinue)
            return ScriptCancelled;
    }
}

// Setting the same session again does nothing, which avoids observing it twice. The old session is
// released before the new one is claimed. No check is made for another script on the new session;
// WaitForSessionFree is the call for that.
void CTermoraScript::SetSession(SessionAutomation* session)
{
    if (session == m_session)
        return;
    if (m_session) {
        if (m_host.RunningScript(m_session) == this)
            m_host.SetRunningScript(m_session, nullptr);
        m_session->RemoveObserver(this);
    }
    m_session = session;
    if (m_session) {
        m_session->AddObserver(this);
        m_host.SetRunningScript(m_session, this);
    }
}

void CTermoraScript::SessionClosing()
{
    // Inside the session's notice: forget it, and end on the next turn of the loop.
    m_host.ForgetSession(m_session);
    m_session = nullptr;
    m_sessionLost = true;
    m_frame.PostScriptEvent(m_id, false);
}

ScriptResult CTermoraScript::ReportError(const ScriptStatement& statement, const QString& message,
                                         bool offerRetry)
{
    // While the box is open the session may close or a deletion may arrive; the guard holds both
    // back until the outermost call returns.
    ScriptCallGuard guard(*this);
    QString report;
    if (m_session)
        report += FormatString(Text(IDS_REPORT_SESSION), m_frame.SessionNumber(*m_session));
    const QString command = m_enhanced && statement.command == u"="
                                ? statement.target + QStringLiteral(" =")
                                : statement.command;
    report += FormatString(Text(IDS_REPORT_HEADER), m_path, statement.lineNumber, command);
    for (int n = 0; n < statement.parameters.size(); ++n) {
        const QString& parameter = statement.parameters[n];
        report += FormatString(Text(IDS_REPORT_PARAMETER), unsigned(n + 1), parameter);
        if (parameter.startsWith(u'$') && !(statement.flags & ScriptStatement::kValues)) {
            QString value = parameter;
            // The lookup replaces the name in value by what the variable holds. It is shown only
            // if that is neither empty nor the name itself.
            QString error;
            GetVariableValue(value, error);
            if (!value.isEmpty() && value != parameter) {
                bool secret = false;
                // Looks for the secret's name anywhere in the parameter, so a longer text
                // containing it is masked as well.
                for (const QString& name : m_secrets)
                    secret = secret || parameter.contains(name);
                report += QStringLiteral(" (%1)").arg(secret ? kMasked : value);
            }
        }
        report += u'\n';
    }
    report += u'\n';
    report += message;
    // A password's value shows nowhere in a report, wherever it stands.
    for (const QString& name : m_secrets) {
        const auto found = m_variables.find(name);
        // Empty values are skipped, because replacing an empty text would insert the mask
        // throughout the report.
        if (found != m_variables.end() && !found->second.isEmpty())
            report.replace(found->second, kMasked);
    }
    // Kept with the answer below, so DispatchWithExpressions can recognise an error the user has
    // already seen.
    m_lastErrorReport = report;
    ScriptResult result;
    if (offerRetry) {
        const int answer = platform::messageBox(
            report, QString(), platform::MB_ABORTRETRYIGNORE | platform::MB_ICONEXCLAMATION,
            m_frame.DialogParent());
        if (answer == platform::IDRETRY) {
            // Step adds one before it runs a statement: from 7 this goes to 6, and statement 7
            // runs again. Ignore leaves the index alone and goes on with the next one.
            --m_current;
            result = ScriptContinue;
        } else {
            result = answer == platform::IDIGNORE ? ScriptContinue : ScriptCancelled;
        }
    } else {
        const int answer = platform::messageBox(
            report, QString(), platform::MB_OKCANCEL | platform::MB_ICONEXCLAMATION,
            m_frame.DialogParent());
        result = answer == platform::IDOK ? ScriptContinue : ScriptCancelled;
    }
    m_lastErrorResult = result;
    return result;
}

ScriptResult CTermoraScript::ReportString(const ScriptStatement& statement, int id)
{
    return ReportError(statement, Text(std::uint16_t(id)), false);
}

ScriptResult CTermoraScript::JumpToLabel(ScriptStatement& statement, const QString& label)
{
    QString value = label;
    QString error;
    ParameterValue(statement, value, error);
    const int index = ScriptParser::FindLabel(m_statements, value);
    // Only values below -1 mean that the label was not found. An index of -1 is valid and makes
    // Step go on with statement 0.
    if (index < -1)
        return ReportError(statement, FormatString(Text(IDS_LABEL_NOT_FOUND), value), false);
    m_jumpOrigin = m_current;
    m_current = index;
    return ScriptContinue;
}

// Brings a waiting script back to Step through the event loop, not by a direct call. An ended
// script is not stepped again.
void CTermoraScript::Resume()
{
    if (!m_ended)
        m_frame.PostScriptEvent(m_id, false);
}

// Takes ownership; a process held before is destroyed by the assignment.
void CTermoraScript::SetCommandProcess(std::unique_ptr<QProcess> process)
{
    m_command = std::move(process);
}

void CTermoraScript::Cancel()
{
    End(ScriptCancelled);
}

// Called from the End of the included script while that object still exists. On success this
// script takes over the session the other ended with and posts its next step; otherwise it reports
// the failure and ends too.
void CTermoraScript::IncludeReturned(ScriptResult result, const QString& path,
                                     SessionAutomation* session)
{
    ScriptCallGuard guard(*this);
    if (m_ended)
        return;
    if (result == ScriptCompleted) {
        LoadGlobals();
        if (session != m_session && session)
            SetSession(session);
        // Needed even when the session is unchanged, as the included script cleared its mark when
        // it ended.
        if (m_session)
            m_host.SetRunningScript(m_session, this);
        m_frame.PostScriptEvent(m_id, false);
        return;
    }
    ScriptStatement statement;
    // The include statement supplies the line and parameters for the report; outside the list an
    // empty statement stands in.
    if (m_current >= 0 && m_current < int(m_statements.size()))
        statement = m_statements[m_current];
    const ScriptResult answer =
        ReportError(statement, FormatString(Text(IDS_INCLUDE_CANCELLED), path), false);
    // Either answer ends this script, and with a result other than ScriptCompleted, so its own
    // parent reports and ends in turn.
    End(answer == ScriptCompleted ? ScriptCancelled : answer);
}

// The session passed on may be null; ShowStatus traces in just that case.
void CTermoraScript::TraceLine(const QString& text)
{
    m_frame.TraceScriptLine(m_session, text);
}
