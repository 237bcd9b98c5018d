// The 3270 keyboard: the key table and its keys, the mouse actions, Attn and SysReq, NVT and
// SSCP-LU line input. Typing a character is in Tn3270FamilyTyping.cpp.
//
// Every refused key goes through InhibitKeyboard, which sounds the keyboard alert and locks the
// keyboard only when the profile asks operator errors to lock it. Keys change cells and mark
// them changed; the view repaints them in its next paint.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/KeyStroke.h"
#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/SessionStringIds.h"
#include "termora/engine/ports/TypeAheadEntry.h"
#include "termora/engine/telnet/TelnetCodes.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <QRect>
#include <algorithm>
#include <array>

using namespace tn3270;

namespace {

// Type-ahead entry kinds.

// The AID of a PF key (1 to 24).
std::uint8_t PfAid(int number)
{
    // The AIDs follow the EBCDIC layout in four runs: PF9 is 0xF9, PF10 to PF12 are 0x7A to 0x7C,
    // PF13 to PF21 are 0xC1 to 0xC9, and PF22 to PF24 are 0x4A to 0x4C.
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
    // Nulls and blanks both separate words. An attribute cell has to be tested apart by the
    // caller, since this looks at the character code alone.
    return code != 0 && code != CharBlank;
}

// The bytes of a hexadecimal key text, or nothing when the text is not one.
QByteArray HexBytes(const QString& text)
{
    if (text.isEmpty() || text.size() % 2)
        return {};
    // The digits are checked here because QByteArray::fromHex skips characters that aren't
    // hexadecimal instead of failing. The 0x7F bound keeps the result independent of the locale.
    for (QChar c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7F)
            return {};
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

// ---- Cursor ----

int Tn3270Family::SetCursor(int address, bool updateDisplay)
{
    const int size = ScreenSize();
    if (size <= 0)
        return 0;
    const int previous = m_session.CursorAddress();
    // The remainder of a negative number is negative in C++, so the size is added before a second
    // remainder: with 1920 cells, -1 becomes 1919 and 1925 becomes 5. Callers can thus pass
    // addresses past either end.
    m_session.MoveCursor(((address % size) + size) % size);
    if (updateDisplay)
        m_session.ScreenChanged(previous, false);
    return 1;
}

// Unlike SetCursor, this reports no screen change; it wraps the address in the same way.
void Tn3270Family::MoveCursorBy(int amount)
{
    const int size = ScreenSize();
    if (size > 0)
        m_session.MoveCursor((((m_session.CursorAddress() + amount) % size) + size) % size);
}

// ---- Key entry ----

void Tn3270Family::ClearRefusal()
{
    // Returning early spares a screen update for each key pressed while no refusal is showing.
    if (m_state.refusedReason == KeyboardLockReason::NotLocked)
        return;
    m_state.refusedReason = KeyboardLockReason::NotLocked;
    m_session.ScreenChanged(m_session.CursorAddress(), false);
}

void Tn3270Family::KeyFunction(int functionId)
{
    // A key may move the cursor or change cells, so what is remembered about the typing field
    // can't be relied on afterwards.
    m_typingField.known = false;
    ClearRefusal();
    // Delete has to find the selection still in place, because it deletes the selected cells. A
    // held Ctrl keeps the selection too.
    if (!(m_session.HeldModifiers() & platform::KeyModCtrl) && functionId != KeyDelete)
        m_session.EndSelection();
    // In NVT mode this comes before the switch below, so Attn, Reset and SysReq also end up in
    // NvtLineKey.
    if (m_session.Get3270EState() == State3270ENvt) {
        NvtLineKey(functionId);
        return;
    }
    // These three run even while the keyboard is locked, and drop the waiting type-ahead first so
    // that older keys don't follow them.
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
    // A key runs at once only if no earlier one is waiting, otherwise it would overtake the queue.
    // When the queue doesn't take it, the key is refused.
    if (!KeyboardLocked() && !m_session.TypeAheadWaiting()) {
        DispatchKey(functionId);
        m_session.FlushOutput();
    } else if (!m_session.PushTypeAhead(TypeAheadEntry::kKeyFunction, functionId)) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, true);
    }
}

// The key functions a row of the table runs (Attn, Reset and SysReq run from KeyFunction only);
// the 3270 family has no key state table, so every row is admitted here (0). Each handler gets
// the id and the cursor, row length and screen size from before the key.
const std::array<Tn3270Family::Key, 37> Tn3270Family::kKeys = {{
    {KeyBackspace, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Backspace(); }},
    {KeyBacktab, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Backtab(); }},
    {KeyCentSign, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.TypeChar(u'\u00A2'); }},
    {KeyClear, 1, 0, true, [](Tn3270Family& f, const PressedKey& k) { f.ClearKey(k.cursor); }},
    {KeyCursorDown, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.SetCursor(k.cursor + k.columns, true); }},
    {KeyCursorLeft, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.SetCursor(k.cursor - 1, true); }},
    {KeyCursorRight, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.CursorRight(k.cursor); }},
    {KeyCursorUp, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.SetCursor(k.cursor - k.columns, true); }},
    {KeyDelete, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Delete(); }},
    {KeyDup, 1, 0, false, [](Tn3270Family& f, const PressedKey& k) { f.DupKey(k.cursor); }},
    {KeyFieldEnd, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.FieldEnd(); }},
    {KeyEnter, 1, 0, true, [](Tn3270Family& f, const PressedKey&) { f.Enter(); }},
    {KeyEraseEof, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.EraseEof(); }},
    {KeyEraseInput, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) {
         f.EraseInput();
         f.m_session.ScreenChanged(k.cursor, false);
     }},
    {KeyFieldMark, 1, 0, false,
     [](Tn3270Family& f, const PressedKey&) { f.TypeChar(char16_t(CharFieldMark)); }},
    {KeyHome, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Home(); }},
    {KeyInsert, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) {
         f.SwitchInsertMode(!f.m_session.InsertMode(), k.cursor);
     }},
    {KeyNewline, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Newline(); }},
    {KeyPA1, 1, 0, true, [](Tn3270Family& f, const PressedKey&) { f.SendShortRead(0x6C); }},
    {KeyPA2, 1, 0, true, [](Tn3270Family& f, const PressedKey&) { f.SendShortRead(0x6E); }},
    {KeyPA3, 1, 0, true, [](Tn3270Family& f, const PressedKey&) { f.SendShortRead(0x6B); }},
    {KeyPF1, KeyPF24 - KeyPF1 + 1, 0, true,
     [](Tn3270Family& f, const PressedKey& k) {
         // The row covers a range of ids, so the PF number is worked out from the id: KeyPF1 + 2
         // is PF3, which sends AID 0xF3.
         f.ReadModified(PfAid(k.id - KeyPF1 + 1), false, true);
     }},
    {KeyTab, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.Tab(true); }},
    {KeyTestRequest, 1, 0, true, [](Tn3270Family& f, const PressedKey&) { f.TestRequest(); }},
    {KeyFastCursorDown, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.SetCursor(k.cursor + 3 * k.columns, true); }},
    {KeyFastCursorLeft, 1, 0, false,
     [](Tn3270Family& f, const PressedKey&) {
         // The cursor is read again for each step, because k.cursor keeps its value from before
         // the key.
         for (int n = 0; n < 3; ++n)
             f.SetCursor(f.m_session.CursorAddress() - 1, true);
     }},
    {KeyFastCursorRight, 1, 0, false,
     [](Tn3270Family& f, const PressedKey&) {
         // CursorRight moves two cells over a double-byte character, so the three steps can cover
         // up to six cells and can't be replaced by adding 3.
         for (int n = 0; n < 3; ++n)
             f.CursorRight(f.m_session.CursorAddress());
     }},
    {KeyFastCursorUp, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) { f.SetCursor(k.cursor - 3 * k.columns, true); }},
    {KeyCursorSelect, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.CursorSelect(); }},
    // The mouse gives the cell: MouseAction.
    {KeyCursorMove, 1, 0, false, [](Tn3270Family&, const PressedKey&) {}},
    {KeyWordLeft, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.WordLeft(false); }},
    {KeyWordRight, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.WordRight(false); }},
    {KeyWordDelete, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.WordDelete(); }},
    {KeyInsertOn, 1, 0, false,
     [](Tn3270Family& f, const PressedKey& k) {
         // Repeating this key leaves insert mode on, while KeyInsert toggles it.
         if (!f.m_session.InsertMode())
             f.SwitchInsertMode(true, k.cursor);
     }},
    {KeyWordLeftAny, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.WordLeft(true); }},
    {KeyWordRightAny, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.WordRight(true); }},
    {KeyNull, 1, 0, false, [](Tn3270Family& f, const PressedKey&) { f.TypeChar(u'\0'); }},
}};

// Returns 1 when a key ran, even if its handler refused it, and 0 when there is no usable screen
// or no handler; for characters it returns the result of TypeChar.
int Tn3270Family::DispatchKey(int functionId)
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    // Many handlers index the cells by cursor and screen size without a test of their own, so they
    // depend on this check.
    if (size <= 0 || int(Cells().size()) < size)
        return 0;
    const int cursor = m_session.CursorAddress();

    if (functionId == KeyEditSelectField || functionId == KeyEditSelectEof) {
        if (!SelectField(cursor % columns, cursor / columns, functionId == KeyEditSelectEof))
            m_session.Alert(platform::MB_ICONEXCLAMATION);
        return 1;
    }
    // Ids below 256 are characters, not keys, and go to typing without saving the screen history.
    if (functionId >= 0 && functionId < 256)
        return TypeChar(char16_t(functionId));
    const bool known = (functionId >= KeyAttn && functionId <= KeyNull)
                       || functionId >= KeyCursorTo;
    if (!known)
        return 0;
    m_session.SaveScreenHistory();
    // Ids from KeyCursorTo upwards carry a cell address: KeyCursorTo + 85 puts the cursor on
    // address 85.
    if (functionId >= KeyCursorTo) {
        SetCursor(functionId - KeyCursorTo, true);
        return 1;
    }
    const Key* key = Key::Find(kKeys, functionId);
    // Attn, Reset and SysReq pass the range test above but have no row, so they end here.
    if (!key)
        return 0;
    // A key that sends an AID drops the history, including the entry just saved, and does so
    // before the handler changes the screen.
    if (key->aid)
        m_session.ClearScreenHistory();
    key->run(*this, PressedKey {functionId, cursor, columns, size});
    return 1;
}

// ---- Keys of a few steps ----

void Tn3270Family::CursorRight(int from)
{
    // Kind 1 is the first half of a double-byte character, so the cursor steps over both halves:
    // from 10 it goes to 12, not into the middle at 11.
    SetCursor(from + (DbcsCellKind(from) == 1 ? 2 : 1), true);
}

void Tn3270Family::SwitchInsertMode(bool on, int cursor)
{
    m_session.SetInsertMode(on);
    m_session.ScreenChanged(cursor, false);
}

void Tn3270Family::DupKey(int cursor)
{
    // A DUP that was typed goes on to the next field.
    TypeChar(char16_t(CharDup));
    // A cursor exactly one cell on shows that the DUP was accepted; after a refusal it is still in
    // place and no tab follows. The remainder covers typing in the last cell, where the cursor
    // wraps to 0.
    if (m_session.CursorAddress() == (cursor + 1) % ScreenSize())
        Tab(false);
}

void Tn3270Family::ClearKey(int cursor)
{
    ClearScreen();
    m_session.ScreenChanged(cursor, false);
    // The state decides whether the host hears of the Clear. In the SSCP-LU state the screen is
    // emptied and no AID is sent.
    const State3270E state = m_session.Get3270EState();
    if (state == State3270EOff || state == State3270EBound)
        SendShortRead(0x6D);
}

void Tn3270Family::TestRequest()
{
    // The record carries its own closing IAC EOR, so it goes straight to the host. The escaping
    // append would double the IAC and the record would not end.
    const std::uint8_t record[7] = {0x01, 0x6C, 0x61, 0x02, 0x03, telnet::IAC, telnet::EOR};
    m_session.SendToHost(record, 7);
}

// ---- Cursor keys ----

void Tn3270Family::Tab(bool updateDisplay)
{
    // Looks for the first cell after an unprotected attribute. With the attribute at 10, a cursor
    // at 10 goes to 11, while one at 11 goes on to the next input field. If there is none, the
    // target stays 0.
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    const int start = m_session.CursorAddress();
    int address = start;
    int target = 0;
    for (int n = 0; n < size; ++n) {
        int next = address + 1;
        if (next == size) {
            // With autowrap suppressed, reaching the buffer end refuses the key and leaves the
            // cursor where it was.
            if (m_session.TerminalOptions() & termopt::SuppressAutowrap) {
                InhibitKeyboard(KeyboardLockReason::OperatorError, false);
                return;
            }
            next = 0;
        }
        const std::uint8_t before = cells[std::size_t(address)].attribute;
        address = next;
        // The cell after the attribute must not be an attribute too, so fields without a character
        // position are skipped.
        if (before && !(before & FaProtected) && !cells[std::size_t(address)].attribute) {
            target = address;
            break;
        }
    }
    SetCursor(target, updateDisplay);
}

void Tn3270Family::Backtab()
{
    // The mirror of Tab: with an unprotected attribute at 10, a cursor at 15 goes to 11, and one
    // already at 11 goes to the input field before it.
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
        // The look-back wraps, since the field that starts at address 0 has its attribute in the
        // last cell of the buffer.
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
    // Address 0 needs its own test because it may belong to an input field that wraps from the end
    // of the buffer. If it is typeable, it is the home position even though no attribute precedes
    // it on the first row.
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
    // The start of the next row: on 80 columns a cursor at 85 gives (1 + 1) * 80 = 160, and from
    // the last row the remainder gives 0.
    const int rowStart = (m_session.CursorAddress() / columns + 1) * columns % size;
    int target = 0;
    for (int n = 0; n < size; ++n) {
        const int a = (rowStart + n) % size;
        // Takes the first typeable cell, which need not be the first of its field: an input field
        // running on from the row above is entered at column 0.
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
    // The number of cells up to the next attribute; adding size handles a field that wraps.
    // Without any attribute the whole buffer counts as one field.
    const int length = limit < 0 ? size : (limit - start + size) % size;
    int target = start;
    for (int n = 0; n < length; ++n) {
        const std::uint8_t code = cells[std::size_t((start + n) % size)].character;
        // Remembers the place after the last character that is not blank, so gaps inside the text
        // are stepped over: "AB CD" gives the cell after D. An empty field keeps its start.
        if (IsWordCharacter(code))
            target = (start + n + 1) % size;
    }
    // In a full field the place after the text is the next attribute, where nothing can be typed,
    // so the cursor goes back to the last character.
    if (cells[std::size_t(target)].attribute)
        target = (target - 1 + size) % size;
    SetCursor(target, true);
}

void Tn3270Family::WordLeft(bool any)
{
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    int address = m_session.CursorAddress();
    // Starting one cell to the left makes a cursor inside a word go to that word's start, and one
    // already there go to the word before. When no word qualifies, the cursor stays.
    for (int n = 0; n < size; ++n) {
        address = (address - 1 + size) % size;
        const ScreenCell& cell = cells[std::size_t(address)];
        const ScreenCell& before = cells[std::size_t((address - 1 + size) % size)];
        // Row ends are not looked at, so a word that runs over from one row to the next counts as
        // one word.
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
        // In "AB CD" from A, the blank sets pastWord and C becomes the target. If the row ends or
        // a field begins first, the search stops and the cursor stays, so a word at column 0 of
        // the next row is not reached.
        if (pastWord && (next % columns == 0 || cell.attribute))
            break;
        address = next;
        // An attribute directly after the current word ends that word without stopping the search,
        // which goes on into the next field.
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
    // Both cells must lie in the same field; otherwise a cursor at the start of a field would step
    // over the attribute into the field before it, or wrap from 0 to the last cell.
    if (!IsUnprotectedCell(left) || FindFieldAttribute(left) != FindFieldAttribute(cursor)
        || Cells()[std::size_t(cursor)].attribute) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    // The cursor moves first because Delete works at the cursor: the character on the left is the
    // one to be removed.
    SetCursor(left, true);
    if (m_session.KeyboardOptions() & kbdopt::DestructiveBackspace)
        Delete();
}

// Shifts the cells after the address one to the left, clears the one freed at the end and returns
// its address. Callers check that the address is typeable.
int Tn3270Family::DeleteChar(int address, bool wholeField)
{
    const int size = ScreenSize();
    const int columns = std::max(m_session.Columns(), 1);
    std::span<ScreenCell> cells = Cells();
    // The shift ends at the next field attribute, and without `wholeField` at the row's end too.
    const int limit = FieldLimit(address);
    // On 80 columns address 85 gives a row end of 160. With the next attribute at 100 the end
    // becomes 100, so cells 86 to 99 move to 85 to 98 and cell 99 is cleared.
    int end = wholeField ? (limit < 0 ? size : limit) : (address / columns + 1) * columns;
    if (!wholeField && limit > address && limit < end)
        end = limit;
    // The end is put past the buffer so the loop can count upwards: with address 1915, limit 5 and
    // 1920 cells it is 1925, and the remainders below bring the addresses back.
    if (wholeField && limit >= 0 && limit <= address)
        end = limit + size; // the field wraps past the end of the buffer
    int last = address;
    for (int a = address; a + 1 < end; ++a) {
        // The whole cell is copied, so a character takes its colour and highlighting along.
        cells[std::size_t(a % size)] = cells[std::size_t((a + 1) % size)];
        last = (a + 1) % size;
    }
    // When the address is already the last cell nothing was shifted, and this clears the character
    // itself.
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
                // The column tests matter beyond the address test: a column past the row's end
                // would otherwise name a cell of the next row.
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
    // Kinds 1 and 2 are the halves of a double-byte character, -1 is a shift-out and -2 a
    // shift-in. Deleting one half or one shift alone would break the double-byte string.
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
        // From the second half the cursor goes back to the first, so that both deletions start
        // there.
        SetCursor(cursor - 1, true);
        count = 2;
    }
    // The cursor is read again, since the case above may have moved it. Two deletions at one
    // address remove a pair, because the first pulls the second cell into place.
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
    // On an unformatted screen erasing stops at the end of the buffer. In a field it may wrap:
    // cursor 1910, limit 10 and 1920 cells give 20 cells.
    const int count = limit < 0 ? size - cursor : (limit - cursor + size) % size;
    int shiftBalance = 0;
    for (int n = 0; n < count; ++n) {
        ScreenCell& cell = cells[std::size_t((cursor + n) % size)];
        // The shifts have to be counted before the cell is cleared. With the cursor inside a
        // double-byte string, its SI is erased while its SO stays before the cursor: the balance
        // is 1 and an SI is put back. A whole SO to SI string gives 0.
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
    // On a blank or null there is no word to take, so the key acts as a plain Delete.
    if (!IsWordCharacter(cells[std::size_t(cursor)].character)) {
        Delete();
        return;
    }
    // Decides what happens to the blanks after the word. In "AB CD" the key on A takes them too
    // and leaves "CD"; on B it keeps them and leaves "A CD", so the remaining letter isn't joined
    // to the next word.
    const int left = (cursor - 1 + size) % size;
    const bool wordStart = cells[std::size_t(left)].attribute
                           || !IsWordCharacter(cells[std::size_t(left)].character)
                           || cursor % columns == 0;
    // Each deletion shifts the row's rest left; a row's length bounds each loop.
    for (int n = 0; n < columns && IsWordCharacter(cells[std::size_t(cursor)].character); ++n)
        DeleteChar(cursor, false);
    // Nulls end this loop, so it doesn't run on into the unused rest of a field.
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
    // An unformatted screen gives 0 and is refused below with the fields that are not selectable:
    // just the display codes 0x04 and 0x08 can be selected.
    const std::uint8_t display = field < 0 ? 0 : cells[std::size_t(field)].attribute & FaDisplayMask;
    if (display != 0x04 && display != 0x08) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return;
    }
    // The designator is the first character of the field, wherever in the field the cursor is. A
    // field without a character position has another attribute there, which is read as a blank.
    ScreenCell& designator = cells[std::size_t((field + 1) % size)];
    const char16_t text = designator.attribute ? u' ' : m_session.FromHost(designator.character);
    if (designator.attribute || designator.character == 0 || text == u' ') {
        // The field has to be marked before the read, which otherwise would not count it among the
        // modified ones.
        SetModified(cursor);
        ReadModified(0x7E, false, false);
    } else if (text == u'&') {
        // An ampersand acts as Enter does, with the same AID and arguments, after marking the
        // field.
        SetModified(cursor);
        ReadModified(0x7D, false, true);
    } else if (text == u'>' || text == u'?') {
        // These two toggle a choice without sending anything: '?' becomes '>' and the field is
        // marked modified, and '>' becomes '?' with the mark taken off. Other designators leave
        // the field as it is.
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
    // In the SSCP-LU state there are no fields to read, so the typed line is sent as plain
    // characters in its own record.
    if (m_session.Get3270EState() != State3270ESscpLu) {
        ReadModified(0x7D, false, true);
        return;
    }
    SendHeader3270E(DtSscpLuData, RfNoResponse);
    const int size = ScreenSize();
    std::span<ScreenCell> cells = Cells();
    // Both ends are clamped so the loop stays within the screen whatever range was noted. With an
    // empty range the record has a header and no data.
    const int end = std::clamp(m_state.sscpLuEnd, 0, size);
    // Nulls are cells without a character and are left out, so gaps in the line close up.
    for (int a = std::clamp(m_state.sscpLuStart, 0, size); a < end; ++a)
        if (cells[std::size_t(a)].character)
            m_session.AppendOutputEscaped(&cells[std::size_t(a)].character, 1);
    // The order matters: header, data, end of record, and then the flush that sends what was
    // gathered.
    EndAnswer();
    m_session.FlushOutput();
}

namespace {

// The Telnet commands Attn and SysReq send without a key text of their own.
QString DefaultAttentionText(bool sysReq, bool tn3270e)
{
    // In Telnet terms FFF3 is IAC BREAK, FFF4 is IAC IP and FFF5 is IAC AO. With TN3270E, Attn is
    // IP and SysReq is AO.
    return sysReq ? (tn3270e ? QStringLiteral("FFF5") : QStringLiteral("FFF4"))
                  : (tn3270e ? QStringLiteral("FFF4") : QStringLiteral("FFF3"));
}

} // namespace

// Sends the key text's bytes, or the default command if there is no usable text. The result is
// false just when a text was given but is not hexadecimal; the caller then reports it.
bool Tn3270Family::SendAttentionBytes(bool sysReq)
{
    const QString text = m_session.AttentionKeyText(sysReq);
    QByteArray bytes = HexBytes(text);
    // This must be settled before the default is filled in, because afterwards an invalid text
    // looks like a valid one. An empty text is valid and simply selects the default.
    const bool valid = text.isEmpty() || !bytes.isEmpty();
    if (bytes.isEmpty())
        bytes = HexBytes(DefaultAttentionText(sysReq, Tn3270EOn()));
    // The bytes go out unescaped because they are Telnet commands; a doubled 0xFF would be data.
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
    // The command is sent before the message, so the host is signalled even when the key text is
    // invalid.
    if (!SendAttentionBytes(false))
        ReportInvalidAttentionText(false);
}

void Tn3270Family::SysRequest()
{
    const bool valid = SendAttentionBytes(true);
    // The state changes only when the SysReq function was agreed with the host; otherwise the key
    // just sends its bytes. From SSCP-LU it returns to bound, and from other states it goes to
    // SSCP-LU.
    if (Tn3270EOn() && (m_session.Functions3270E() & Function3270ESysReq)) {
        m_session.Set3270EState(m_session.Get3270EState() == State3270ESscpLu ? State3270EBound
                                                                              : State3270ESscpLu);
        // Follows the state change, so that it works with the new state.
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
    // Selection stays on one row: with attributes at columns 10 and 20, column 15 selects 11 to
    // 19. With toEnd it begins at 15. A field that continues on other rows is selected on this row
    // alone.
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
    // The column is tested by itself because a column past the row's end can still give an address
    // inside the screen.
    const bool onScreen = column >= 0 && column < columns && row >= 0 && address < ScreenSize();
    switch (functionId) {
    case KeyCursorSelect:
        if (onScreen)
            SetCursor(address, true);
        // Runs even when the mouse is off the screen, and then works on the field at the present
        // cursor.
        KeyFunction(KeyCursorSelect);
        break;
    case KeyCursorMove:
        // The move is done here because the key table's row for this function does nothing.
        if (onScreen)
            SetCursor(address, true);
        break;
    case KeyHotspot:
        // A click that opens no hotspot becomes a cursor move and Enter, sending the screen from
        // the clicked cell.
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
    // Covers the actions that reach no flush of their own, as the key paths do.
    m_session.FlushOutput();
    return 1;
}

// ---- NVT line mode ----

void Tn3270Family::NvtLineKey(int functionId)
{
    // The line can't be edited in insert mode: characters are appended at its end, so an insertion
    // would not match what is shown.
    if (KeyboardLocked() || m_session.InsertMode()) {
        InhibitKeyboard(KeyboardLockReason::OperatorError, false);
        return;
    }
    if (functionId == KeyBackspace) {
        // An empty line means that nothing typed is left to erase, so text from the host before
        // the cursor stays untouched.
        if (m_nvtLine.isEmpty()) {
            m_session.Alert(platform::MB_ICONEXCLAMATION);
            return;
        }
        const int size = ScreenSize();
        // The character may be in the last cell of the row above, or of the screen when the cursor
        // is at 0; the remainder covers the wrap.
        const int left = (m_session.CursorAddress() - 1 + size) % size;
        SetCursor(left, true);
        ScreenCell blank;
        blank.character = CharBlank;
        Cells()[std::size_t(left)] = blank;
        m_session.MarkScreenChanged();
        m_session.InvalidateView();
        // The pending line loses its last byte together with the cell on the screen, so that both
        // stay in step.
        m_nvtLine.chop(1);
        return;
    }
    if (functionId == KeyEnter) {
        const std::uint8_t lineEnd[2] = {'\r', '\n'};
        // The line end is shown locally first, then added to the pending line, which is sent in
        // one record. Clearing the line afterwards keeps it out of the next one.
        m_session.WriteLineModeText(lineEnd, 2, false);
        m_nvtLine.append("\r\n");
        SendHeader3270E(DtNvtData, RfNoResponse);
        // Escaping is needed because a 0xFF in the typed text would be read as the start of a
        // Telnet command.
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
    // The same byte is shown and kept, so one Backspace removes one of each. Nothing is sent until
    // Enter.
    const std::uint8_t byte = std::uint8_t(character & 0xFF);
    m_session.WriteLineModeText(&byte, 1, false);
    m_nvtLine.append(char(byte));
    return 1;
}
