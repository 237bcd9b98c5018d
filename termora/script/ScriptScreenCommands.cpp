/*
 * Runs the script statements that watch the terminal screen and send keys, typing and selections
 * to it. Handlers check the session and their parameters, report what is wrong, then act and let
 * the run loop go on. A wait does not block: the handler sets the current statement back by one
 * and starts a timer, so the same statement runs again. ScriptAutomationState carries what must
 * last between runs, the rest of a wait and the texts and labels of a scan, which GotoScanLabel
 * later reads to choose the jump.
 */
#include "termora/script/ScriptScreenCommands.h"

#include "platform/KeyStroke.h"
#include "termora/engine/ports/SessionAutomation.h"
#include "termora/model/CTermoraStatic.h"
#include "termora/model/CommandIds.h"
#include "termora/model/KeyFunctionIds.h"
#include "termora/script/CTermoraScriptScanDlg.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptCommandHelpers.h"
#include "termora/script/ScriptFrame.h"
#include "termora/script/ScriptParser.h"

#include <QRect>
#include <algorithm>

using namespace scriptids;
using namespace scriptcommand;

namespace {

constexpr std::uint32_t kLongWaitPeriod = 60000;
constexpr std::uint32_t kKeyRetryMs = 100;

// The keys a session takes while its keyboard is locked: Attn, Reset and SysReq (3270), Attn,
// Help, Error Reset and SysReq (5250).
bool TakenWhileLocked(int id)
{
    static const int ids[] = {keys3270::KeyAttn,          keys3270::KeyReset,
                              keys3270::KeySystemRequest, keys5250::KeyAttn,
                              keys5250::KeyHelp,          keys5250::KeyErrorReset,
                              keys5250::KeySystemRequest};
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The family whose key names a session takes: its own, also while a 3270 or 5250 session goes on
// in NVT (which takes that family's Backspace, Enter and Tab as its line keys).
std::uint32_t KeyFamily(const SessionAutomation& session)
{
    const TerminalFamily current = session.CurrentFamily();
    const TerminalFamily requested = session.RequestedFamily();
    return current == kFamilyNvt && !IsCharacterFamily(requested) ? requested : current;
}

// Leaves show alone when the value is no show word, so the caller's default stays.
bool IsShowOption(const QString& value, int& show)
{
    if (value.compare(u"Minimized", Qt::CaseInsensitive) == 0)
        show = 7;
    else if (value.compare(u"hidden", Qt::CaseInsensitive) == 0)
        show = 0;
    else
        return false;
    return true;
}

ScriptResult Invalid(CTermoraScript& script, const ScriptStatement& statement, int parameter)
{
    return ReportId(script, statement, IDS_INVALID, parameter);
}

// A 1-based number parameter within [1, most] (no upper bound when most is 0).
bool NumberIn(CTermoraScript& script, const ScriptStatement& statement, int index, int most,
              int& value)
{
    const long long number = LeadingNumber(Value(script, statement, statement.parameters[index]));
    if (number < 1 || (most > 0 && number > most))
        return false;
    value = int(number);
    return true;
}

} // namespace

// Sorts the parameters into trailing options and scan texts, keeps the texts in the script's state
// and opens the scan dialog, which wakes the script later. With "READY", L1, "ERROR", L2,
// Minimized the option brings n from 5 to 4, which leaves two pairs.
ScriptResult ScriptScreenCommands::CmdWaitFor(CTermoraScript& script, ScriptStatement& statement)
{
    const QStringList& parameters = statement.parameters;
    if (parameters.isEmpty())
        return ReportId(script, statement, IDS_MISSING);
    if (!script.Session())
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    int show = 1;
    const CTermoraScript::Placement defaults = script.DialogPlacement(CTermoraScript::WaitFor);
    int mode = defaults.mode;
    QPoint position(defaults.x, defaults.y);
    int n = int(parameters.size());
    // Options are taken from the end until a parameter is none, so their order is free, and a scan
    // text that reads like a show word must not stand last.
    while (n > 0) {
        const QString& parameter = parameters[n - 1];
        if (IsShowOption(Value(script, statement, parameter), show)) {
            --n;
            continue;
        }
        if (IsOption(parameter, u"WINDOWPOS(")) {
            QString error;
            mode = script.ParseWindowPos(parameter, error, position, nullptr, n);
            if (!error.isEmpty())
                return Report(script, statement, error);
            --n;
            continue;
        }
        break;
    }
    if (n == 0)
        return ReportId(script, statement, IDS_MISSING);
    ScriptAutomationState& state = script.Automation();
    const bool single = n == 1;
    if (single) {
        state.scanTexts = QStringList {Value(script, statement, parameters[0])};
        // Labels of an earlier "waitfor" must go, or GotoScanLabel could pair them with this text.
        state.scanLabels.clear();
    } else if (n % 2 != 0) {
        // An odd count means the last text lacks its label: of 3 parameters, number 4 is reported.
        return ReportId(script, statement, IDS_NEEDS_LABEL, n + 1);
    } else if (n / 2 > ScriptAutomationState::kPairCapacity) {
        // The arrays hold ten pairs: more are refused, never written past their end.
        return ReportId(script, statement, IDS_TOO_MANY);
    } else {
        state.scanTexts.clear();
        state.scanLabels.clear();
        for (int i = 0; 2 * i + 1 < n; ++i) {
            state.scanTexts.append(Value(script, statement, parameters[2 * i]));
            state.scanLabels.append(Value(script, statement, parameters[2 * i + 1]));
        }
        // The first report counts pairs, the second parameters: for the second pair, i = 1, they
        // name text 2 and parameter 4.
        for (int i = 0; i < state.scanTexts.size(); ++i) {
            if (state.scanTexts[i].isEmpty())
                return ReportId(script, statement, IDS_SCAN_STRING_MISSING, i + 1);
            // A pair without its label could only jump nowhere: its parameter must hold one.
            if (state.scanLabels[i].isEmpty())
                return ReportId(script, statement, IDS_NEEDS_LABEL, 2 * i + 2);
        }
    }
    if (state.scanDialog)
        delete state.scanDialog.data();
    const QPoint at = script.PlaceWindow(position.x(), position.y(), mode);
    state.scanDialog = new CTermoraScriptScanDlg(script.Frame().DialogParent(), script, single,
                                                 show, mode != 0, at);
    return ScriptSuspended;
}

// Called from the scan dialog and returns no result, so each path must itself resume or end the
// script.
void ScriptScreenCommands::GotoScanLabel(CTermoraScript& script)
{
    ScriptAutomationState& state = script.Automation();
    state.scanDialog.clear();
    QString label;
    // The lists run side by side; when two pairs have the same text, the first one's label is
    // taken.
    for (int i = 0; i < state.scanTexts.size() && i < state.scanLabels.size(); ++i) {
        if (state.scanTexts[i] == state.matchedText) {
            label = state.scanLabels[i];
            break;
        }
    }
    const int index = ScriptParser::FindLabel(script.Statements(), label);
    // The current statement is the one before the next to run, so -1 is a valid target, the start
    // of the script; only lower values mean that the label was not found.
    if (index >= -1) {
        // The jump origin stays: "errorretry" does not lead back to the "waitfor".
        script.SetCurrentStatement(index);
        script.Resume();
        return;
    }
    ScriptStatement statement;
    if (script.CurrentStatement() >= 0 && script.CurrentStatement() < int(script.Statements().size()))
        statement = script.Statements()[std::size_t(script.CurrentStatement())];
    if (ReportId(script, statement, IDS_LABEL_NOT_FOUND, label) == ScriptContinue)
        script.Resume();
    else
        script.End(ScriptCancelled);
}

// Cuts a long wait into timers and keeps the rest in remainingWait, where 0 means that a new wait
// begins. For 150000 ms the timers are 60000, 60000 and 30000, with 90000, 30000 and 0 left after
// each is set.
ScriptResult ScriptScreenCommands::CmdWait(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    ScriptAutomationState& state = script.Automation();
    // The value is read once, at the start; the later runs of the same statement use only the
    // rest.
    if (state.remainingWait == 0) {
        QString value = statement.parameters[0];
        QString error;
        script.ParameterValue(statement, value, error);
        if (!error.isEmpty())
            return Report(script, statement, error);
        const long long milliseconds = LeadingNumber(value);
        if (milliseconds < 1)
            return ReportId(script, statement, IDS_BAD_WAIT);
        state.remainingWait = int(milliseconds);
    }
    std::uint32_t period = std::uint32_t(state.remainingWait);
    if (period <= kLongWaitPeriod) {
        // Cleared before the last timer starts, so the next "wait" reads its own value.
        state.remainingWait = 0;
    } else {
        // The same "wait" runs again when this period ends.
        script.SetCurrentStatement(script.CurrentStatement() - 1);
        state.remainingWait -= int(kLongWaitPeriod);
        period = kLongWaitPeriod;
    }
    return script.StartTimer(statement, period);
}

ScriptResult ScriptScreenCommands::CmdType(CTermoraScript& script, ScriptStatement& statement)
{
    if (statement.parameters.isEmpty())
        return ReportId(script, statement, IDS_MISSING);
    SessionAutomation* session = script.Session();
    if (!session)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    // The parameters are joined with nothing between them, and all are evaluated before the first
    // character is typed.
    QString text;
    for (const QString& parameter : statement.parameters)
        text += Value(script, statement, parameter);
    // A key may show a message whose loop closes the session.
    const std::weak_ptr<const void> life = session->LifeToken();
    for (const QChar character : text) {
        if (life.expired())
            break;
        session->TypeCharacter(character.unicode());
    }
    return ScriptContinue;
}

// Tries the name in three ways, in this order: as a key of the session's family, as a function of
// the program, and, for character sessions, as Ctrl with a letter or sign. A name found earlier
// hides the later meanings.
ScriptResult ScriptScreenCommands::CmdKey(CTermoraScript& script, ScriptStatement& statement)
{
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 1, result))
        return result;
    const QString name = Value(script, statement, statement.parameters[0]);
    SessionAutomation* session = script.Session();
    if (session) {
        const int id = CTermoraStatic::GetFunctionIdByName(KeyFamily(*session), name);
        if (id > 0) {
            ScriptSessionPort& port = script.Frame().Sessions();
            // Keys that a locked keyboard takes wait only for a pending host record; others wait
            // until the keyboard is unlocked and no type-ahead is waiting.
            const bool wait = TakenWhileLocked(id)
                ? port.HostRecordPending(*session)
                : session->Keyboard().locked || port.TypeAheadWaiting(*session);
            if (wait) {
                // The name is evaluated anew at each retry, and nothing here limits how many there
                // are.
                script.SetCurrentStatement(script.CurrentStatement() - 1);
                return script.StartTimer(statement, kKeyRetryMs);
            }
            session->ExecuteKeyFunction(id);
            return ScriptContinue;
        }
    }
    const int command = CTermoraStatic::GetFunctionIdByName(0, name);
    if (command > 0) {
        if (command == int(menuid::Exit)) {
            script.Frame().Sessions().FrameCommand(command, true);
            return ScriptDestroyed;
        }
        script.Frame().Sessions().FrameCommand(command, false);
        return ScriptContinue;
    }
    std::uint16_t virtualKey = 0;
    std::uint8_t modifiers = 0;
    // Ctrl alone counts, without Shift or Alt. The codes 0x40 to 0x5F map to the control
    // characters 0 to 31: Ctrl+C is 0x43 - 0x40 = 3.
    if (CTermoraStatic::ParseKeySpec(name, virtualKey, modifiers) && modifiers == platform::KeyModCtrl
        && session && IsCharacterFamily(session->CurrentFamily()) && virtualKey >= 0x40
        && virtualKey <= 0x5F) {
        session->TypeCharacter(char16_t(virtualKey - 0x40));
        return ScriptContinue;
    }
    return ReportId(script, statement, IDS_INVALID_KEY, name);
}

// Takes one position counted through the screen, or a row and a column. On 80 columns, row 2 and
// column 5 give 5 + 80 * 1 = 85, and the offset added to the key function is 84.
ScriptResult ScriptScreenCommands::CmdCursorTo(CTermoraScript& script, ScriptStatement& statement)
{
    SessionAutomation* session = script.Session();
    if (!session)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 2, result))
        return result;
    const int rows = session->Rows();
    const int columns = session->Columns();
    int position = 0;
    if (statement.parameters.size() == 1) {
        if (!NumberIn(script, statement, 0, rows * columns, position))
            return Invalid(script, statement, 1);
    } else {
        int row = 0;
        int column = 0;
        if (!NumberIn(script, statement, 0, rows, row))
            return Invalid(script, statement, 1);
        if (!NumberIn(script, statement, 1, columns, column))
            return Invalid(script, statement, 2);
        position = column + columns * (row - 1);
    }
    // The position counts from 1, CursorTo's cells from 0.
    session->ExecuteKeyFunction(keysshared::KeyCursorTo + position - 1);
    return ScriptContinue;
}

// The number of parameters chooses the form: text; position and length; row, column and length;
// two corners; text within two corners; the same with "rect". Each form sets the four corners, and
// one SetSelection at the end uses them, so a form that fails leaves the selection as it was.
ScriptResult ScriptScreenCommands::CmdEditSelect(CTermoraScript& script, ScriptStatement& statement)
{
    SessionAutomation* session = script.Session();
    if (!session)
        return ReportId(script, statement, IDS_NOT_ACTIVE);
    ScriptResult result = ScriptContinue;
    if (!CountOk(script, statement, 1, 6, result))
        return result;
    const int count = int(statement.parameters.size());
    const int rows = session->Rows();
    const int columns = std::max(session->Columns(), 1);
    // 0-based first row and column, last row and column.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // A selection on one row from a column over a length, cut at the row's end.
    auto onRow = [&](int row, int column, int length) {
        top = bottom = row;
        left = column;
        // On 80 columns, column 75 with length 10 would end at 84 and is cut to 79.
        right = std::min(column + length - 1, columns - 1);
    };
    // The four numbers of the rectangle forms, from parameter `first` on.
    auto rectangle = [&](int first) {
        // Gives 0 when all four are good, else the number of the bad parameter counted from 1; the
        // corners are set only on success.
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (!NumberIn(script, statement, first, rows, r1))
            return first + 1;
        if (!NumberIn(script, statement, first + 1, columns, c1))
            return first + 2;
        if (!NumberIn(script, statement, first + 2, rows, r2))
            return first + 3;
        if (!NumberIn(script, statement, first + 3, columns, c2))
            return first + 4;
        top = r1 - 1;
        left = c1 - 1;
        bottom = r2 - 1;
        right = c2 - 1;
        return 0;
    };
    // The offsets below treat this as rows of equal width, one cell per column, with no separators
    // between them.
    const QString screen = session->ScreenText(0);
    switch (count) {
    case 1: {
        const QString text = Value(script, statement, statement.parameters[0]);
        // An empty text would match at offset 0, so it counts as not found. A match at 165 on 80
        // columns is row 2, column 5, both from 0.
        const qsizetype at = text.isEmpty() ? -1 : screen.indexOf(text);
        if (at < 0)
            return Invalid(script, statement, 1);
        onRow(int(at) / columns, int(at) % columns, int(text.size()));
        break;
    }
    case 2: {
        int position = 0;
        int length = 0;
        if (!NumberIn(script, statement, 0, rows * columns, position))
            return Invalid(script, statement, 1);
        if (!NumberIn(script, statement, 1, 0, length))
            return Invalid(script, statement, 2);
        onRow((position - 1) / columns, (position - 1) % columns, length);
        break;
    }
    case 3: {
        int row = 0;
        int column = 0;
        int length = 0;
        if (!NumberIn(script, statement, 0, rows, row))
            return Invalid(script, statement, 1);
        if (!NumberIn(script, statement, 1, columns, column))
            return Invalid(script, statement, 2);
        if (!NumberIn(script, statement, 2, 0, length))
            return Invalid(script, statement, 3);
        onRow(row - 1, column - 1, length);
        break;
    }
    case 4:
        if (const int bad = rectangle(0))
            return Invalid(script, statement, bad);
        break;
    default: {
        if (const int bad = rectangle(1))
            return Invalid(script, statement, bad);
        const bool rectForm = count == 6;
        if (rectForm && Value(script, statement, statement.parameters[5]).compare(u"rect", Qt::CaseInsensitive) != 0)
            return Invalid(script, statement, 6);
        const QString text = Value(script, statement, statement.parameters[0]);
        if (text.isEmpty())
            return Invalid(script, statement, 1);
        int row = 0;
        int column = 0;
        if (rectForm) {
            // The block's rows are joined end to end and searched as one string, so a match may
            // run from one row of the block into the next. With width 10, a match at 23 is 2 rows
            // down and 3 columns right of the top left corner.
            const int r1 = std::min(top, bottom), r2 = std::max(top, bottom);
            const int c1 = std::min(left, right), c2 = std::max(left, right);
            const int width = c2 - c1 + 1;
            QString area;
            for (int r = r1; r <= r2; ++r)
                area += screen.mid(r * columns + c1, width);
            const qsizetype at = area.indexOf(text);
            if (at < 0)
                return Invalid(script, statement, 1);
            row = r1 + int(at) / width;
            column = c1 + int(at) % width;
        } else {
            // Without "rect" the search runs through whole lines from the first cell to the
            // second, as text flows; a second cell before the first finds nothing.
            const int from = top * columns + left;
            const int to = bottom * columns + right;
            const qsizetype at = from <= to ? screen.mid(from, to - from + 1).indexOf(text) : -1;
            if (at < 0)
                return Invalid(script, statement, 1);
            row = (from + int(at)) / columns;
            column = (from + int(at)) % columns;
        }
        onRow(row, column, int(text.size()));
        break;
    }
    }
    // The corners in order: the session selects the cells between them.
    script.Frame().Sessions().SetSelection(
        *session, QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                        QPoint(std::max(left, right), std::max(top, bottom))));
    return ScriptContinue;
}
