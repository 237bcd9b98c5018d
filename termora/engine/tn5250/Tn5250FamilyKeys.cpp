// The 5250 key functions: the key state table that admits or refuses each key, the operator error
// line, and the dispatcher that runs a key function. Typing and field contents are in
// Tn5250FamilyFields.cpp, Field Exit in Tn5250FamilyFieldExit.cpp, cursor movement in
// Tn5250FamilyCursor.cpp and the AID keys in Tn5250FamilyAidKeys.cpp.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"
#include "termora/engine/ports/TypeAheadEntry.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <vector>

using namespace fieldformat5250;

namespace {

// Row per key id 33000..33029; columns by keyboard state, in state 0 by mode (1 insert,
// 2 overwrite); columns 0 and 8 are never read.
using StateRow = std::array<std::uint8_t, 9>;
// 0x00 admits the key, 0xFF refuses it with an alert only, and any other value is the operator
// error code to show. KeyAllowed finds the row by subtracting KeyAttn from the id, so rows must
// stay in id order without gaps.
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
    // Keys outside the table are admitted. Keys with no row of their own, such as the fast cursor
    // keys, are looked up under the id of a similar key that DispatchKey passes in.
    if (id < KeyAttn || id > KeyRecordBackspace)
        return true;
    const int state = m_state.keyboardState;
    // In the normal state the column is the keyboard mode, in any other the state itself. Dup is
    // thus refused with error 0x13 in insert mode, column 1, and admitted in overwrite mode,
    // column 2.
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
        // Saving again during an error would record the error state as the one to return to, and
        // the state before the first error would be lost.
        m_state.savedKeyboardState = m_state.keyboardState;
        m_state.savedKeyboardMode = m_state.keyboardMode;
        m_state.savedLockReason = m_state.lockReason;
        m_state.savedCursor = m_session.CursorAddress();
        m_state.savedInsertCursor = m_state.insertCursor;
    }
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    // While a saved row is held, the screen row shows a message, and saving it again would replace
    // the real contents with that message. A row that does not fit on the screen is not saved
    // either.
    if (!m_state.errorLineSave.empty() || rowStart + columns > CellCount())
        return;
    auto cells = m_session.ScreenCells();
    m_state.errorLineSave.resize(std::size_t(columns));
    for (int column = 0; column < columns; ++column) {
        m_state.errorLineSave[std::size_t(column)] = cells[std::size_t(rowStart + column)].character;
        // The row is cleared as it is saved, so a short message does not end in the remains of the
        // old text.
        cells[std::size_t(rowStart + column)].character = 0;
    }
}

// Puts back the cells only; keyboard state and cursor are left to the caller. With nothing saved
// the loop does not run, so calling it twice does no harm.
void Tn5250Family::RestoreErrorRow()
{
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    const std::vector<std::uint8_t> saved = std::move(m_state.errorLineSave);
    // A moved-from vector has no guaranteed contents, and an empty one is what tells SaveErrorRow
    // that the next row may be saved.
    m_state.errorLineSave.clear();
    // The second bound matters if the screen has become narrower since the save: the surplus would
    // run into the next row.
    for (int column = 0; column < int(saved.size()) && column < columns; ++column)
        SetCell(rowStart + column, saved[std::size_t(column)]);
}

void Tn5250Family::OperatorError(std::uint16_t code)
{
    // The code is recorded in both cases, also when the option below leaves the keyboard unlocked
    // and no message is written.
    m_state.lastOperatorError = code;
    if (!(m_session.KeyboardOptions() & kLockOnOperatorError)) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
        return;
    }
    // Must run before the state changes below, since it records the keyboard state, the mode and
    // the cursor that the error interrupts.
    SaveErrorRow();
    m_state.keyboardState = Tn5250State::kError;
    m_state.lockReason = KeyboardLockReason::SystemLock;
    // An error ends insert mode. The mode is held both here and in the session, and the two are
    // changed together.
    m_state.keyboardMode = Tn5250State::kOverwrite;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * m_session.Columns();
    // 0x2A and 0x27 are in the attribute range, so the digits stand between two attributes. Error
    // 0x0012 writes 2A F0 F0 F1 F2 27.
    SetCell(rowStart, 0x2A);
    for (int k = 0; k < 4; ++k) {
        // Takes the code four bits at a time from the top: shifts of 12, 8, 4 and 0 give 0, 0, 1
        // and 2 for 0x0012.
        const int digit = (code >> (12 - 4 * k)) & 0x0F;
        // EBCDIC "0"-"9" and "a"-"f".
        SetCell(rowStart + 1 + k, std::uint8_t(digit < 10 ? 0xF0 + digit : 0x81 + digit - 10));
    }
    SetCell(rowStart + 5, 0x27);
    m_session.Alert(platform::MB_ICONEXCLAMATION);
    // Help is requested only after the error state and the code are in place, so HelpKey runs with
    // the keyboard already in the error state.
    if (!(m_session.TerminalOptions() & kDisableAutoHelp))
        HelpKey();
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

// ---- Key entry ----

void Tn5250Family::KeyFunction(int functionId)
{
    // Delete must keep the selection because DeleteSelection reads it later. With Ctrl held the
    // selection also survives.
    if (!(m_session.HeldModifiers() & platform::KeyModCtrl) && functionId != KeyDelete)
        m_session.EndSelection();
    switch (functionId) {
    // Attn, Help, Error Reset and System Request act at once, even on a locked keyboard, and
    // discard the keys still queued, which were meant for the situation they interrupt.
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
    // Any other key waits behind keys already queued, even on an unlocked keyboard, so that keys
    // run in the order in which they were pressed.
    if (!KeyboardLocked() && !m_session.TypeAheadWaiting()) {
        // A function the dispatcher has no use for leaves the key's character to be typed.
        if (DispatchKey(functionId) == 0 && (functionId < 0 || functionId > 0xFF))
            m_session.ClearKeyMapped();
        m_session.FlushOutput();
    } else if (!m_session.PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId)) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
    }
}

// The key functions a row of the table runs (Attn, Help, Error Reset and System Request run from
// KeyFunction only; Cent Sign types its character). The key state table's row that admits a key
// is its own or that of the key it resembles; 0: the key makes its own checks.
const std::array<Tn5250Family::Key, 38> Tn5250Family::kKeys = {{
    {KeyBackspace, 1, KeyBackspace, false,
     [](Tn5250Family& f, const PressedKey& k) { f.BackspaceKey(k); }},
    {KeyBacktab, 1, KeyBacktab, false, [](Tn5250Family& f, const PressedKey&) { f.Backtab(); }},
    {KeyClear, 1, KeyClear, true, [](Tn5250Family& f, const PressedKey& k) { f.ClearKey(k); }},
    {KeyCursorDown, 1, KeyCursorDown, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor + k.columns, true); }},
    {KeyCursorLeft, 1, KeyCursorLeft, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor - 1, true); }},
    {KeyCursorRight, 1, KeyCursorRight, false,
     [](Tn5250Family& f, const PressedKey& k) {
         // The second half of a double-byte character is passed over.
         f.SetCursor(f.SecondHalf((k.cursor + 1) % k.size) ? k.cursor + 2 : k.cursor + 1, true);
     }},
    {KeyCursorUp, 1, KeyCursorUp, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor - k.columns, true); }},
    {KeyDelete, 1, KeyDelete, false,
     [](Tn5250Family& f, const PressedKey&) {
         // DeleteSelection is true whenever a selection existed, even if it covered only protected
         // cells, and the character at the cursor then stays.
         if (!f.DeleteSelection())
             f.DeleteAtCursor();
     }},
    {KeyDup, 1, KeyDup, false, [](Tn5250Family& f, const PressedKey& k) { f.DupOrFieldMark(k); }},
    {KeyFieldEnd, 1, KeyFieldEnd, false,
     [](Tn5250Family& f, const PressedKey& k) { f.FieldEndKey(k); }},
    {KeyEnter, 1, 0, true, [](Tn5250Family& f, const PressedKey&) { f.EnterKey(); }},
    {KeyEraseEof, 1, KeyEraseEof, false,
     [](Tn5250Family& f, const PressedKey& k) { f.EraseEofKey(k); }},
    {KeyEraseInput, 1, KeyEraseInput, false,
     [](Tn5250Family& f, const PressedKey&) { f.EraseInputKey(); }},
    {KeyFieldExit, 1, 0, false, [](Tn5250Family& f, const PressedKey& k) { f.FieldExitKey(k.id); }},
    {KeyFieldMark, 1, KeyFieldMark, false,
     [](Tn5250Family& f, const PressedKey& k) { f.DupOrFieldMark(k); }},
    {KeyFieldMinus, 1, 0, false, [](Tn5250Family& f, const PressedKey& k) { f.FieldExitKey(k.id); }},
    {KeyFieldPlus, 1, 0, false, [](Tn5250Family& f, const PressedKey& k) { f.FieldExitKey(k.id); }},
    {KeyHome, 1, 0, false, [](Tn5250Family& f, const PressedKey&) { f.Home(true); }},
    {KeyInsert, 1, KeyInsert, false, [](Tn5250Family& f, const PressedKey& k) { f.InsertKey(k); }},
    {KeyNewline, 1, KeyNewline, false,
     [](Tn5250Family& f, const PressedKey& k) { f.NewlineKey(k); }},
    {KeyRollUp, 1, KeyRollUp, true,
     [](Tn5250Family& f, const PressedKey&) {
         // The field checks can refuse the key, and then nothing is sent. Clear, the PA keys and
         // Print send their codes without this check.
         if (f.FieldChecksBeforeAid())
             f.SendAidKey(0xF5);
     }},
    {KeyRollDown, 1, KeyRollDown, true,
     [](Tn5250Family& f, const PressedKey&) {
         if (f.FieldChecksBeforeAid())
             f.SendAidKey(0xF4);
     }},
    {KeyTab, 1, KeyTab, false, [](Tn5250Family& f, const PressedKey&) { f.Tab(); }},
    {KeyF1, KeyF24 - KeyF1 + 1, KeyFunctionKeys, true,
     [](Tn5250Family& f, const PressedKey& k) {
         // The codes come in two runs of twelve: F1 to F12 give 0x31 to 0x3C, and F13 to F24 give
         // 0xB1 to 0xBC.
         const int n = k.id - KeyF1;
         if (f.FieldChecksBeforeAid())
             f.SendAidKey(std::uint8_t(n < 12 ? 0x31 + n : 0xB1 + n - 12));
     }},
    {KeyPA1, KeyPA3 - KeyPA1 + 1, KeyClear, true,
     [](Tn5250Family& f, const PressedKey& k) {
         // Indexed by the distance from KeyPA1, so the three ids must be consecutive and the order
         // of the codes must match them.
         static constexpr std::uint8_t kPaAids[] {0x6C, 0x6E, 0x6B};
         f.SendAidKey(kPaAids[k.id - KeyPA1]);
     }},
    {KeyFastCursorDown, 1, KeyCursorDown, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor + 3 * k.columns, true); }},
    {KeyFastCursorLeft, 1, KeyCursorLeft, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor - 3, true); }},
    {KeyFastCursorRight, 1, KeyCursorRight, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor + 3, true); }},
    {KeyFastCursorUp, 1, KeyCursorUp, false,
     [](Tn5250Family& f, const PressedKey& k) { f.SetCursor(k.cursor - 3 * k.columns, true); }},
    {KeyCursorSelect, 1, KeyCharacter, false,
     [](Tn5250Family& f, const PressedKey&) { f.CursorSelect(); }},
    // The mouse gives the cell: a mouse action turns into CursorTo.
    {KeyCursorMove, 1, 0, false, [](Tn5250Family&, const PressedKey&) {}},
    {KeyWordLeft, 1, KeyCursorLeft, false,
     [](Tn5250Family& f, const PressedKey&) { f.WordLeft(false); }},
    {KeyWordRight, 1, KeyCursorRight, false,
     [](Tn5250Family& f, const PressedKey&) { f.WordRight(false); }},
    {KeyWordDelete, 1, KeyDelete, false, [](Tn5250Family& f, const PressedKey&) { f.WordDelete(); }},
    {KeyInsertOn, 1, KeyInsert, false, [](Tn5250Family& f, const PressedKey& k) { f.InsertKey(k); }},
    {KeyPrint, 1, 0, true, [](Tn5250Family& f, const PressedKey&) { f.SendAidKey(0xF6); }},
    {KeyWordLeftAny, 1, KeyCursorLeft, false,
     [](Tn5250Family& f, const PressedKey&) { f.WordLeft(true); }},
    {KeyWordRightAny, 1, KeyCursorRight, false,
     [](Tn5250Family& f, const PressedKey&) { f.WordRight(true); }},
}};

// Returns 1 when the key has been consumed, which includes a key that the state table refused, and
// 0 when KeyFunction may leave its character to be typed.
int Tn5250Family::DispatchKey(int functionId)
{
    const int size = CellCount();
    if (size <= 0 || m_state.printer)
        return 0;
    // Selecting changes no field, so these two run before the snapshot and without a look at the
    // key state table.
    if (functionId == KeyEditSelectField || functionId == KeyEditSelectEof) {
        SelectFieldAtCursor(functionId == KeyEditSelectEof);
        return 1;
    }
    // Ids below 256 are characters, and TypeChar makes its own state check with KeyCharacter.
    if (functionId >= 0 && functionId < 256)
        return TypeChar(char16_t(functionId));
    const bool known = (functionId >= KeyAttn && functionId <= KeyWordRightAny)
                       || functionId >= KeyCursorTo;
    // The attention keys run from KeyFunction only, whatever the keyboard state.
    const bool attention = functionId == KeyAttn || functionId == KeyHelp
                           || functionId == KeyErrorReset || functionId == KeySystemRequest;
    if (!known || attention)
        return 0;
    // Taken before the key can change anything. An AID key drops the history again a few lines
    // down.
    m_session.SaveScreenHistory();
    const int cursor = m_session.CursorAddress();
    // At least 1 because NewlineKey divides by the column count.
    const int columns = std::max(m_session.Columns(), 1);
    if (functionId >= KeyCursorTo) {
        // The target address is part of the id: KeyCursorTo + 85 moves to address 85.
        SetCursor(functionId - KeyCursorTo, true);
        return 1;
    }
    const Key* key = Key::Find(kKeys, functionId);
    if (key && key->aid)
        m_session.ClearScreenHistory();
    if (functionId == KeyCentSign)
        return TypeChar(u'\u00A2');
    // A key without a row still meets its key state table row.
    const int stateRow = key ? key->stateRow : functionId;
    // A row number of 0 leaves the check to the key's own function. A refused key still returns 1,
    // as its alert or error has been given.
    if (stateRow && !KeyAllowed(stateRow))
        return 1;
    if (key)
        key->run(*this, PressedKey {functionId, cursor, columns, size});
    return 1;
}

// ---- Keys of a few steps ----

void Tn5250Family::BackspaceKey(const PressedKey& key)
{
    const int cursor = key.cursor;
    const int index = FieldAt(cursor);
    int target = cursor - 1;
    // On a field's first cell, or outside input fields, one step left would not land on input.
    // With fields at 10-19 and 50-59, the key goes from 50 to 19, and from 10 it wraps to 59.
    if (index < 0 || cursor == m_state.table.fields[std::size_t(index)].first) {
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
        // With no input field on the screen the target is the cursor's own position.
        if (target < 0)
            target = cursor;
    }
    // The deletion works at the cursor, so it must follow the move, and it is skipped when
    // SetCursor reports failure.
    if (SetCursor(target, true) && (m_session.KeyboardOptions() & kDestructiveBackspace))
        DeleteAtCursor();
}

void Tn5250Family::DupOrFieldMark(const PressedKey& key)
{
    const int index = FieldAt(key.cursor);
    // The format word's DUP setting governs Field Mark as well. Field Mark is typed once at the
    // cursor, while DUP goes on to fill the rest of the field.
    if (index < 0)
        OperatorError(0x0005);
    else if (!DupEnabled(m_state.table.fields[std::size_t(index)]))
        OperatorError(0x0019);
    else if (key.id == KeyFieldMark)
        TypeInField(char16_t(kFieldMarkByte));
    else
        DupKey(index);
}

void Tn5250Family::FieldEndKey(const PressedKey& key)
{
    const int index = FieldAt(key.cursor);
    if (index < 0)
        return;
    // Only the field's own cells count: between the segments of a continued field lie
    // attributes and cells of other fields.
    const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    // The first segment is an index into the field table and is used only if it is a valid one at
    // or before this entry; otherwise the field counts as its own head. Starting there makes the
    // result the same from whichever segment the key is pressed.
    const int head =
        field.firstSegment >= 0 && field.firstSegment <= index ? field.firstSegment : index;
    const std::vector<int> cells = CellsToFieldEnd(head, field.wholeFirst, false);
    std::size_t target = 0;
    // Searches back for the last cell that is neither null nor blank and goes one cell past it:
    // "AB" in five cells gives index 2. A full field stops at its last cell, and an empty one
    // keeps index 0, its first cell.
    for (std::size_t k = cells.size(); k-- > 0;)
        if (Cell(cells[k]) != 0x00 && Cell(cells[k]) != 0x40) {
            target = std::min(k + 1, cells.size() - 1);
            break;
        }
    SetCursor(cells[target], true);
}

void Tn5250Family::EraseEofKey(const PressedKey& key)
{
    const int index = FieldAt(key.cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return;
    }
    // The rest of a continued field goes too.
    const std::vector<int> cells = CellsToFieldEnd(index, key.cursor, false);
    // Nulls are written, not blanks, because insert mode accepts only a null last cell as room.
    for (const int address : cells)
        SetCell(address, 0x00);
    SetModifiedCells(cells);
    m_session.ScreenChanged(key.cursor, true);
}

void Tn5250Family::EraseInputKey()
{
    // Only fields with the modified bit are cleared, so text the host put in an untouched field
    // stays. The segments of a continued field share that bit and are cleared together.
    for (FieldEntry5250& field : m_state.table.fields)
        if (field.Modified())
            for (int address = field.first; address <= field.last; ++address)
                SetCell(address, 0x00);
    Home(false);
}

void Tn5250Family::InsertKey(const PressedKey& key)
{
    if (FieldAt(key.cursor) < 0)
        return;
    // Insert On turns the mode on however often it is pressed, while Insert switches between the
    // two modes.
    const bool on = key.id == KeyInsertOn || m_state.keyboardMode != Tn5250State::kInsert;
    // KeyAllowed and TypeInField read the mode from m_state, so it has to change together with the
    // session's own insert mode.
    m_state.keyboardMode = on ? Tn5250State::kInsert : Tn5250State::kOverwrite;
    m_session.SetInsertMode(on);
    m_session.ScreenChanged(key.cursor, true);
}

void Tn5250Family::NewlineKey(const PressedKey& key)
{
    // Rounds down to the cursor's row and adds one: address 165 with 80 columns is in row 2, so
    // the search starts at 240.
    const int rowStart = (key.cursor / key.columns + 1) * key.columns;
    // The remainder wraps from the last row to the top, and the count visits each cell once, so
    // the loop also ends on a screen with no input field, leaving the cursor where it is.
    for (int k = 0; k < key.size; ++k) {
        const int address = (rowStart + k) % key.size;
        if (FieldAt(address) >= 0) {
            SetCursor(address, true);
            break;
        }
    }
}

void Tn5250Family::ClearKey(const PressedKey& key)
{
    // In the power-on state Clear blanks the screen here; in any other it is an AID key.
    if (m_state.keyboardState == Tn5250State::kPowerOn) {
        for (int address = 0; address < key.size; ++address)
            SetCell(address, 0x00);
        m_session.ScreenChanged(key.cursor, true);
    } else {
        SendAidKey(0xBD);
    }
}

// ---- Field keys with more than one step ----

void Tn5250Family::DupKey(int index)
{
    // DUP typed from the cursor to the end of the field and of each following segment of a
    // continued field, until something refuses it.
    const std::vector<int> cells = CellsToFieldEnd(index, m_session.CursorAddress(), false);
    const int wholeLast = m_state.table.fields[std::size_t(index)].wholeLast;
    // TypeInField moves the cursor itself, across segments too. If it is not on the next listed
    // cell, something else has moved it, and typing on would put DUP in the wrong place.
    for (const int address : cells)
        if (m_session.CursorAddress() != address || !TypeInField(char16_t(kDupByte))
            || m_fieldExitFlag)
            break;
    // A field that requires Field Exit keeps the cursor on its last cell after filling. DUP
    // completes such a field, so the key moves on; other fields have already left through
    // TypeInField.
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
    // Both ends use the whole continued field, so the selection does not stop at the segment under
    // the cursor.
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
    // The first cell of the field shows its choice: '>' for selected and '?' for not selected. Any
    // other character there leaves the field unchanged.
    const std::uint8_t designator = Cell(field.first);
    if (designator == selected) {
        SetCell(field.first, unselected);
        // Withdrawing the choice takes back the modified bit of this entry and never sends Enter,
        // even in a field with auto-enter.
        field.ffw[0] &= std::uint8_t(~FieldEntry5250::kMdt);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
    } else if (designator == unselected) {
        SetCell(field.first, selected);
        SetModified(field);
        m_session.ScreenChanged(m_session.CursorAddress(), true);
        // Comes last, when the cell and the modified bit are set, so Enter already finds the new
        // choice in place.
        if (AutoEnter(field))
            EnterKey();
    }
}
