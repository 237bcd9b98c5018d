// The 5250 key functions: the key state table that admits or refuses each key, the operator error
// line, and the dispatcher that runs a key function. Typing and field contents are in
// Tn5250FamilyFields.cpp, Field Exit in Tn5250FamilyFieldExit.cpp, cursor movement in
// Tn5250FamilyCursor.cpp and the AID keys in Tn5250FamilyAidKeys.cpp.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"
#include "termora/engine/TypeAheadEntry.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <vector>

using namespace fieldformat5250;

namespace {

// Row per key id 33000..33029; columns by keyboard state, in state 0 by mode (1 insert,
// 2 overwrite); columns 0 and 8 are never read.
using StateRow = std::array<std::uint8_t, 9>;
constexpr std::array<StateRow, 30> kKeyStateTable5250 {{
    {0, 0x00, 0x00, 0x01, 0x06, 0x00, 0x00, 0x00, 0}, // Attn
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Backspace
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Backtab
    {0, 0x00, 0x00, 0x00, 0x06, 0xFF, 0xFF, 0xFF, 0}, // Clear, PA1-PA3
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // CursorDown
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // CursorLeft
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // CursorRight
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // CursorUp
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // typed characters
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Delete
    {0, 0x13, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // Dup
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // FieldEnd
    {0, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Enter
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // EraseEof
    {0, 0x13, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0}, // EraseInput
    {0, 0x13, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // FieldExit
    {0, 0x13, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // FieldMark
    {0, 0x13, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // FieldMinus
    {0, 0x13, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // FieldPlus
    {0, 0x00, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // F1-F24
    {0, 0x00, 0x00, 0x01, 0x06, 0xFF, 0x00, 0xFF, 0}, // Help
    {0, 0x13, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Home
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Insert
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Newline
    {0, 0x00, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // RollUp
    {0, 0x00, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // RollDown
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0}, // ErrorReset
    {0, 0x13, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0}, // SystemRequest
    {0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0}, // Tab
    {0, 0x13, 0x00, 0x01, 0x06, 0xFF, 0xFF, 0xFF, 0}, // Record Backspace
}};

} // namespace

// ---- Key state table and operator errors ----

bool Tn5250Family::KeyAllowed(int id)
{
    if (id < KeyAttn || id > KeyRecordBackspace)
        return true;
    const int state = m_state.keyboardState;
    const int column = state == Tn5250State::kNormal ? m_state.keyboardMode : state;
    if (column < 1 || column > 7)
        return true;
    const std::uint8_t verdict = kKeyStateTable5250[std::size_t(id - KeyAttn)][std::size_t(column)];
    if (verdict == 0x00)
        return true;
    if (verdict == 0xFF)
        m_session.Alert(platform::MB_ICONEXCLAMATION);
    else
        OperatorError(verdict);
    return false;
}

void Tn5250Family::SaveErrorRow()
{
    // The state is the one the message interrupts: taken unless an error is already shown, even
    // when the row was saved before (a host message left on an unlocked keyboard).
    if (m_state.keyboardState != Tn5250State::kError
        && m_state.keyboardState != Tn5250State::kHelpInError) {
        m_state.savedKeyboardState = m_state.keyboardState;
        m_state.savedKeyboardMode = m_state.keyboardMode;
        m_state.savedLockReason = m_state.lockReason;
        m_state.savedCursor = m_session.CursorAddress();
        m_state.savedInsertCursor = m_state.insertCursor;
    }
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    if (!m_state.errorLineSave.empty() || rowStart + columns > CellCount())
        return;
    auto cells = m_session.ScreenCells();
    m_state.errorLineSave.resize(std::size_t(columns));
    for (int column = 0; column < columns; ++column) {
        m_state.errorLineSave[std::size_t(column)] = cells[std::size_t(rowStart + column)].character;
        cells[std::size_t(rowStart + column)].character = 0;
    }
}

void Tn5250Family::RestoreErrorRow()
{
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    const std::vector<std::uint8_t> saved = std::move(m_state.errorLineSave);
    m_state.errorLineSave.clear();
    for (int column = 0; column < int(saved.size()) && column < columns; ++column)
        SetCell(rowStart + column, saved[std::size_t(column)]);
}

void Tn5250Family::OperatorError(std::uint16_t code)
{
    m_state.lastOperatorError = code;
    if (!(m_session.KeyboardOptions() & kLockOnOperatorError)) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
        return;
    }
    SaveErrorRow();
    m_state.keyboardState = Tn5250State::kError;
    m_state.lockReason = KeyboardLockReason::SystemLock;
    m_state.keyboardMode = Tn5250State::kOverwrite;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * m_session.Columns();
    SetCell(rowStart, 0x2A);
    for (int k = 0; k < 4; ++k) {
        const int digit = (code >> (12 - 4 * k)) & 0x0F;
        // EBCDIC "0"-"9" and "a"-"f".
        SetCell(rowStart + 1 + k, std::uint8_t(digit < 10 ? 0xF0 + digit : 0x81 + digit - 10));
    }
    SetCell(rowStart + 5, 0x27);
    m_session.Alert(platform::MB_ICONEXCLAMATION);
    if (!(m_session.TerminalOptions() & kDisableAutoHelp))
        HelpKey();
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// ---- Key entry ----

void Tn5250Family::KeyFunction(int functionId)
{
    if (!(m_session.HeldModifiers() & platform::KeyModCtrl) && functionId != KeyDelete)
        m_session.EndSelection();
    switch (functionId) {
    case KeyAttn:
        m_session.ClearTypeAhead();
        AttentionKey();
        return;
    case KeyHelp:
        m_session.ClearTypeAhead();
        HelpKey();
        return;
    case KeyErrorReset:
        m_session.ClearTypeAhead();
        ErrorResetKey();
        return;
    case KeySystemRequest:
        m_session.ClearTypeAhead();
        SystemRequestKey();
        return;
    default:
        break;
    }
    if (!KeyboardLocked() && !m_session.TypeAheadWaiting()) {
        // A function the dispatcher has no use for leaves the key's character to be typed.
        if (DispatchKey(functionId) == 0 && (functionId < 0 || functionId > 0xFF))
            m_session.ClearKeyMapped();
        m_session.FlushOutput();
    } else if (!m_session.PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId)) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
    }
}

int Tn5250Family::DispatchKey(int functionId)
{
    const int size = CellCount();
    if (size <= 0 || m_state.printer)
        return 0;
    if (functionId == KeyEditSelectField || functionId == KeyEditSelectEof) {
        SelectFieldAtCursor(functionId == KeyEditSelectEof);
        return 1;
    }
    if (functionId >= 0 && functionId < 256)
        return TypeChar(char16_t(functionId));
    const bool known = (functionId >= KeyAttn && functionId <= KeyWordRightAny)
                       || functionId >= KeyCursorTo;
    // The attention keys run from KeyFunction only, whatever the keyboard state.
    const bool attention = functionId == KeyAttn || functionId == KeyHelp
                           || functionId == KeyErrorReset || functionId == KeySystemRequest;
    if (!known || attention)
        return 0;
    m_session.SaveScreenHistory();
    const int cursor = m_session.CursorAddress();
    const int columns = std::max(m_session.Columns(), 1);
    if (functionId >= KeyCursorTo) {
        SetCursor(functionId - KeyCursorTo, true);
        return 1;
    }
    const bool aidKey = functionId == KeyClear || functionId == KeyEnter || functionId == KeyRollUp
                        || functionId == KeyRollDown || functionId == KeyPrint
                        || (functionId >= KeyF1 && functionId <= KeyPA3);
    if (aidKey)
        m_session.ClearScreenHistory();
    if (functionId == KeyPrint) {
        SendAidKey(0xF6);
        return 1;
    }
    int stateRow = functionId;
    if (functionId >= KeyF1 && functionId <= KeyF24)
        stateRow = KeyFunctionKeys;
    else if (functionId >= KeyPA1 && functionId <= KeyPA3)
        stateRow = KeyClear;
    else if (functionId == KeyCentSign)
        stateRow = KeyCharacter;
    else if (functionId == KeyInsertOn)
        stateRow = KeyInsert;
    else if (functionId == KeyFastCursorDown)
        stateRow = KeyCursorDown;
    else if (functionId == KeyFastCursorUp)
        stateRow = KeyCursorUp;
    else if (functionId == KeyFastCursorLeft || functionId == KeyWordLeft
             || functionId == KeyWordLeftAny)
        stateRow = KeyCursorLeft;
    else if (functionId == KeyFastCursorRight || functionId == KeyWordRight
             || functionId == KeyWordRightAny)
        stateRow = KeyCursorRight;
    else if (functionId == KeyWordDelete)
        stateRow = KeyDelete;
    else if (functionId == KeyCursorSelect)
        stateRow = KeyCharacter;
    if (functionId == KeyCentSign)
        return TypeChar(u'\u00A2');
    if (functionId == KeyFieldExit || functionId == KeyFieldPlus || functionId == KeyFieldMinus) {
        FieldExitKey(functionId);
        return 1;
    }
    if (functionId == KeyHome) {
        Home(true);
        return 1;
    }
    if (functionId == KeyEnter) {
        EnterKey();
        return 1;
    }
    if (!KeyAllowed(stateRow))
        return 1;
    const int fieldIndex = FieldAt(cursor);
    switch (functionId) {
    case KeyBackspace: {
        int target = cursor - 1;
        if (fieldIndex < 0 || cursor == m_state.table.fields[std::size_t(fieldIndex)].first) {
            // The last cell of the previous non-bypass field, wrapping to the last one.
            const auto& fields = m_state.table.fields;
            target = -1;
            for (auto it = fields.rbegin(); it != fields.rend(); ++it)
                if (!it->Bypass() && it->last < cursor) {
                    target = it->last;
                    break;
                }
            if (target < 0)
                for (auto it = fields.rbegin(); it != fields.rend() && target < 0; ++it)
                    if (!it->Bypass())
                        target = it->last;
            if (target < 0)
                target = cursor;
        }
        if (SetCursor(target, true) && (m_session.KeyboardOptions() & kDestructiveBackspace))
            DeleteAtCursor();
        break;
    }
    case KeyBacktab:
        Backtab();
        break;
    case KeyCursorDown:
        SetCursor(cursor + columns, true);
        break;
    case KeyCursorUp:
        SetCursor(cursor - columns, true);
        break;
    case KeyCursorLeft:
        SetCursor(cursor - 1, true);
        break;
    case KeyCursorRight:
        // The second half of a double-byte character is passed over.
        SetCursor(SecondHalf((cursor + 1) % size) ? cursor + 2 : cursor + 1, true);
        break;
    case KeyFastCursorDown:
        SetCursor(cursor + 3 * columns, true);
        break;
    case KeyFastCursorUp:
        SetCursor(cursor - 3 * columns, true);
        break;
    case KeyFastCursorLeft:
        SetCursor(cursor - 3, true);
        break;
    case KeyFastCursorRight:
        SetCursor(cursor + 3, true);
        break;
    case KeyCursorSelect:
        CursorSelect();
        break;
    case KeyCursorMove:
        // The mouse gives the cell: a mouse action turns into CursorTo.
        break;
    case KeyWordLeft:
    case KeyWordLeftAny:
        WordLeft(functionId == KeyWordLeftAny);
        break;
    case KeyWordRight:
    case KeyWordRightAny:
        WordRight(functionId == KeyWordRightAny);
        break;
    case KeyWordDelete:
        WordDelete();
        break;
    case KeyDelete:
        if (!DeleteSelection())
            DeleteAtCursor();
        break;
    case KeyDup:
    case KeyFieldMark:
        if (fieldIndex < 0) {
            OperatorError(0x0005);
        } else if (!DupEnabled(m_state.table.fields[std::size_t(fieldIndex)])) {
            OperatorError(0x0019);
        } else if (functionId == KeyFieldMark) {
            TypeInField(char16_t(kFieldMarkByte));
        } else {
            DupKey(fieldIndex);
        }
        break;
    case KeyFieldEnd: {
        if (fieldIndex < 0)
            break;
        // Only the field's own cells count: between the segments of a continued field lie
        // attributes and cells of other fields.
        const FieldEntry5250& field = m_state.table.fields[std::size_t(fieldIndex)];
        const int head = field.firstSegment >= 0 && field.firstSegment <= fieldIndex
                             ? field.firstSegment
                             : fieldIndex;
        const std::vector<int> cells = CellsToFieldEnd(head, field.wholeFirst, false);
        std::size_t target = 0;
        for (std::size_t k = cells.size(); k-- > 0;)
            if (Cell(cells[k]) != 0x00 && Cell(cells[k]) != 0x40) {
                target = std::min(k + 1, cells.size() - 1);
                break;
            }
        SetCursor(cells[target], true);
        break;
    }
    case KeyEraseEof: {
        if (fieldIndex < 0) {
            OperatorError(0x0005);
            break;
        }
        // The rest of a continued field goes too.
        const std::vector<int> cells = CellsToFieldEnd(fieldIndex, cursor, false);
        for (const int address : cells)
            SetCell(address, 0x00);
        SetModifiedCells(cells);
        m_session.ScreenChanged(cursor, true);
        break;
    }
    case KeyEraseInput:
        for (FieldEntry5250& field : m_state.table.fields)
            if (field.Modified())
                for (int address = field.first; address <= field.last; ++address)
                    SetCell(address, 0x00);
        Home(false);
        break;
    case KeyInsert:
    case KeyInsertOn: {
        if (fieldIndex < 0)
            break;
        const bool on = functionId == KeyInsertOn || m_state.keyboardMode != Tn5250State::kInsert;
        m_state.keyboardMode = on ? Tn5250State::kInsert : Tn5250State::kOverwrite;
        m_session.SetInsertMode(on);
        m_session.ScreenChanged(cursor, true);
        break;
    }
    case KeyNewline: {
        const int rowStart = (cursor / columns + 1) * columns;
        for (int k = 0; k < size; ++k) {
            const int address = (rowStart + k) % size;
            if (FieldAt(address) >= 0) {
                SetCursor(address, true);
                break;
            }
        }
        break;
    }
    case KeyTab:
        Tab();
        break;
    case KeyClear:
        if (m_state.keyboardState == Tn5250State::kPowerOn) {
            for (int address = 0; address < size; ++address)
                SetCell(address, 0x00);
            m_session.ScreenChanged(cursor, true);
        } else {
            SendAidKey(0xBD);
        }
        break;
    case KeyPA1:
    case KeyPA2:
    case KeyPA3: {
        static constexpr std::uint8_t kPaAids[] {0x6C, 0x6E, 0x6B};
        SendAidKey(kPaAids[functionId - KeyPA1]);
        break;
    }
    case KeyRollUp:
    case KeyRollDown:
        if (FieldChecksBeforeAid())
            SendAidKey(functionId == KeyRollUp ? 0xF5 : 0xF4);
        break;
    default:
        if (functionId >= KeyF1 && functionId <= KeyF24 && FieldChecksBeforeAid()) {
            const int n = functionId - KeyF1;
            SendAidKey(std::uint8_t(n < 12 ? 0x31 + n : 0xB1 + n - 12));
        }
        break;
    }
    return 1;
}


// ---- Field keys with more than one step ----

void Tn5250Family::DupKey(int index)
{
    // DUP typed from the cursor to the end of the field and of each following segment of a
    // continued field, until something refuses it.
    const std::vector<int> cells = CellsToFieldEnd(index, m_session.CursorAddress(), false);
    const int wholeLast = m_state.table.fields[std::size_t(index)].wholeLast;
    for (const int address : cells)
        if (m_session.CursorAddress() != address || !TypeInField(char16_t(kDupByte))
            || m_fieldExitFlag)
            break;
    if (m_fieldExitFlag && m_session.CursorAddress() == wholeLast)
        Tab();
}

void Tn5250Family::SelectFieldAtCursor(bool toEnd)
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    const int columns = m_session.Columns();
    if (index < 0 || columns <= 0) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return;
    }
    const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    const int from = toEnd ? cursor : field.wholeFirst;
    const int to = field.wholeLast;
    const int top = from / columns;
    const int bottom = to / columns;
    // A field over several rows selects their full width: the selection is a rectangle.
    m_session.SelectCells(top == bottom ? QRect(from % columns, top, to - from + 1, 1)
                                        : QRect(0, top, columns, bottom - top + 1));
}

void Tn5250Family::CursorSelect()
{
    const int index = FieldAt(m_session.CursorAddress());
    if (index < 0 || m_state.table.fields[std::size_t(index)].lightPen == 0) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return;
    }
    FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    const std::uint8_t selected = std::uint8_t(m_session.CharacterToHost(u'>'));
    const std::uint8_t unselected = std::uint8_t(m_session.CharacterToHost(u'?'));
    const std::uint8_t designator = Cell(field.first);
    if (designator == selected) {
        SetCell(field.first, unselected);
        field.ffw[0] &= std::uint8_t(~FieldEntry5250::kMdt);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
    } else if (designator == unselected) {
        SetCell(field.first, selected);
        SetModified(field);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
        if (AutoEnter(field))
            EnterKey();
    }
}
