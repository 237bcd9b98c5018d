/*
 * Shows the dialogs with which a script asks or tells the user something. CmdMsgBox and
 * CmdCheckList run their dialog to its end and return the outcome directly. CmdAskFor and a
 * waiting CmdTextBox instead leave their window in the script's ScriptAutomationState and return
 * suspended; the script goes on later through Resume, as in OnPromptOk, which delivers the answer,
 * or OnBack, which jumps to the label of the back button. That state therefore has to be complete
 * before a command suspends.
 */
#include "termora/script/ScriptPromptCommands.h"

#include "platform/MessageBox.h"
#include "termora/dialogs/CCheckListDialog.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/script/CTermoraScriptPromptDialog.h"
#include "termora/script/CTextBoxDialog.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandHelpers.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptParser.h"

#include <QPointer>

using namespace scriptids;
using namespace scriptcommand;

namespace {

// A "BACKBUTTON(label)" option: the label checked against the script; false with `result` set
// when it was reported.
bool ReadBackButton(CTermoraScript& script, const ScriptStatement& statement, int parameter,
                    QString& label, ScriptResult& result)
{
    // Parameter numbers count from 1, as in the reports; the list counts from 0.
    const QString& option = statement.parameters[parameter - 1];
    const qsizetype open = option.indexOf(u'(');
    // Takes what lies between the parentheses and drops the last character as the closing one:
    // BACKBUTTON(Start) has 17 characters with "(" at 10, so 5 characters from 11 on give Start.
    QString inner = option.mid(open + 1, option.size() - open - 2);
    label = script.TakeToken(inner);
    if (label.isEmpty()) {
        result = ReportId(script, statement, IDS_INVALID, parameter);
        return false;
    }
    // Only results below -1 mean that the label is missing; -1 itself is a valid place. Checking
    // now reports a bad label before any window appears, not when the button is pressed.
    if (ScriptParser::FindLabel(script.Statements(), label) < -1) {
        result = ReportId(script, statement, IDS_LABEL_NOT_FOUND, label);
        return false;
    }
    return true;
}

// True when the statement assigns the command's result to a target, a form that only enhanced
// scripts have.
bool IsFunctionForm(const CTermoraScript& script, const ScriptStatement& statement)
{
    return script.Enhanced() && !statement.target.isEmpty();
}

} // namespace

// Reads its parameters in a fixed order: the prompt, then "password", then a variable for the
// answer, then up to three options in any order. Without a variable or target, the answer is typed
// into the session by OnPromptOk.
ScriptResult ScriptPromptCommands::CmdAskFor(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 5, result))
        return result;
    // The answer comes later, so an expression cannot have it.
    if (statement.flags & ScriptStatement::kInExpression)
        return ScriptSuspended;
    const QStringList& parameters = statement.parameters;
    ScriptAutomationState& state = script.Automation();
    // Left over from an earlier prompt, the target would receive an answer meant for the session.
    state.answerTarget.clear();
    const CTermoraScript::Placement defaults = script.DialogPlacement(CTermoraScript::AskFor);
    int mode = defaults.mode;
    QPoint position(defaults.x, defaults.y);
    bool password = false;
    int next = 1; // 0-based index of the next parameter to look at
    // Recognized only directly after the prompt; further back the same word is taken as the
    // initial text.
    if (parameters.size() >= 2 && Value(script, statement, parameters[1]).compare(u"password", Qt::CaseInsensitive) == 0) {
        password = true;
        next = 2;
    }
    QString initial;
    // The target's present value starts the box; it is a variable name, also in a statement of
    // values, so it is looked up.
    bool initialFromTarget = false;
    // The target takes the answer here, so a "$" parameter is not read as the answer's variable
    // but falls to the options as initial text. A target of "$" alone does not count as a
    // variable.
    if (IsFunctionForm(script, statement) && statement.target != u"$") {
        state.answerTarget = statement.target;
        initial = statement.target;
        initialFromTarget = true;
    } else if (next < parameters.size() && parameters[next].startsWith(u'$')) {
        state.answerTarget = parameters[next];
        initial = parameters[next];
        ++next;
    }
    bool back = false;
    // Window position, back button and initial text may come in any order; when one is repeated,
    // the later one wins.
    for (int options = 0; options < 3 && next < parameters.size(); ++options, ++next) {
        const QString& parameter = parameters[next];
        if (IsOption(parameter, u"WINDOWPOS(")) {
            QString error;
            mode = script.ParseWindowPos(parameter, error, position, nullptr, next + 1);
            if (!error.isEmpty())
                return Report(script, statement, error);
        } else if (IsOption(parameter, u"BACKBUTTON(")) {
            QString label;
            if (!ReadBackButton(script, statement, next + 1, label, result))
                return result;
            state.backLabel = label;
            back = true;
        } else {
            // An initial text given outright replaces the present value of the target in the box,
            // while the answer still goes to the target.
            initial = parameter;
            initialFromTarget = false;
        }
    }
    if (next < parameters.size())
        return ReportId(script, statement, IDS_INVALID, next + 1);
    // Modes from 3 up are dropped when there is no session; mode 0 opens the dialog without a
    // chosen position.
    if (!script.Session() && mode >= 3)
        mode = 0;
    // With no variable, the session is the only place the answer could go.
    if (state.answerTarget.isEmpty() && !script.Session())
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    // Resolved now, so the name is settled before the script suspends and OnPromptOk can use it as
    // it is.
    if (!state.answerTarget.isEmpty())
        script.ResolveVariableName(state.answerTarget);
    if (!initial.isEmpty()) {
        if (initialFromTarget) {
            // A variable without a value is no error here: the box just starts empty.
            QString error;
            script.GetVariableValue(initial, error);
            if (!error.isEmpty())
                initial.clear();
        } else {
            initial = Value(script, statement, initial);
        }
        if (initial.startsWith(u'$'))
            initial.clear();
    }
    state.answerSecret = password;
    const QString prompt = Value(script, statement, parameters[0]);
    // There is one prompt per script; an older one is removed before its pointer is overwritten.
    if (state.promptDialog)
        delete state.promptDialog.data();
    state.promptDialog = new CTermoraScriptPromptDialog(
        script.Frame().DialogParent(), script, prompt, password, initial, mode != 0,
        script.PlaceWindow(position.x(), position.y(), mode), back);
    return ScriptSuspended;
}

// Second half of CmdAskFor: expects the text in state.answer and sends it to the variable that
// CmdAskFor chose or, without one, to the session as typed characters.
void ScriptPromptCommands::OnPromptOk(CTermoraScript& script)
{
    ScriptAutomationState& state = script.Automation();
    state.promptDialog.clear();
    const QString answer = state.answer;
    if (!state.answerTarget.isEmpty()) {
        // A password's variable shows masked in reports.
        if (state.answerSecret)
            script.MarkSecret(state.answerTarget);
        // Stored after the mark, so a password is never in the variable unmarked.
        script.SetVariable(state.answerTarget, answer);
        state.answerTarget.clear();
    } else if (SessionAutomation* session = script.Session()) {
        // Typing may bring the session to its end; the token expires with it, and the check before
        // each character keeps the loop from using a session that is gone.
        const std::weak_ptr<const void> life = session->LifeToken();
        for (const QChar character : answer) {
            if (life.expired())
                break;
            session->TypeCharacter(character.unicode());
        }
    }
    // The answer is not kept beyond its use.
    state.answer.fill(u' ');
    state.answer.clear();
    // Last, because the script may go straight on to another prompt that uses the same state.
    script.Resume();
}

// Continues at the label kept in backLabel and stores no answer. The label is looked up afresh; if
// it is not found, the script ends as cancelled instead of continuing at a wrong place.
void ScriptPromptCommands::OnBack(CTermoraScript& script)
{
    const int index = ScriptParser::FindLabel(script.Statements(), script.Automation().backLabel);
    if (index < -1) {
        script.End(ScriptCancelled);
        return;
    }
    script.SetCurrentStatement(index);
    script.Resume();
}

ScriptResult ScriptPromptCommands::CmdMsgBox(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 3, result))
        return result;
    const QStringList& parameters = statement.parameters;
    const QString text = Value(script, statement, parameters[0]);
    unsigned icon = platform::MB_ICONEXCLAMATION;
    if (parameters.size() >= 2) {
        // Upper and lower case are alike. An empty word keeps the exclamation icon, so a title can
        // be given without choosing an icon; an unknown word is reported as parameter 2.
        const QString word = Value(script, statement, parameters[1]).toUpper();
        if (word == u"ICONSTOP")
            icon = platform::MB_ICONSTOP;
        else if (word == u"ICONQUESTION")
            icon = platform::MB_ICONQUESTION;
        else if (word == u"ICONEXCLAMATION" || word.isEmpty())
            icon = platform::MB_ICONEXCLAMATION;
        else if (word == u"ICONINFORMATION")
            icon = platform::MB_ICONINFORMATION;
        else if (word == u"ICONNONE")
            icon = 0;
        else
            return ReportId(script, statement, IDS_INVALID, 2);
    }
    const QString title = parameters.size() >= 3 ? Value(script, statement, parameters[2])
                                                  : QStringLiteral("Termora");
    // A title given as an empty text opens the box without a parent window; a missing title
    // becomes the program's name and keeps the parent.
    const int answer = platform::messageBox(text, title, platform::MB_OKCANCEL | icon,
                                            title.isEmpty() ? nullptr : script.Frame().DialogParent());
    // Any answer but OK cancels the script, not just this command.
    return answer == platform::IDOK ? ScriptContinue : ScriptCancelled;
}

// Takes the prompt and then pairs of a text and a variable, with options allowed between the
// pairs. The upper count of 33 is the prompt and 16 pairs, 1 + 2 * 16; each option uses up one of
// these places.
ScriptResult ScriptPromptCommands::CmdCheckList(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 3, 33, result))
        return result;
    const QStringList& parameters = statement.parameters;
    const QString prompt = Value(script, statement, parameters[0]);
    const CTermoraScript::Placement defaults = script.DialogPlacement(CTermoraScript::CheckList);
    int mode = defaults.mode;
    QPoint position(defaults.x, defaults.y);
    bool back = false;
    QString backLabel;
    QStringList texts;
    QStringList variables;
    for (int i = 1; i < parameters.size(); ++i) {
        const QString& parameter = parameters[i];
        if (IsOption(parameter, u"WINDOWPOS(")) {
            QString error;
            mode = script.ParseWindowPos(parameter, error, position, nullptr, i + 1);
            if (!error.isEmpty())
                return Report(script, statement, error);
        } else if (IsOption(parameter, u"BACKBUTTON(")) {
            if (!ReadBackButton(script, statement, i + 1, backLabel, result))
                return result;
            back = true;
        } else {
            const QString text = Value(script, statement, parameter);
            if (i + 1 >= parameters.size())
                return ReportId(script, statement, IDS_MISSING);
            // The variable's own name is needed, so it is not evaluated. At i = 1 it stands at
            // index 2, which the report calls parameter 3, hence i + 2.
            QString variable = parameters[i + 1];
            if (!variable.startsWith(u'$'))
                return ReportId(script, statement, IDS_NOT_VARIABLE, i + 2);
            script.ResolveVariableName(variable);
            // Steps over the variable, so the loop comes next to a text or an option.
            ++i;
            // A pair with an empty text is left out of the dialog and its variable keeps its
            // value, though the variable must still be well formed. The two lists grow together,
            // so an index means the same item in both.
            if (!text.isEmpty()) {
                texts.append(text);
                variables.append(variable);
            }
        }
    }
    if (texts.size() > CCheckListDialog::kMaxItems)
        return ReportId(script, statement, IDS_TOO_MANY);
    CCheckListDialog dialog(script.Frame().DialogParent());
    dialog.SetPrompt(prompt);
    dialog.SetBack(back);
    if (mode != 0)
        dialog.SetPosition(script.PlaceWindow(position.x(), position.y(), mode));
    for (int i = 0; i < texts.size(); ++i) {
        const auto found = script.Variables().find(variables[i]);
        // Ticked at the start only when the variable holds exactly 1, the value stored below for a
        // ticked item; an unset variable starts unticked.
        dialog.AddItem(i, texts[i], found != script.Variables().end() && found->second == u"1");
    }
    // On cancel, no variable has been changed yet.
    if (!dialog.DoModal())
        return ScriptCancelled;
    if (dialog.Back()) {
        const int index = ScriptParser::FindLabel(script.Statements(), backLabel);
        if (index < -1)
            return ScriptCancelled;
        // Going back drops the ticks. The script is not suspended here, so setting the place and
        // returning is enough and Resume is not called.
        script.SetCurrentStatement(index);
        return ScriptContinue;
    }
    // Unticked items are written too, as 0, so no old value remains. Where two items share a
    // variable, the later one decides.
    for (int i = 0; i < texts.size(); ++i)
        script.SetVariable(variables[i], dialog.GetCheck(i) ? QStringLiteral("1")
                                                            : QStringLiteral("0"));
    return ScriptContinue;
}

ScriptResult ScriptPromptCommands::CmdTextBox(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptAutomationState& state = script.Automation();
    // Done before the parameters are checked, so the earlier waiting box goes away even if this
    // statement turns out wrong. It is detached from the script before it is deleted.
    if (state.textBox) {
        state.textBox->Detach();
        delete state.textBox.data();
    }
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 6, result))
        return result;
    const bool function = IsFunctionForm(script, statement);
    // The target will receive the window's handle, so it must be a variable; 0 stands for the
    // target in the report.
    if (function && !statement.target.startsWith(u'$'))
        return ReportId(script, statement, IDS_NOT_VARIABLE, 0);
    const QStringList& parameters = statement.parameters;
    const CTermoraScript::Placement defaults = script.DialogPlacement(CTermoraScript::TextBox);
    int mode = defaults.mode;
    QPoint position(defaults.x, defaults.y);
    QSize size(0, 0);
    bool buttons = true;
    bool wait = true;
    bool back = false;
    QString title;
    bool titled = false;
    const QString text = Value(script, statement, parameters[0]);
    // Options may come in any order; the one text that is no option becomes the title, and a
    // second such text is an error.
    for (int i = 1; i < parameters.size(); ++i) {
        const QString& parameter = parameters[i];
        if (IsOption(parameter, u"WINDOWPOS(")) {
            QString error;
            mode = script.ParseWindowPos(parameter, error, position, &size, i + 1);
            if (!error.isEmpty())
                return Report(script, statement, error);
        } else if (Value(script, statement, parameter).compare(u"nobuttons", Qt::CaseInsensitive) == 0) {
            buttons = false;
        } else if (Value(script, statement, parameter).compare(u"nowait", Qt::CaseInsensitive) == 0) {
            wait = false;
        } else if (IsOption(parameter, u"BACKBUTTON(")) {
            QString label;
            if (!ReadBackButton(script, statement, i + 1, label, result))
                return result;
            state.backLabel = label;
            back = true;
        } else {
            if (titled)
                return ReportId(script, statement, IDS_TOO_MANY);
            title = Value(script, statement, parameter);
            titled = true;
        }
    }
    // A box that waits cannot give an expression its value (see kInExpression).
    if (wait && (statement.flags & ScriptStatement::kInExpression))
        return ScriptSuspended;
    if (title.isEmpty())
        title = QStringLiteral("Termora");
    // In modes 3 and 4 the size counts character cells and is turned into pixels: 40 by 10 cells
    // of 8 by 16 pixels make 320 by 160.
    if (size.width() > 0 && size.height() > 0 && script.Session() && (mode == 3 || mode == 4)) {
        const QSize cell = script.Frame().PlacementGeometry(script.Session()).cell;
        size = QSize(size.width() * cell.width(), size.height() * cell.height());
    }
    // Only a waiting box gets the script; one that does not wait gets none and so cannot reach a
    // script that may have ended by then.
    auto* box = new CTextBoxDialog(script.Frame().DialogParent(), wait ? &script : nullptr, text,
                                   title, buttons, mode != 0,
                                   script.PlaceWindow(position.x(), position.y(), mode), size, back);
    box->show();
    box->raise();
    box->activateWindow();
    // Eight hexadecimal digits, the form CmdCloseWindow reads back: 0x1a2b becomes 00001a2b. Set
    // before the script suspends, so the variable is filled while the box is open.
    if (function)
        script.SetVariable(statement.target,
                           QString::asprintf("%.8x", unsigned(box->Handle())));
    if (wait) {
        // Only a waiting box is remembered here, so the next CmdTextBox replaces that one and
        // leaves the others open.
        state.textBox = box;
        return ScriptSuspended;
    }
    // A window that does not wait lives by itself; it is deleted when it closes.
    return ScriptContinue;
}

// Closes a text box by the handle that CmdTextBox stored. A text that is no hexadecimal number, or
// a handle whose box is already closed, is passed over without a report, so a script need not know
// whether the user was faster.
ScriptResult ScriptPromptCommands::CmdCloseWindow(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    bool ok = false;
    const unsigned handle = Value(script, statement, statement.parameters[0]).trimmed().toUInt(&ok, 16);
    // Only a text box of this program is closed: any other handle is no window of ours.
    if (ok)
        if (CTextBoxDialog* box = CTextBoxDialog::FindByHandle(handle))
            box->reject();
    return ScriptContinue;
}
