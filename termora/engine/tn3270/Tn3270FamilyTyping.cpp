// Typing at the cursor: the rules of protected, numeric and double-byte fields, insert mode, and
// where the cursor goes after a character.
#include "termora/engine/tn3270/Tn3270Family.h"

#include "platform/KeyStroke.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/ports/TypeAheadEntry.h"
#include "termora/engine/tn3270/Tn3270Codes.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

using namespace tn3270;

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
    const bool onScreen = cursor >= 0 && cursor < size;
    const int field = !onScreen || cells[std::size_t(cursor)].attribute ? cursor
                                                                         : CursorField(cursor);
    const int attribute =
        field < 0 || field == cursor ? 0 : int(cells[std::size_t(field)].attribute);
    if (field == cursor || (attribute & FaProtected)) {
        InhibitKeyboard(KeyboardLockReason::ProtectedCursor, false);
        return 0;
    }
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
        return PlaceSingleByte(std::uint8_t(code), field);

    const int kind = DbcsCellKind(cursor);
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
        return PlaceSingleByte(std::uint8_t(placed), field);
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

int Tn3270Family::CursorField(int cursor) const
{
    const TypingField& known = m_typingField;
    if (known.known && known.cursor == cursor && known.size == ScreenSize()
        && known.changes == m_session.ScreenChangeCount())
        return known.field;
    return FindFieldAttribute(cursor);
}

int Tn3270Family::PlaceSingleByte(std::uint8_t code, int field)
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
    if (field >= 0)
        Cells()[std::size_t(field)].attribute |= FaModified;
    AfterTyping(cursor + 1);
    // The next cell, when the cursor simply stepped onto it, lies in the same field.
    const int size = ScreenSize();
    const int next = m_session.CursorAddress();
    m_typingField = {next == (cursor + 1) % size && !Cells()[std::size_t(next)].attribute,
                     m_session.ScreenChangeCount(), size, next, field};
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
