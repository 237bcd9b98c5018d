// The 3270 keyboard: key functions, the typing rules of protected, numeric and double-byte
// fields, insert mode, the mouse actions, Attn and SysReq, NVT and SSCP-LU line input.
//
// Every refused key goes through InhibitKeyboard, which sounds the keyboard alert and locks the
// keyboard only when the profile asks operator errors to lock it. Typing changes cells and marks
// them changed; the view repaints them in its next paint.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/SessionServices.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/TypeAheadEntry.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <QRect>
#include <algorithm>

using namespace tn3270;

namespace {

// Type-ahead entry kinds.

// The AID of a PF key (1 to 24).
std::uint8_t PfAid(int number)
{
    if (number <= 9)
        return std::uint8_t(0xF0 + number);
    if (number <= 12)
        return std::uint8_t(0x7A + number - 10);
    if (number <= 21)
        return std::uint8_t(0xC1 + number - 13);
    return std::uint8_t(0x4A + number - 22);
}

bool IsWordCharacter(std::uint8_t code)
{
    return code != 0 && code != CharBlank;
}

// The bytes of a hexadecimal key text, or nothing when the text is not one.
QByteArray HexBytes(const QString& text)
{
    if (text.isEmpty() || text.size() % 2)
        return {};
    for (QChar c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return {};
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

// ---- Cells and fields ----

bool Tn3270Family::IsUnprotectedCell(int address) const
{
    std::span<ScreenCell> cells = const_cast<Tn3270Family*>(this)->Cells();
    const int size = ScreenSize();
    if (address < 0 || address >= size || int(cells.size()) < size)
        return false;
    return !cells[std::size_t(address)].attribute && !(GetFieldAttribute(address) & FaProtected);
}

int Tn3270Family::FieldLimit(int address) const
{
    const int size = ScreenSize();
    if (size <= 0)
        return -1;
    return FindNextFieldAttribute((address + 1) % size);
}

// ---- Cursor ----

int Tn3270Family::SetCursor(int address, bool updateDisplay)
{
    const int size = ScreenSize();
    if (size <= 0)
        return 0;
    const int previous = m_session.CursorAddress();
    m_session.MoveCursor(((address % size) + size) % size);
    if (updateDisplay)
        m_session.ScreenChanged(previous, false);
    return 1;
}

void Tn3270Family::MoveCursorBy(int amount)
{
    const int size = ScreenSize();
    if (size > 0)
        m_session.MoveCursor((((m_session.CursorAddress() + amount) % size) + size) % size);
}

// ---- Key entry ----

void Tn3270Family::ClearRefusal()
{
    if (m_state.refusedReason == KeyboardLockReason::NotLocked)
        return;
    m_state.refusedReason = KeyboardLockReason::NotLocked;
    m_session.ScreenChanged(m_session.CursorAddress(), false);
}

void Tn3270Family::KeyFunction(int functionId)
{
    ClearRefusal();
    if (!(m_session.HeldModifiers() & platform::KeyModCtrl) && functionId != KeyDelete)
        m_session.EndSelection();
    if (m_session.Get3270EState() == State3270ENvt) {
        NvtLineKey(functionId);
        return;
    }
    switch (functionId) {
    case KeyAttn:
        m_session.ClearTypeAhead();
        Attention();
        return;
    case KeyReset:
        m_session.ClearTypeAhead();
        ResetKeyboard();
        return;
    case KeySystemRequest:
        m_session.ClearTypeAhead();
        SysRequest();
        return;
    default:
        break;
    }
    if (!KeyboardLocked() && !m_session.TypeAheadWaiting()) {
        DispatchKey(functionId);
        m_session.FlushOutput();
    } else if (!m_session.PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId)) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, true);
    }
}

int Tn3270Family::DispatchKey(int functionId)
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    if (size <= 0 || int(Cells().size()) < size)
        return 0;
    const int cursor = m_session.CursorAddress();

    if (functionId == KeyEditSelectField || functionId == KeyEditSelectEof) {
        if (!SelectField(cursor % columns, cursor / columns, functionId == KeyEditSelectEof))
            m_session.Alert(platform::MB_ICONEXCLAMATION);
        return 1;
    }
    if (functionId >= 0 && functionId < 256)
        return TypeChar(char16_t(functionId));
    const bool known = (functionId >= KeyAttn && functionId <= KeyNull)
                       || functionId >= KeyCursorTo;
    if (!known)
        return 0;
    m_session.SaveScreenHistory();
    if (functionId >= KeyCursorTo) {
        SetCursor(functionId - KeyCursorTo, true);
        return 1;
    }
    const bool aidKey = functionId == KeyClear || functionId == KeyEnter
                        || (functionId >= KeyPA1 && functionId <= KeyPF24)
                        || functionId == KeyTestRequest;
    if (aidKey)
        m_session.ClearScreenHistory();

    switch (functionId) {
    case KeyBackspace: Backspace(); break;
    case KeyBacktab: Backtab(); break;
    case KeyCentSign: TypeChar(u'\u00A2'); break;
    case KeyCursorDown: SetCursor(cursor + columns, true); break;
    case KeyCursorUp: SetCursor(cursor - columns, true); break;
    case KeyCursorLeft: SetCursor(cursor - 1, true); break;
    case KeyCursorRight: SetCursor(cursor + (DbcsCellKind(cursor) == 1 ? 2 : 1), true); break;
    case KeyDelete: Delete(); break;
    case KeyDup:
        TypeChar(char16_t(CharDup));
        if (m_session.CursorAddress() == (cursor + 1) % size)
            Tab(false);
        break;
    case KeyFieldEnd: FieldEnd(); break;
    case KeyEraseEof: EraseEof(); break;
    case KeyEraseInput:
        EraseInput();
        m_session.ScreenChanged(cursor, false);
        break;
    case KeyFieldMark: TypeChar(char16_t(CharFieldMark)); break;
    case KeyHome: Home(); break;
    case KeyInsert:
        m_session.SetInsertMode(!m_session.InsertMode());
        m_session.ScreenChanged(cursor, false);
        break;
    case KeyInsertOn:
        if (!m_session.InsertMode()) {
            m_session.SetInsertMode(true);
            m_session.ScreenChanged(cursor, false);
        }
        break;
    case KeyNewline: Newline(); break;
    case KeyNull: TypeChar(u'\0'); break;
    case KeyTab: Tab(true); break;
    case KeyFastCursorDown: SetCursor(cursor + 3 * columns, true); break;
    case KeyFastCursorUp: SetCursor(cursor - 3 * columns, true); break;
    case KeyFastCursorLeft:
    case KeyFastCursorRight:
        for (int n = 0; n < 3; ++n) {
            const int at = m_session.CursorAddress();
            if (functionId == KeyFastCursorLeft)
                SetCursor(at - 1, true);
            else
                SetCursor(at + (DbcsCellKind(at) == 1 ? 2 : 1), true);
        }
        break;
    case KeyCursorSelect: CursorSelect(); break;
    case KeyCursorMove: break; // the mouse gives the cell: MouseAction
    case KeyWordLeft: WordLeft(false); break;
    case KeyWordLeftAny: WordLeft(true); break;
    case KeyWordRight: WordRight(false); break;
    case KeyWordRightAny: WordRight(true); break;
    case KeyWordDelete: WordDelete(); break;
    case KeyClear: {
        ClearScreen();
        m_session.ScreenChanged(cursor, false);
        const State3270E state = m_session.Get3270EState();
        if (state == State3270EOff || state == State3270EBound)
            SendShortRead(0x6D);
        break;
    }
    case KeyEnter: Enter(); break;
    case KeyPA1: SendShortRead(0x6C); break;
    case KeyPA2: SendShortRead(0x6E); break;
    case KeyPA3: SendShortRead(0x6B); break;
    case KeyTestRequest: {
        const std::uint8_t record[7] = {0x01, 0x6C, 0x61, 0x02, 0x03, telnet::IAC, telnet::EOR};
        m_session.SendToHost(record, 7);
        break;
    }
    default:
        if (functionId >= KeyPF1 && functionId <= KeyPF24) {
            ReadModified(PfAid(functionId - KeyPF1 + 1), false, true);
            break;
        }
        return 0;
    }
    return 1;
}

// ---- Cursor keys ----

void Tn3270Family::Tab(bool updateDisplay)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int start = m_session.CursorAddress();
    int address = start;
    int target = 0;
    for (int n = 0; n < size; ++n) {
        int next = address + 1;
        if (next == size) {
            if (m_session.TerminalOptions() & termopt::SuppressAutowrap) {
                InhibitKeyboard(KeyboardLockReason::OperatorError, false);
                return;
            }
            next = 0;
        }
        const std::uint8_t before = cells[std::size_t(address)].attribute;
        address = next;
        if (before && !(before & FaProtected) && !cells[std::size_t(address)].attribute) {
            target = address;
            break;
        }
    }
    SetCursor(target, updateDisplay);
}

void Tn3270Family::Backtab()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int address = m_session.CursorAddress();
    int target = 0;
    for (int n = 0; n < size; ++n) {
        if (address == 0) {
            if (m_session.TerminalOptions() & termopt::SuppressAutowrap) {
                InhibitKeyboard(KeyboardLockReason::OperatorError, false);
                return;
            }
            address = size;
        }
        --address;
        const std::uint8_t before = cells[std::size_t((address - 1 + size) % size)].attribute;
        if (before && !(before & FaProtected) && !cells[std::size_t(address)].attribute) {
            target = address;
            break;
        }
    }
    SetCursor(target, true);
}

void Tn3270Family::Home()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int target = 0;
    if (cells[0].attribute || (GetFieldAttribute(0) & FaProtected)) {
        for (int a = 1; a < size; ++a) {
            const std::uint8_t before = cells[std::size_t(a - 1)].attribute;
            if (before && !(before & FaProtected) && !cells[std::size_t(a)].attribute) {
                target = a;
                break;
            }
        }
    }
    SetCursor(target, true);
}

void Tn3270Family::Newline()
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    const int rowStart = (m_session.CursorAddress() / columns + 1) * columns % size;
    int target = 0;
    for (int n = 0; n < size; ++n) {
        const int a = (rowStart + n) % size;
        if (IsUnprotectedCell(a)) {
            target = a;
            break;
        }
    }
    SetCursor(target, true);
}

void Tn3270Family::FieldEnd()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int cursor = m_session.CursorAddress();
    const int field = FindFieldAttribute(cursor);
    const int start = field < 0 ? 0 : (field + 1) % size;
    const int limit = FieldLimit(cursor);
    const int length = limit < 0 ? size : (limit - start + size) % size;
    int target = start;
    for (int n = 0; n < length; ++n) {
        const std::uint8_t code = cells[std::size_t((start + n) % size)].character;
        if (IsWordCharacter(code))
            target = (start + n + 1) % size;
    }
    if (cells[std::size_t(target)].attribute)
        target = (target - 1 + size) % size;
    SetCursor(target, true);
}

void Tn3270Family::WordLeft(bool any)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int address = m_session.CursorAddress();
    for (int n = 0; n < size; ++n) {
        address = (address - 1 + size) % size;
        const ScreenCell& cell = cells[std::size_t(address)];
        const ScreenCell& before = cells[std::size_t((address - 1 + size) % size)];
        const bool wordStart = !cell.attribute && IsWordCharacter(cell.character)
                               && (before.attribute || !IsWordCharacter(before.character));
        if (wordStart && (any || !(GetFieldAttribute(address) & FaProtected))) {
            SetCursor(address, true);
            return;
        }
    }
}

void Tn3270Family::WordRight(bool any)
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    std::span<ScreenCell> cells = Cells();
    int address = m_session.CursorAddress();
    // Once past the current word, the search ends at a row's end or at a field attribute.
    bool pastWord = cells[std::size_t(address)].attribute
                    || !IsWordCharacter(cells[std::size_t(address)].character);
    for (int n = 0; n < size; ++n) {
        const int next = (address + 1) % size;
        const ScreenCell& cell = cells[std::size_t(next)];
        if (pastWord && (next % columns == 0 || cell.attribute))
            break;
        address = next;
        if (cell.attribute || !IsWordCharacter(cell.character)) {
            pastWord = true;
            continue;
        }
        if (pastWord && (any || !(GetFieldAttribute(address) & FaProtected))) {
            SetCursor(address, true);
            return;
        }
    }
}

// ---- Editing keys ----

void Tn3270Family::Backspace()
{
    const int size = ScreenSize();
    const int cursor = m_session.CursorAddress();
    const int left = (cursor - 1 + size) % size;
    if (!IsUnprotectedCell(left) || FindFieldAttribute(left) != FindFieldAttribute(cursor)
        || Cells()[std::size_t(cursor)].attribute) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    SetCursor(left, true);
    if (m_session.KeyboardOptions() & kbdopt::DestructiveBackspace)
        Delete();
}

int Tn3270Family::DeleteChar(int address, bool wholeField)
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    std::span<ScreenCell> cells = Cells();
    // The shift ends at the next field attribute, and without `wholeField` at the row's end too.
    const int limit = FieldLimit(address);
    int end = wholeField ? (limit < 0 ? size : limit) : (address / columns + 1) * columns;
    if (!wholeField && limit > address && limit < end)
        end = limit;
    if (wholeField && limit >= 0 && limit <= address)
        end = limit + size; // the field wraps past the end of the buffer
    int last = address;
    for (int a = address; a + 1 < end; ++a) {
        cells[std::size_t(a % size)] = cells[std::size_t((a + 1) % size)];
        last = (a + 1) % size;
    }
    cells[std::size_t(last)] = ScreenCell();
    SetModified(address);
    m_session.MarkScreenChanged();
    m_session.InvalidateView();
    return last;
}

void Tn3270Family::Delete()
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    std::span<ScreenCell> cells = Cells();
    const QRect selection = m_session.SelectionRect();
    if (!selection.isEmpty()) {
        // Every unprotected cell of the rectangle is deleted as the Delete key deletes it, the
        // rest of its field part shifting left. Right to left, so that each deletion takes the
        // selected cell and not one a deletion before it shifted into place.
        const bool wholeField = (m_session.TerminalOptions() & termopt::WholeFieldDelete) != 0;
        for (int row = selection.top(); row < selection.top() + selection.height(); ++row)
            for (int column = selection.left() + selection.width() - 1;
                 column >= selection.left(); --column) {
                const int a = row * columns + column;
                if (row < 0 || column < 0 || column >= columns || a >= size
                    || !IsUnprotectedCell(a))
                    continue;
                DeleteChar(a, wholeField);
            }
        m_session.EndSelection();
        m_session.MarkScreenChanged();
        m_session.InvalidateView();
        return;
    }
    const int cursor = m_session.CursorAddress();
    if (!IsUnprotectedCell(cursor)) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    const bool wholeField = (m_session.TerminalOptions() & termopt::WholeFieldDelete) != 0;
    const int kind = DbcsCellKind(cursor);
    const std::uint8_t next = cells[std::size_t((cursor + 1) % size)].character;
    int count = 1;
    if (kind == -1 || kind == -2) {
        // A shift cell goes only with its partner right after it: an empty SO SI pair.
        if ((kind == -1 && next != ShiftIn) || (kind == -2 && next != ShiftOut)) {
            InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
            return;
        }
        count = 2;
    } else if (kind == 1) {
        count = 2;
    } else if (kind == 2) {
        SetCursor(cursor - 1, true);
        count = 2;
    }
    const int at = m_session.CursorAddress();
    for (int n = 0; n < count; ++n)
        DeleteChar(at, wholeField);
}

void Tn3270Family::EraseEof()
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int cursor = m_session.CursorAddress();
    if (!IsUnprotectedCell(cursor)) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    const int limit = FieldLimit(cursor);
    const int count = limit < 0 ? size - cursor : (limit - cursor + size) % size;
    int shiftBalance = 0;
    for (int n = 0; n < count; ++n) {
        ScreenCell& cell = cells[std::size_t((cursor + n) % size)];
        if (cell.character == ShiftIn)
            ++shiftBalance;
        else if (cell.character == ShiftOut)
            --shiftBalance;
        cell = ScreenCell();
    }
    // Erasing the end of a double-byte string keeps the string closed.
    if (m_session.DoubleByteMode() && shiftBalance > 0)
        cells[std::size_t(cursor)].character = ShiftIn;
    SetModified(cursor);
    m_session.MarkScreenChanged();
    m_session.InvalidateView();
}

void Tn3270Family::WordDelete()
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    std::span<ScreenCell> cells = Cells();
    const int cursor = m_session.CursorAddress();
    if (!IsUnprotectedCell(cursor)) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    if (!IsWordCharacter(cells[std::size_t(cursor)].character)) {
        Delete();
        return;
    }
    const int left = (cursor - 1 + size) % size;
    const bool wordStart = cells[std::size_t(left)].attribute
                           || !IsWordCharacter(cells[std::size_t(left)].character)
                           || cursor % columns == 0;
    // Each deletion shifts the row's rest left; a row's length bounds each loop.
    for (int n = 0; n < columns && IsWordCharacter(cells[std::size_t(cursor)].character); ++n)
        DeleteChar(cursor, false);
    if (wordStart)
        for (int n = 0; n < columns && cells[std::size_t(cursor)].character == CharBlank; ++n)
            DeleteChar(cursor, false);
}

void Tn3270Family::CursorSelect()
{
    std::span<ScreenCell> cells = Cells();
    const int size = ScreenSize();
    const int cursor = m_session.CursorAddress();
    const int field = FindFieldAttribute(cursor);
    const std::uint8_t display = field < 0 ? 0 : cells[std::size_t(field)].attribute & FaDisplayMask;
    if (display != 0x04 && display != 0x08) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    ScreenCell& designator = cells[std::size_t((field + 1) % size)];
    const char16_t text = designator.attribute ? u' ' : m_session.FromHost(designator.character);
    if (designator.attribute || designator.character == 0 || text == u' ') {
        SetModified(cursor);
        ReadModified(0x7E, false, false);
    } else if (text == u'&') {
        SetModified(cursor);
        ReadModified(0x7D, false, true);
    } else if (text == u'>' || text == u'?') {
        designator.character = std::uint8_t(m_session.CharacterToHost(text == u'>' ? u'?' : u'>'));
        if (text == u'>')
            ResetModified(cursor);
        else
            SetModified(cursor);
        m_session.MarkScreenChanged();
        m_session.InvalidateView();
    }
}

// ---- AID keys, Attn and SysReq ----

void Tn3270Family::Enter()
{
    if (m_session.Get3270EState() != State3270ESscpLu) {
        ReadModified(0x7D, false, true);
        return;
    }
    SendHeader3270E(DtSscpLuData, RfNoResponse);
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int end = std::clamp(m_state.sscpLuEnd, 0, size);
    for (int a = std::clamp(m_state.sscpLuStart, 0, size); a < end; ++a)
        if (cells[std::size_t(a)].character)
            m_session.AppendOutputEscaped(&cells[std::size_t(a)].character, 1);
    EndAnswer();
    m_session.FlushOutput();
}

namespace {

// The Telnet commands Attn and SysReq send without a key text of their own.
QString DefaultAttentionText(bool sysReq, bool tn3270e)
{
    return sysReq ? (tn3270e ? QStringLiteral("FFF5") : QStringLiteral("FFF4"))
                  : (tn3270e ? QStringLiteral("FFF4") : QStringLiteral("FFF3"));
}

} // namespace

bool Tn3270Family::SendAttentionBytes(bool sysReq)
{
    const QString text = m_session.AttentionKeyText(sysReq);
    QByteArray bytes = HexBytes(text);
    const bool valid = text.isEmpty() || !bytes.isEmpty();
    if (bytes.isEmpty())
        bytes = HexBytes(DefaultAttentionText(sysReq, Tn3270EOn()));
    m_session.SendToHost(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         int(bytes.size()));
    return valid;
}

void Tn3270Family::ReportInvalidAttentionText(bool sysReq)
{
    m_session.ShowFormattedMessage(sysReq ? sessiontext::SysreqKeyStringInvalid
                                          : sessiontext::AttnKeyStringInvalid,
                                   m_session.AttentionKeyText(sysReq),
                                   DefaultAttentionText(sysReq, Tn3270EOn()));
}

void Tn3270Family::Attention()
{
    if (!SendAttentionBytes(false))
        ReportInvalidAttentionText(false);
}

void Tn3270Family::SysRequest()
{
    const bool valid = SendAttentionBytes(true);
    if (Tn3270EOn() && (m_session.Functions3270E() & Function3270ESysReq)) {
        m_session.Set3270EState(m_session.Get3270EState() == State3270ESscpLu ? State3270EBound
                                                                              : State3270ESscpLu);
        ApplyBindImage();
        m_session.ScreenChanged(-1, false);
    }
    if (!valid)
        ReportInvalidAttentionText(true);
}

// ---- Selection and mouse ----

bool Tn3270Family::SelectField(int column, int row, bool toEnd)
{
    const int columns = std::max(m_session.Columns(), 1);
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int address = row * columns + column;
    if (column < 0 || column >= columns || address < 0 || address >= size
        || cells[std::size_t(address)].attribute)
        return false;
    int first = column;
    if (!toEnd)
        while (first > 0 && !cells[std::size_t(row * columns + first - 1)].attribute)
            --first;
    int last = column;
    while (last + 1 < columns && !cells[std::size_t(row * columns + last + 1)].attribute)
        ++last;
    m_session.SelectCells(QRect(first, row, last - first + 1, 1));
    return true;
}

int Tn3270Family::MouseAction(int functionId, int column, int row)
{
    const int columns = std::max(m_session.Columns(), 1);
    const int address = row * columns + column;
    const bool onScreen = column >= 0 && column < columns && row >= 0 && address < ScreenSize();
    switch (functionId) {
    case KeyCursorSelect:
        if (onScreen)
            SetCursor(address, true);
        KeyFunction(KeyCursorSelect);
        break;
    case KeyCursorMove:
        if (onScreen)
            SetCursor(address, true);
        break;
    case KeyHotspot:
        if (!m_session.OpenHotspot(column, row) && onScreen) {
            SetCursor(address, true);
            KeyFunction(KeyEnter);
        }
        break;
    case KeyEditSelectWord:
        m_session.SelectWordAt(column, row);
        break;
    case KeyEditSelectField:
    case KeyEditSelectEof:
        if (!SelectField(column, row, functionId == KeyEditSelectEof))
            m_session.Alert(platform::MB_ICONEXCLAMATION);
        break;
    default:
        m_session.RunKeyFunction(functionId);
        break;
    }
    m_session.FlushOutput();
    return 1;
}

// ---- NVT line mode ----

void Tn3270Family::NvtLineKey(int functionId)
{
    if (KeyboardLocked() || m_session.InsertMode()) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, false);
        return;
    }
    if (functionId == KeyBackspace) {
        if (m_nvtLine.isEmpty()) {
            m_session.Alert(platform::MB_ICONEXCLAMATION);
            return;
        }
        const int size = ScreenSize();
        const int left = (m_session.CursorAddress() - 1 + size) % size;
        SetCursor(left, true);
        ScreenCell blank;
        blank.character = CharBlank;
        Cells()[std::size_t(left)] = blank;
        m_session.MarkScreenChanged();
        m_session.InvalidateView();
        m_nvtLine.chop(1);
        return;
    }
    if (functionId == KeyEnter) {
        const std::uint8_t lineEnd[2] = {'\r', '\n'};
        m_session.WriteLineModeText(lineEnd, 2, false);
        m_nvtLine.append("\r\n");
        SendHeader3270E(DtNvtData, RfNoResponse);
        m_session.AppendOutputEscaped(reinterpret_cast<const std::uint8_t*>(m_nvtLine.constData()),
                                      int(m_nvtLine.size()));
        EndAnswer();
        m_nvtLine.clear();
        m_session.FlushOutput();
        return;
    }
    m_session.Alert(platform::MB_ICONEXCLAMATION);
}

int Tn3270Family::NvtLineChar(char16_t character)
{
    if (KeyboardLocked() || m_session.InsertMode()) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, false);
        return 0;
    }
    const std::uint8_t byte = std::uint8_t(character & 0xFF);
    m_session.WriteLineModeText(&byte, 1, false);
    m_nvtLine.append(char(byte));
    return 1;
}

// ---- Typing ----

int Tn3270Family::TypeChar(char16_t character)
{
    ClearRefusal();
    if (m_session.Get3270EState() == State3270ENvt)
        return NvtLineChar(character);
    if (KeyboardLocked() || m_session.TypeAheadWaiting()) {
        if (!m_session.PushTypeAhead(TypeAheadEntry::kCharacter, character))
            InhibitKeyboard(KeyboardLockReason::OperatorError, true);
        return 0;
    }
    if (character >= 1 && character <= 31 && character != CharDup && character != CharFieldMark)
        return 0;
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    if (size <= 0 || int(cells.size()) < size)
        return 0;
    const int cursor = m_session.CursorAddress();
    if (!IsUnprotectedCell(cursor)) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return 0;
    }
    const int attribute = GetFieldAttribute(cursor);
    if ((attribute & FaNumeric) && (m_session.KeyboardOptions() & kbdopt::RespectNumericFields)) {
        const bool numeric = (character >= u'0' && character <= u'9') || character == u' '
                             || character == u'+' || character == u',' || character == u'-'
                             || character == u'.' || character == CharDup;
        if (!numeric && !(m_session.HeldModifiers() & platform::KeyModShift)) {
            InhibitKeyboard(KeyboardLockReason::NumericField, false);
            return 0;
        }
    }
    // DUP, Field Mark and the null are host codes of their own.
    const std::uint16_t code = character == 0 || character == CharDup || character == CharFieldMark
                                   ? std::uint16_t(character)
                                   : m_session.CharacterToHost(character);
    // A character whose host code is a control (the code page's C1 controls, such as U+0097 for
    // the graphic escape) has no place in a field: the host would read it as an order.
    if (code > 0 && code < CharBlank && code != character)
        return 0;
    if (!m_session.InsertMode() && (m_session.ScreenHistoryEmpty() || code == CharBlank))
        m_session.SaveScreenHistory();
    if (!m_session.DoubleByteMode())
        return PlaceSingleByte(std::uint8_t(code));

    const int kind = DbcsCellKind(cursor);
    const int field = FindFieldAttribute(cursor);
    const bool fieldDbcs = field >= 0 && cells[std::size_t(field)].characterSet == CsDoubleByte;
    const bool cellDbcs = cells[std::size_t(cursor)].characterSet == CsDoubleByte;
    const bool soSiCreation = field >= 0 && (cells[std::size_t(field)].inputControl & IcSoSiCreation);
    std::uint16_t placed = code;
    // A blank on a double-byte cell or a shift cell is the double-byte blank.
    if (code == CharBlank && kind != 0)
        placed = DoubleByteBlank;
    if (placed > 0xFF) {
        if (!fieldDbcs && !cellDbcs && !soSiCreation && kind <= 0) {
            InhibitKeyboard(KeyboardLockReason::OperatorError, false);
            return 0;
        }
        return PlaceDoubleByte(placed, kind, fieldDbcs || cellDbcs);
    }
    if (fieldDbcs || cellDbcs) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, false);
        return 0;
    }
    if (kind == 0)
        return PlaceSingleByte(std::uint8_t(placed));
    return PlaceDoubleByte(placed, kind, false);
}

bool Tn3270Family::InsertRoom(int address, int count)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int limit = FieldLimit(address);
    const int length = limit < 0 ? size - address : (limit - address + size) % size;
    // An unformatted screen is one field of every cell from the address to the end.
    if (length <= 0 || length > size || count > length)
        return false;
    const auto character = [&](int n) { return cells[std::size_t((address + n) % size)].character; };
    // One cell: the first null of the field takes the shift; without one the field's last cell
    // must be a blank, which is given up. More cells: the field must end in that many nulls or
    // blanks.
    int last = -1;
    if (count == 1) {
        for (int n = 0; n < length && last < 0; ++n)
            if (character(n) == 0)
                last = n;
        if (last < 0 && character(length - 1) == CharBlank)
            last = length - 1;
    } else {
        int free = 0;
        for (int n = length - 1; n >= 0 && free < count && (character(n) == 0 || character(n) == CharBlank);
             --n)
            ++free;
        if (free == count)
            last = length - 1;
    }
    if (last < 0)
        return false;
    for (int n = last; n >= count; --n)
        cells[std::size_t((address + n) % size)] = cells[std::size_t((address + n - count) % size)];
    return true;
}

void Tn3270Family::AfterTyping(int next)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    next %= size;
    // Auto-skip: over protected attributes; an unprotected or autoskip one tabs on.
    for (int n = 0; n < size && cells[std::size_t(next)].attribute; ++n) {
        const std::uint8_t attribute = cells[std::size_t(next)].attribute;
        if ((attribute & FaProtected) && !(attribute & FaNumeric)) {
            next = (next + 1) % size;
            continue;
        }
        m_session.MoveCursor(next);
        Tab(false);
        next = m_session.CursorAddress();
        break;
    }
    m_session.MarkScreenChanged();
    if (!m_pasting)
        m_session.InvalidateView();
    SetCursor(next, true);
    if (m_session.Get3270EState() == State3270ESscpLu)
        m_state.sscpLuEnd = std::max(m_state.sscpLuEnd, m_session.CursorAddress());
}

int Tn3270Family::PlaceSingleByte(std::uint8_t code)
{
    const int cursor = m_session.CursorAddress();
    if (m_session.InsertMode() && !InsertRoom(cursor, 1)) {
        InhibitKeyboard(KeyboardLockReason::NoRoomToInsert, false);
        return 0;
    }
    ScreenCell cell;
    cell.character = code;
    if (m_session.DoubleByteMode()) {
        // In double-byte mode the cell keeps its character attributes.
        cell = Cells()[std::size_t(cursor)];
        cell.character = code;
    }
    Cells()[std::size_t(cursor)] = cell;
    SetModified(cursor);
    AfterTyping(cursor + 1);
    return 1;
}

int Tn3270Family::PlaceDoubleByte(std::uint16_t code, int kind, bool fieldDbcs)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int cursor = m_session.CursorAddress();
    if (kind == 2) {
        // The second half of a character: typing starts on its first half.
        cursor = (cursor - 1 + size) % size;
        kind = 1;
    }
    const bool doubleByte = code > 0xFF;
    const auto at = [&](int offset) -> ScreenCell& {
        return cells[std::size_t((cursor + offset) % size)];
    };
    // Whether an SO before the cursor within the field opens the string an SI closes.
    const auto soBefore = [&]() {
        for (int n = 1; n < size; ++n) {
            const ScreenCell& cell = cells[std::size_t((cursor - n + size) % size)];
            if (cell.attribute || cell.character == ShiftIn)
                return false;
            if (cell.character == ShiftOut)
                return true;
        }
        return false;
    };
    int needed = 1;
    if (doubleByte)
        needed = fieldDbcs || kind == 1 ? 2 : kind == 0 ? 4 : 3;
    else
        needed = kind == 0 ? 1 : kind == -2 ? 2 : kind == -1 ? 3 : 4;
    if (doubleByte && kind == -2 && !soBefore())
        needed = 4;
    // On an SO with an SI right after it, the SI moves behind the character: one cell more.
    if (doubleByte && kind == -1 && at(1).character == ShiftIn)
        needed = 4;
    const int limit = FieldLimit(cursor);
    const int room = limit < 0 ? size - cursor : (limit - cursor + size) % size;
    if (room < needed) {
        InhibitKeyboard(KeyboardLockReason::NoRoomToInsert, false);
        return 0;
    }
    if (m_session.InsertMode()) {
        // On an SO the two cells of the character are inserted; an SI after it moves with the
        // rest.
        const int shift = kind == 0 ? 1 : kind == -1 ? 2 : (kind < 0 ? needed - 1 : needed);
        if (!InsertRoom(cursor, shift)) {
            InhibitKeyboard(KeyboardLockReason::NoRoomToInsert, false);
            return 0;
        }
    }
    const auto put = [&](int offset, std::uint8_t value) { at(offset).character = value; };
    const std::uint8_t high = std::uint8_t(code >> 8);
    const std::uint8_t low = std::uint8_t(code & 0xFF);
    int advance = 1;
    if (doubleByte) {
        if (fieldDbcs || kind == 1) {
            put(0, high);
            put(1, low);
            advance = 2;
        } else if (kind == 0 || (kind == -2 && !soBefore())) {
            put(0, ShiftOut);
            put(1, high);
            put(2, low);
            put(3, ShiftIn);
            advance = 3;
        } else if (kind == -2) {
            put(0, high);
            put(1, low);
            put(2, ShiftIn);
            advance = 2;
        } else {
            // On an SO: the two cells after it; an SI right after the SO moves behind them.
            const bool siFollows = at(1).character == ShiftIn;
            put(1, high);
            put(2, low);
            if (siFollows)
                put(3, ShiftIn);
            advance = 3;
        }
    } else {
        if (kind == -2) {
            put(1, low);
            advance = 2;
        } else if (kind == -1) {
            const bool siNext = at(1).character == ShiftIn;
            put(0, low);
            put(1, CharBlank);
            if (!siNext)
                put(2, ShiftOut);
            advance = 1;
        } else {
            const bool siAfter = at(2).character == ShiftIn;
            put(0, ShiftIn);
            put(1, low);
            put(2, CharBlank);
            if (!siAfter)
                put(3, ShiftOut);
            advance = 2;
        }
    }
    SetModified(cursor);
    AfterTyping(cursor + advance);
    return 1;
}
