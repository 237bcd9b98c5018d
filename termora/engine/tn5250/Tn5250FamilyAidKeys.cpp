// The 5250 keys that talk to the host: field checks before an AID, Enter, Help, Error Reset,
// System Request and Attention.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"

#include <algorithm>
#include <utility>

using namespace fieldformat5250;

// ---- AIDs ----

bool Tn5250Family::FieldChecksBeforeAid()
{
    // Only a field changed by the user is adjusted and checked here; an untouched one is left as
    // the host wrote it. RightAdjust runs first, so LeaveChecks sees the contents that will be
    // sent.
    const int current = FieldAt(m_session.CursorAddress());
    if (current >= 0) {
        const FieldEntry5250& field = m_state.table.fields[std::size_t(current)];
        if (field.Modified()) {
            RightAdjust(field);
            if (!LeaveChecks(field))
                return false;
        }
    }
    const auto& fields = m_state.table.fields;
    // Mandatory entry counts only once something has been entered. With no field modified the AID
    // may go even though mandatory fields are untouched.
    if (std::none_of(fields.begin(), fields.end(),
                     [](const FieldEntry5250& f) { return f.Modified(); }))
        return true;
    // The first offending field in table order stops the AID and gets the cursor. If field 0 is
    // modified and field 2 is mandatory but untouched, the cursor goes to the start of field 2 and
    // error 0x0007 shows.
    for (const FieldEntry5250& field : fields)
        if (MandatoryEntry(field) && !field.Bypass() && !field.Modified()) {
            m_session.MoveCursor(field.first);
            OperatorError(0x0007);
            return false;
        }
    return true;
}

// Common exit for the AID keys: typing state is reset before SendAid locks the keyboard. The mode
// in m_state and the session's insert mode are changed together, because later keys and the
// display each rely on one of them; with kKeepInsertOnAid both stay.
void Tn5250Family::SendAidKey(std::uint8_t aid)
{
    if (!(m_session.KeyboardOptions() & kKeepInsertOnAid)) {
        m_state.keyboardMode = Tn5250State::kOverwrite;
        if (m_session.InsertMode())
            m_session.SetInsertMode(false);
    }
    m_fieldExitFlag = false;
    m_typedInField = false;
    SendAid(aid);
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// Sends the system request line while that is open, otherwise picks one of three AIDs by the field
// under the cursor. The keyboard states other than normal and system request ignore the key.
void Tn5250Family::EnterKey()
{
    if (!KeyAllowed(KeyEnter))
        return;
    if (m_state.keyboardState == Tn5250State::kSystemRequest) {
        SendSystemRequestLine();
        return;
    }
    if (m_state.keyboardState != Tn5250State::kNormal)
        return;
    if (!FieldChecksBeforeAid())
        return;
    m_session.ClearScreenHistory();
    const int cursor = m_session.CursorAddress();
    const int current = FieldAt(cursor);
    if (current >= 0) {
        const FieldEntry5250& field = m_state.table.fields[std::size_t(current)];
        // The order of the two tests matters: a light pen field with this bit set sends 0x3F even
        // when the cursor also stands on the last cell of a forward edge field, which alone would
        // give 0x50. Everything else is the plain Enter AID 0xF1.
        if (field.lightPen && (field.ffw[1] & 0x80)) {
            SendAidKey(0x3F);
            return;
        }
        if (field.forwardEdge && cursor == field.last) {
            SendAidKey(0x50);
            return;
        }
    }
    SendAidKey(0xF1);
}

// In the normal state Help is an AID; while an operator error is shown it asks the host to explain
// that error instead.
void Tn5250Family::HelpKey()
{
    if (!KeyAllowed(KeyHelp))
        return;
    if (m_state.keyboardState == Tn5250State::kNormal) {
        const int current = FieldAt(m_session.CursorAddress());
        // Help does not right-adjust on its own, so a right-adjust field typed into since it was
        // entered is refused with 0x0020.
        if (m_typedInField && current >= 0
            && RightAdjustField(m_state.table.fields[std::size_t(current)])) {
            OperatorError(0x0020);
            return;
        }
        m_session.ClearScreenHistory();
        SendAidKey(0xF3);
        return;
    }
    if (m_state.keyboardState != Tn5250State::kError)
        return;
    // Leaving kError makes a second Help press return at the test above, so the error code is sent
    // once.
    m_state.keyboardState = Tn5250State::kHelpInError;
    BeginRecord(0x01);
    // High byte first: error 0x0007 goes out as 00 07.
    const std::uint8_t code[2] {std::uint8_t(m_state.lastOperatorError >> 8),
                                std::uint8_t(m_state.lastOperatorError)};
    AppendRecordBytes(code, 2);
    SendRecord();
    SetCell(m_state.table.ErrorRow(m_session.Rows()) * m_session.Columns(), 0x22);
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// What is undone depends on the state on entry, kept in a local because the steps below change
// m_state. A system request line is dropped without sending anything.
void Tn5250Family::ErrorResetKey()
{
    if (!KeyAllowed(KeyErrorReset))
        return;
    const int state = m_state.keyboardState;
    // A host message left on the error row after the keyboard was unlocked goes as well.
    if (state == Tn5250State::kNormal && !m_state.errorLineSave.empty())
        RestoreErrorRow();
    if (state == Tn5250State::kNormal && m_state.keyboardMode == Tn5250State::kInsert) {
        m_state.keyboardMode = Tn5250State::kOverwrite;
        m_session.SetInsertMode(false);
    } else if (state == Tn5250State::kSystemRequest) {
        EndSystemRequest();
    } else if (state == Tn5250State::kError) {
        RestoreErrorRow();
        // An error made on the system request line: back to that line, while it is shown. The
        // saved state alone does not tell: a host message over a row still kept does not take
        // the state again, so it may name a line that has ended since.
        if (m_state.savedKeyboardState == Tn5250State::kSystemRequest
            && !m_state.systemRequestLineSave.empty()) {
            m_state.keyboardState = Tn5250State::kSystemRequest;
            m_state.keyboardMode = m_state.savedKeyboardMode;
            m_state.lockReason = KeyboardLockReason::NotLocked;
            m_state.insertCursor = m_state.savedInsertCursor;
        } else {
            m_state.keyboardState = Tn5250State::kNormal;
            m_state.lockReason = KeyboardLockReason::NotLocked;
            m_state.insertCursor = m_state.savedInsertCursor;
            m_session.StopResponseClock();
        }
        // The session's insert mode follows whichever keyboard mode the branches above left in
        // force.
        m_session.SetInsertMode(m_state.keyboardMode == Tn5250State::kInsert);
    }
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// Turns the error row into a one-field input line by swapping in a format table of its own.
// Everything replaced is kept in m_state until EndSystemRequest, reached through Enter or Error
// Reset.
void Tn5250Family::SystemRequestKey()
{
    if (!KeyAllowed(KeySystemRequest))
        return;
    const int current = FieldAt(m_session.CursorAddress());
    if (current >= 0 && !LeaveChecks(m_state.table.fields[std::size_t(current)]))
        return;
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    // Two attribute cells and at least one data cell must fit, and the whole row must lie on the
    // screen.
    if (columns < 3 || rowStart + columns > CellCount())
        return;
    // The row as shown, a host message included, comes back when the line ends.
    auto cells = m_session.ScreenCells();
    m_state.systemRequestLineSave.resize(std::size_t(columns));
    for (int column = 0; column < columns; ++column) {
        m_state.systemRequestLineSave[std::size_t(column)] =
            cells[std::size_t(rowStart + column)].character;
        cells[std::size_t(rowStart + column)].character = 0;
    }
    m_state.systemRequestKeyboardState = m_state.keyboardState;
    m_state.systemRequestKeyboardMode = m_state.keyboardMode;
    m_state.systemRequestLockReason = m_state.lockReason;
    m_state.systemRequestCursor = m_session.CursorAddress();
    m_state.systemRequestInsertCursor = m_state.insertCursor;
    m_state.systemRequestErrorLineSave = std::move(m_state.errorLineSave);
    // An empty save means no message covers the row, so reads and writes of the line reach the
    // visible cells.
    m_state.errorLineSave.clear();
    m_state.savedTable = m_state.table;
    // A chain still open belongs to the kept table: the line's own table has no segment of it.
    m_state.systemRequestOpenChain = std::exchange(m_state.openChain, -1);
    m_state.keyboardState = Tn5250State::kSystemRequest;
    m_state.lockReason = KeyboardLockReason::NotLocked;
    m_state.keyboardMode = Tn5250State::kOverwrite;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    SetCell(rowStart, 0x34);
    SetCell(rowStart + columns - 1, 0x27);
    // With 80 columns and an error row index of 23 the row starts at 1840: attributes at 1840 and
    // 1919, data cells 1841 to 1918, length 78.
    FieldEntry5250 line;
    line.first = line.wholeFirst = std::int16_t(rowStart + 1);
    line.last = line.wholeLast = std::int16_t(rowStart + columns - 2);
    line.length = line.wholeLength = std::int16_t(columns - 2);
    line.ffw[0] = 0x40;
    line.attribute = 0x34;
    m_state.table.fields.assign(1, line);
    m_state.table.flags = 0;
    m_state.insertCursor = line.first;
    m_session.MoveCursor(line.first);
    m_fieldExitFlag = m_typedInField = false;
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

void Tn5250Family::SendSystemRequestLine()
{
    if (m_state.table.fields.empty())
        return;
    const FieldEntry5250 line = m_state.table.fields.front();
    // Trailing nulls are dropped and inner ones become EBCDIC blanks: F1 00 F2 00 00 is sent as F1
    // 40 F2. A line of nulls sends a record without data.
    int end = line.last;
    while (end >= line.first && Cell(end) == 0x00)
        --end;
    BeginRecord(0x04);
    for (int address = line.first; address <= end; ++address)
        AppendRecordByte(Cell(address) == 0x00 ? 0x40 : Cell(address));
    SendRecord();
    // Must follow the send, since it overwrites the cells just read.
    EndSystemRequest();
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

void Tn5250Family::EndSystemRequest()
{
    // The table comes back first because the error row's position is computed from it.
    m_state.table = m_state.savedTable;
    m_state.openChain = std::exchange(m_state.systemRequestOpenChain, -1);
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    const std::vector<std::uint8_t> saved = std::move(m_state.systemRequestLineSave);
    // ErrorResetKey takes a non-empty save as the sign that the line is still shown.
    m_state.systemRequestLineSave.clear();
    m_state.errorLineSave = std::move(m_state.systemRequestErrorLineSave);
    m_state.systemRequestErrorLineSave.clear();
    for (int column = 0; column < int(saved.size()) && column < columns; ++column)
        SetCell(rowStart + column, saved[std::size_t(column)]);
    m_state.keyboardState = m_state.systemRequestKeyboardState;
    m_state.keyboardMode = m_state.systemRequestKeyboardMode;
    m_state.lockReason = m_state.systemRequestLockReason;
    m_state.insertCursor = m_state.systemRequestInsertCursor;
    m_session.MoveCursor(m_state.systemRequestCursor);
}

void Tn5250Family::AttentionKey()
{
    if (!KeyAllowed(KeyAttn))
        return;
    const std::uint8_t opcode = m_state.lastOpcode;
    // BeginRecord copies the last received operation code into the header. Attention needs 0x00
    // there, so the real code is set aside for that one call and put back for later answers.
    m_state.lastOpcode = 0x00;
    BeginRecord(0x40);
    m_state.lastOpcode = opcode;
    SendRecord();
}
