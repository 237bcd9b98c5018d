// The operator side of the 5250 family: key functions, typing checked against the field format
// words, Field Exit/+/-, self-check digits, cursor progression and the Help, Error Reset, System
// Request and Attention records. Operator typing writes the cells as shown; host reads go through
// CellByte, which sees the row under an error message.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/KeyStroke.h"
#include "platform/MessageBox.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/TypeAheadEntry.h"

#include <QChar>
#include <algorithm>
#include <array>

namespace {

// KeyboardOptions bits the keyboard reads.
constexpr std::uint32_t kDestructiveBackspace = 0x002;
constexpr std::uint32_t kLockOnOperatorError = 0x008;
constexpr std::uint32_t kKeepInsertOnAid = 0x200;
// TerminalOptions: no automatic Help after an operator error.
constexpr std::uint32_t kDisableAutoHelp = 0x2000;

constexpr std::uint8_t kDupByte = 0x1C;
constexpr std::uint8_t kFieldMarkByte = 0x1E;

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

bool LaterSegment(const FieldEntry5250& field)
{
    return field.continued == 0x8603 || field.continued == 0x8602;
}

int FieldType(const FieldEntry5250& field)
{
    return field.ffw[0] & 0x07;
}

int FillMode(const FieldEntry5250& field)
{
    return field.ffw[1] & 0x07;
}

bool AutoEnter(const FieldEntry5250& field)
{
    return (field.ffw[1] & 0x80) != 0 || field.forwardEdge != 0;
}

bool FieldExitRequired(const FieldEntry5250& field)
{
    return (field.ffw[1] & 0x40) != 0;
}

bool MandatoryEntry(const FieldEntry5250& field)
{
    return (field.ffw[1] & 0x08) != 0;
}

bool RightAdjustField(const FieldEntry5250& field)
{
    return FillMode(field) == 5 || FillMode(field) == 6;
}

} // namespace

// ---- Cells and fields ----

std::uint8_t Tn5250Family::Cell(int address) const
{
    const auto cells = m_session.ScreenCells();
    return address >= 0 && address < CellCount() ? cells[std::size_t(address)].character : 0;
}

void Tn5250Family::SetCell(int address, std::uint8_t byte)
{
    if (address >= 0 && address < CellCount())
        m_session.ScreenCells()[std::size_t(address)].character = byte;
    m_session.MarkScreenChanged();
}

void Tn5250Family::SetModified(FieldEntry5250& field)
{
    field.ffw[0] |= FieldEntry5250::kMdt;
    m_state.someMdtOn = true;
}

int Tn5250Family::FieldAt(int address) const
{
    const auto& fields = m_state.table.fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (address >= fields[i].first && address <= fields[i].last && !fields[i].Bypass())
            return int(i);
    return -1;
}

int Tn5250Family::NumberedField(int number, bool countSegments) const
{
    int count = 0;
    const auto& fields = m_state.table.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (countSegments && LaterSegment(fields[i]))
            continue;
        if (++count == number)
            return int(i);
    }
    return -1;
}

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
    m_state.savedKeyboardState = m_state.keyboardState;
    m_state.savedKeyboardMode = m_state.keyboardMode;
    m_state.savedLockReason = m_state.lockReason;
    m_state.savedCursor = m_session.CursorAddress();
    m_state.savedInsertCursor = m_state.insertCursor;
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
        DispatchKey(functionId);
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
    if (functionId >= 0 && functionId < 256)
        return TypeChar(char16_t(functionId));
    const bool known = (functionId >= KeyAttn && functionId <= KeyPA3) || functionId == KeyInsertOn
                       || functionId == KeyPrint || functionId >= KeyCursorTo;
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
        SetCursor(cursor + 1, true);
        break;
    case KeyDelete:
        DeleteAtCursor();
        break;
    case KeyDup:
    case KeyFieldMark: {
        if (fieldIndex < 0) {
            OperatorError(0x0005);
            break;
        }
        if (!(m_state.table.fields[std::size_t(fieldIndex)].ffw[0] & 0x10)) {
            OperatorError(0x0019);
            break;
        }
        if (functionId == KeyFieldMark) {
            TypeInField(char16_t(kFieldMarkByte));
            break;
        }
        // DUP typed from the cursor to the end of the field until something refuses it.
        const FieldEntry5250 field = m_state.table.fields[std::size_t(fieldIndex)];
        for (int address = cursor; address <= field.last; ++address) {
            if (m_session.CursorAddress() != address || !TypeInField(char16_t(kDupByte)))
                break;
            if (m_fieldExitFlag)
                break;
        }
        if (m_fieldExitFlag && m_session.CursorAddress() == field.wholeLast)
            Tab();
        break;
    }
    case KeyFieldEnd: {
        if (fieldIndex < 0)
            break;
        const FieldEntry5250& field = m_state.table.fields[std::size_t(fieldIndex)];
        int target = field.wholeFirst;
        for (int address = field.wholeLast; address >= field.wholeFirst; --address)
            if (Cell(address) != 0x00 && Cell(address) != 0x40) {
                target = std::min<int>(address + 1, field.wholeLast);
                break;
            }
        SetCursor(target, true);
        break;
    }
    case KeyEraseEof: {
        if (fieldIndex < 0) {
            OperatorError(0x0005);
            break;
        }
        FieldEntry5250& field = m_state.table.fields[std::size_t(fieldIndex)];
        for (int address = cursor; address <= field.last; ++address)
            SetCell(address, 0x00);
        SetModified(field);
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

// ---- Cursor movement ----

bool Tn5250Family::LeaveChecks(const FieldEntry5250& field)
{
    if (FillMode(field) == 7 && field.Modified()) {
        int nulls = 0;
        for (int address = field.first; address <= field.last; ++address)
            nulls += Cell(address) == 0x00 ? 1 : 0;
        if (nulls > 0 && nulls < field.length) {
            OperatorError(0x0017);
            return false;
        }
    }
    return SelfCheckPasses(field);
}

int Tn5250Family::SetCursor(int address, bool updateDisplay)
{
    const int size = CellCount();
    if (size <= 0)
        return 0;
    address = ((address % size) + size) % size;
    const int previous = m_session.CursorAddress();
    const int current = FieldAt(previous);
    const int next = FieldAt(address);
    if (current >= 0) {
        FieldEntry5250& field = m_state.table.fields[std::size_t(current)];
        if (address < field.wholeFirst || address > field.wholeLast) {
            if (!LeaveChecks(field))
                return 0;
            m_fieldExitFlag = false;
            m_typedInField = false;
            if (field.highlightedEntry && field.savedAttribute) {
                SetCell(field.first - 1, field.savedAttribute);
                field.savedAttribute = 0;
            }
        }
    }
    if (next >= 0 && next != current) {
        FieldEntry5250& field = m_state.table.fields[std::size_t(next)];
        if (field.highlightedEntry && !field.savedAttribute && field.first > 0) {
            field.savedAttribute = Cell(field.first - 1);
            SetCell(field.first - 1, std::uint8_t((field.highlightedEntry & 0x1F) | 0x20));
        }
    }
    m_session.MoveCursor(address);
    if (updateDisplay)
        m_session.ScreenChanged(previous, false);
    return 1;
}

void Tn5250Family::Tab()
{
    const int cursor = m_session.CursorAddress();
    const auto& fields = m_state.table.fields;
    const int current = FieldAt(cursor);
    if (current >= 0) {
        const FieldEntry5250& field = fields[std::size_t(current)];
        const int nn = field.cursorProgression & 0xFF;
        if ((field.cursorProgression & 0xFF00) == 0x8800 && nn != 0 && !field.resequencing
            && nn <= int(fields.size())) {
            const bool segments = (m_state.table.flags & FormatTable5250::kContinued) != 0;
            const int target = NumberedField(nn, segments);
            if (target >= 0 && (segments || !fields[std::size_t(target)].Bypass())) {
                SetCursor(fields[std::size_t(target)].first, true);
                return;
            }
        }
    }
    for (const FieldEntry5250& field : fields)
        if (field.first > cursor && !field.Bypass() && !LaterSegment(field)) {
            SetCursor(field.first, true);
            return;
        }
    for (const FieldEntry5250& field : fields)
        if (!field.Bypass() && !LaterSegment(field)) {
            SetCursor(field.first, true);
            return;
        }
    SetCursor(0, true);
}

void Tn5250Family::Backtab()
{
    const int cursor = m_session.CursorAddress();
    const auto& fields = m_state.table.fields;
    const int current = FieldAt(cursor);
    if (current >= 0) {
        const FieldEntry5250& field = fields[std::size_t(current)];
        if (cursor > field.wholeFirst && cursor <= field.wholeLast) {
            SetCursor(field.wholeFirst, true);
            return;
        }
        if (m_state.table.flags & FormatTable5250::kCursorProgression) {
            // Fields are numbered from 1 in table order without the later continued segments.
            int number = 0;
            for (int i = 0; i <= current; ++i)
                if (!LaterSegment(fields[std::size_t(i)]))
                    ++number;
            for (const FieldEntry5250& other : fields)
                if ((other.cursorProgression & 0xFF00) == 0x8800
                    && (other.cursorProgression & 0xFF) == number) {
                    SetCursor(other.wholeFirst, true);
                    return;
                }
        }
    }
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (!it->Bypass() && it->wholeLast < cursor) {
            SetCursor(it->wholeFirst, true);
            return;
        }
    for (auto it = fields.rbegin(); it != fields.rend(); ++it)
        if (!it->Bypass()) {
            SetCursor(it->wholeFirst, true);
            return;
        }
}

void Tn5250Family::Home(bool recordBackspace)
{
    int home = m_state.insertCursor;
    if (home == 0)
        for (const FieldEntry5250& field : m_state.table.fields)
            if (!field.Bypass()) {
                home = field.first;
                break;
            }
    if (!recordBackspace) {
        SetCursor(home, true);
        return;
    }
    if (!KeyAllowed(KeyHome))
        return;
    if (m_session.CursorAddress() != home) {
        SetCursor(home, true);
        return;
    }
    const int current = FieldAt(home);
    if (m_typedInField && current >= 0
        && RightAdjustField(m_state.table.fields[std::size_t(current)])) {
        OperatorError(0x0020);
        return;
    }
    if (KeyAllowed(KeyRecordBackspace)) {
        m_session.ClearScreenHistory();
        SendAidKey(0xF8);
    }
}

// ---- Field contents ----

void Tn5250Family::DeleteAtCursor()
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return;
    }
    FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    for (int address = cursor; address < field.last; ++address)
        SetCell(address, Cell(address + 1));
    SetCell(field.last, 0x00);
    SetModified(field);
    m_session.ScreenChanged(cursor, true);
}

void Tn5250Family::RightAdjust(const FieldEntry5250& field)
{
    if (!RightAdjustField(field) && !field.SignedNumeric())
        return;
    const int last = field.SignedNumeric() ? field.last - 1 : field.last;
    const std::uint8_t fill = FillMode(field) == 5 ? 0xF0 : 0x40;
    bool empty = true;
    for (int address = field.first; address <= last; ++address)
        if (Cell(address) != 0x00 && Cell(address) != 0x40)
            empty = false;
    if (empty)
        return;
    while (Cell(last) == 0x00 || Cell(last) == 0x40) {
        for (int address = last; address > field.first; --address)
            SetCell(address, Cell(address - 1));
        SetCell(field.first, fill);
    }
}

bool Tn5250Family::SelfCheckPasses(const FieldEntry5250& field)
{
    if (field.selfCheck != 0xB1A0 && field.selfCheck != 0xB140)
        return true;
    int end = field.SignedNumeric() ? field.last - 1 : field.last;
    while (end >= field.first && Cell(end) == 0x00)
        --end;
    const int limit = field.SignedNumeric() ? 32 : 33;
    end = std::min(end, field.first + limit - 1);
    if (end - field.first + 1 < 2)
        return true;
    auto digit = [this](int address) {
        const int value = Cell(address) & 0x0F;
        return value > 9 ? 0 : value;
    };
    int sum = 0;
    int expected = 0;
    if (field.selfCheck == 0xB1A0) {
        int weight = 2;
        for (int address = end - 1; address >= field.first; --address) {
            const int product = digit(address) * weight;
            sum += product / 10 + product % 10;
            weight = weight == 2 ? 1 : 2;
        }
        expected = (10 - sum % 10) % 10;
    } else {
        int weight = 2;
        for (int address = end - 1; address >= field.first; --address) {
            sum += digit(address) * weight;
            weight = weight == 7 ? 2 : weight + 1;
        }
        expected = 11 - sum % 11;
        if (expected == 10)
            return true;
        if (expected == 11)
            expected = 0;
    }
    if (digit(end) == expected)
        return true;
    m_session.MoveCursor(end);
    OperatorError(0x0015);
    return false;
}

// ---- Typing ----

int Tn5250Family::TypeChar(char16_t character)
{
    if (KeyboardLocked() || m_session.TypeAheadWaiting()) {
        if (m_session.PushTypeAhead(TypeAheadEntry::kCharacter, int(character)))
            return 1;
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (!KeyAllowed(KeyCharacter))
        return 0;
    if (character < 0x20 && character != kDupByte && character != kFieldMarkByte)
        return 0;
    return TypeInField(character);
}

int Tn5250Family::TypeInField(char16_t character)
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return 0;
    }
    FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    const bool control = character == kDupByte || character == kFieldMarkByte;
    if (!control && (field.ffw[1] & 0x20) && character < 128)
        character = QChar(character).toUpper().unicode();
    const QChar ch(character);
    const bool digit = character >= u'0' && character <= u'9';
    std::uint16_t error = 0;
    switch (FieldType(field)) {
    case 1:
        if (!ch.isLetter() && character != u' ' && character != u',' && character != u'-'
            && character != u'.')
            error = 0x0008;
        break;
    case 3:
        if (!digit && character != u' ' && character != u'+' && character != u','
            && character != u'-' && character != u'.'
            && !(character == kDupByte && (field.ffw[0] & 0x10)))
            error = 0x0009;
        break;
    case 5:
        if (!digit && character != kDupByte)
            error = 0x0010;
        break;
    case 6:
        error = 0x0004;
        break;
    case 7:
        if (!digit && character != kDupByte)
            error = 0x0010;
        else if (cursor == field.last)
            error = 0x0011;
        break;
    default:
        break;
    }
    if (!error && FieldExitRequired(field) && cursor == field.wholeLast && m_fieldExitFlag)
        error = 0x0018;
    std::uint16_t host = control ? character : m_session.CharacterToHost(character);
    if (!error && host > 0xFF)
        error = 0x0061;
    if (error) {
        OperatorError(error);
        return 0;
    }
    if (m_state.keyboardMode == Tn5250State::kInsert) {
        if (Cell(field.last) != 0x00) {
            OperatorError(0x0012);
            return 0;
        }
        for (int address = field.last; address > cursor; --address)
            SetCell(address, Cell(address - 1));
    } else if (m_session.ScreenHistoryEmpty() || character == u' ') {
        m_session.SaveScreenHistory();
    }
    SetCell(cursor, std::uint8_t(host));
    SetModified(field);
    m_typedInField = true;
    m_session.ScreenChanged(cursor, true);

    if (cursor + 1 <= field.last) {
        m_session.MoveCursor(cursor + 1);
        return 1;
    }
    if (field.continued && field.continued != 0x8602
        && std::size_t(index + 1) < m_state.table.fields.size()) {
        m_session.MoveCursor(m_state.table.fields[std::size_t(index + 1)].first);
        return 1;
    }
    m_fieldExitFlag = false;
    m_typedInField = false;
    if (FieldExitRequired(field)) {
        m_fieldExitFlag = true;
        m_session.ScreenChanged(cursor, true);
    } else if (AutoEnter(field)) {
        EnterKey();
    } else {
        Tab();
    }
    return 1;
}

// ---- Field Exit, Field+, Field- ----

void Tn5250Family::FieldExitKey(int functionId)
{
    if (!KeyAllowed(functionId))
        return;
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return;
    }
    FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    if (MandatoryEntry(field) && !field.Modified()) {
        OperatorError(0x0021);
        return;
    }
    const bool minus = functionId == KeyFieldMinus;
    std::vector<std::uint8_t> before;
    for (int address = field.first; address <= field.last; ++address)
        before.push_back(Cell(address));
    if (!(cursor == field.wholeLast && m_fieldExitFlag)) {
        const std::uint8_t erase = minus && FieldType(field) == 3 ? 0x40 : 0x00;
        for (int address = cursor; address <= field.last; ++address)
            SetCell(address, erase);
    }
    RightAdjust(field);
    if (minus && FieldType(field) == 3) {
        const std::uint8_t last = Cell(field.last);
        if (last >= 0xF0 && last <= 0xF9) {
            SetCell(field.last, last & 0xDF);
        } else if (last == 0x40) {
            SetCell(field.last, 0xD0);
        } else {
            m_session.MoveCursor(field.last);
            OperatorError(0x0026);
            return;
        }
    }
    bool changed = field.SignedNumeric();
    if (field.SignedNumeric())
        SetCell(field.last, minus ? 0x60 : 0x40);
    for (int address = field.first; address <= field.last; ++address)
        changed = changed || Cell(address) != before[std::size_t(address - field.first)];
    if (changed)
        SetModified(field);
    m_fieldExitFlag = false;
    m_typedInField = false;
    if (AutoEnter(field)) {
        EnterKey();
    } else {
        Tab();
        m_session.ScreenChanged(cursor, true);
    }
}

// ---- AIDs ----

bool Tn5250Family::FieldChecksBeforeAid()
{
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
    if (std::none_of(fields.begin(), fields.end(),
                     [](const FieldEntry5250& f) { return f.Modified(); }))
        return true;
    for (const FieldEntry5250& field : fields)
        if (MandatoryEntry(field) && !field.Bypass() && !field.Modified()) {
            m_session.MoveCursor(field.first);
            OperatorError(0x0007);
            return false;
        }
    return true;
}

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

void Tn5250Family::HelpKey()
{
    if (!KeyAllowed(KeyHelp))
        return;
    if (m_state.keyboardState == Tn5250State::kNormal) {
        const int current = FieldAt(m_session.CursorAddress());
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
    m_state.keyboardState = Tn5250State::kHelpInError;
    BeginRecord(0x01);
    const std::uint8_t code[2] {std::uint8_t(m_state.lastOperatorError >> 8),
                                std::uint8_t(m_state.lastOperatorError)};
    AppendRecordBytes(code, 2);
    SendRecord();
    SetCell(m_state.table.ErrorRow(m_session.Rows()) * m_session.Columns(), 0x22);
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

void Tn5250Family::ErrorResetKey()
{
    if (!KeyAllowed(KeyErrorReset))
        return;
    const int state = m_state.keyboardState;
    if (state == Tn5250State::kNormal && m_state.keyboardMode == Tn5250State::kInsert) {
        m_state.keyboardMode = Tn5250State::kOverwrite;
        m_session.SetInsertMode(false);
    } else if (state == Tn5250State::kSystemRequest || state == Tn5250State::kError) {
        RestoreErrorRow();
        if (state == Tn5250State::kSystemRequest) {
            m_state.keyboardState = m_state.savedKeyboardState;
            m_state.keyboardMode = m_state.savedKeyboardMode;
            m_state.lockReason = m_state.savedLockReason;
            m_state.insertCursor = m_state.savedInsertCursor;
            m_state.table = m_state.savedTable;
            m_session.MoveCursor(m_state.savedCursor);
        } else {
            m_state.keyboardState = Tn5250State::kNormal;
            m_state.lockReason = KeyboardLockReason::NotLocked;
            m_state.insertCursor = m_state.savedInsertCursor;
        }
        m_session.SetInsertMode(m_state.keyboardMode == Tn5250State::kInsert);
    }
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

void Tn5250Family::SystemRequestKey()
{
    if (!KeyAllowed(KeySystemRequest))
        return;
    const int current = FieldAt(m_session.CursorAddress());
    if (current >= 0 && !LeaveChecks(m_state.table.fields[std::size_t(current)]))
        return;
    const int columns = m_session.Columns();
    const int rowStart = m_state.table.ErrorRow(m_session.Rows()) * columns;
    if (columns < 3 || rowStart + columns > CellCount())
        return;
    SaveErrorRow();
    m_state.savedTable = m_state.table;
    m_state.keyboardState = Tn5250State::kSystemRequest;
    m_state.lockReason = KeyboardLockReason::NotLocked;
    m_state.keyboardMode = Tn5250State::kOverwrite;
    if (m_session.InsertMode())
        m_session.SetInsertMode(false);
    SetCell(rowStart, 0x34);
    SetCell(rowStart + columns - 1, 0x27);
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
    int end = line.last;
    while (end >= line.first && Cell(end) == 0x00)
        --end;
    BeginRecord(0x04);
    for (int address = line.first; address <= end; ++address)
        AppendRecordByte(Cell(address) == 0x00 ? 0x40 : Cell(address));
    SendRecord();
    RestoreErrorRow();
    m_state.keyboardState = m_state.savedKeyboardState;
    m_state.keyboardMode = m_state.savedKeyboardMode;
    m_state.lockReason = m_state.savedLockReason;
    m_state.insertCursor = m_state.savedInsertCursor;
    m_state.table = m_state.savedTable;
    m_session.MoveCursor(m_state.savedCursor);
    m_session.ScreenChanged(m_session.CursorAddress(), true);
}

void Tn5250Family::AttentionKey()
{
    if (!KeyAllowed(KeyAttn))
        return;
    const std::uint8_t opcode = m_state.lastOpcode;
    m_state.lastOpcode = 0x00;
    BeginRecord(0x40);
    m_state.lastOpcode = opcode;
    SendRecord();
}
