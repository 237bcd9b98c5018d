// 5250 typing and field contents: characters checked against the field format words before they
// enter a field, deletion, right adjustment and self-check digits. Operator typing writes the
// cells as shown; host reads go through CellByte, which sees the row under an error message.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"
#include "termora/engine/ports/TypeAheadEntry.h"

#include <QChar>
#include <QRect>
#include <algorithm>

using namespace fieldformat5250;

// ---- Cells and fields ----

std::uint8_t Tn5250Family::Cell(int address) const
{
    const auto cells = m_session.ScreenCells();
    // An address off the screen reads as 0x00, so callers may look one cell beyond a field:
    // WordDelete reads the cell before the cursor even when the cursor is at 0.
    return address >= 0 && address < CellCount() ? cells[std::size_t(address)].character : 0;
}

// Writes one cell and only marks the screen as changed. Callers write a whole run of cells first
// and then call ScreenChanged once. An address off the screen is dropped.
void Tn5250Family::SetCell(int address, std::uint8_t byte)
{
    if (address >= 0 && address < CellCount())
        m_session.ScreenCells()[std::size_t(address)].character = byte;
    m_session.MarkScreenChanged();
}

void Tn5250Family::SetModified(FieldEntry5250& field)
{
    // The segments of a continued field share one format word: the answers read MDT off the
    // first segment and address only that one, so every segment carries it.
    const std::int32_t head = field.firstSegment;
    field.ffw[0] |= FieldEntry5250::kMdt;
    for (FieldEntry5250& segment : m_state.table.fields)
        if (segment.firstSegment == head)
            segment.ffw[0] |= FieldEntry5250::kMdt;
    m_state.someMdtOn = true;
}

// Bypass fields are passed over, so an index of 0 or more means that the operator may type at the
// address, and -1 covers protected cells and cells outside the fields alike.
int Tn5250Family::FieldAt(int address) const
{
    const auto& fields = m_state.table.fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (address >= fields[i].first && address <= fields[i].last && !fields[i].Bypass())
            return int(i);
    return -1;
}

// Numbers start at 1, and a number of 0 or less finds nothing. With countSegments set, the later
// segments of a continued field take no number: for entries A, B1, B2, C the number 3 gives C, and
// without it B2.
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

// ---- Field contents ----

std::vector<int> Tn5250Family::CellsToFieldEnd(int index, int from, bool ownSegment) const
{
    std::vector<int> cells;
    const auto& fields = m_state.table.fields;
    for (std::size_t i = std::size_t(index); i < fields.size(); ++i) {
        const FieldEntry5250& segment = fields[i];
        if (i != std::size_t(index) && segment.firstSegment != fields[std::size_t(index)].firstSegment)
            break;
        // The first segment starts at the given cell and a later one at its own first cell,
        // whichever is higher. Callers pass a cell inside the field, so the list holds at least
        // that cell and they can use back() without a test.
        for (int address = std::max<int>(from, segment.first); address <= segment.last; ++address)
            cells.push_back(address);
        if (ownSegment || !HasNextSegment(segment))
            break;
    }
    return cells;
}

// Marks each input field that owns one of the cells, because a shift across segments changes more
// than the field under the cursor. One hit is enough for a field, hence the break.
void Tn5250Family::SetModifiedCells(const std::vector<int>& cells)
{
    for (FieldEntry5250& field : m_state.table.fields)
        for (const int address : cells)
            if (address >= field.first && address <= field.last && !field.Bypass()) {
                SetModified(field);
                break;
            }
}

// Returns false only when nothing is selected, which tells the Delete key to fall back to
// DeleteAtCursor. The selected input cells are set to null in place, without pulling later text
// left, and protected cells in the rectangle stay as they are.
bool Tn5250Family::DeleteSelection()
{
    const QRect selection = m_session.SelectionRect();
    if (selection.isEmpty())
        return false;
    const int columns = m_session.Columns();
    for (int row = selection.top(); row <= selection.bottom(); ++row)
        for (int column = selection.left(); column <= selection.right(); ++column) {
            const int address = row * columns + column;
            // A column past the right edge would otherwise compute an address in the next row and
            // clear a cell outside the rectangle.
            const int index = column < columns ? FieldAt(address) : -1;
            if (index < 0)
                continue;
            SetCell(address, 0x00);
            SetModified(m_state.table.fields[std::size_t(index)]);
        }
    m_session.EndSelection();
    m_session.ScreenChanged(m_session.CursorAddress(), true);
    return true;
}

void Tn5250Family::DeleteAtCursor()
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return;
    }
    FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    if (Ideographic(field)) {
        DeleteIdeographic(field, cursor);
        return;
    }
    // The rest of the field, across the following segments of a continued field, moves left.
    const std::vector<int> cells = CellsToFieldEnd(index, cursor, false);
    // Going upward reads each cell before it is overwritten: A B C with the cursor on A becomes B
    // C C, and the line after the loop turns the last C into null. A list of one cell skips the
    // loop and is just cleared.
    for (std::size_t k = 0; k + 1 < cells.size(); ++k)
        SetCell(cells[k], Cell(cells[k + 1]));
    SetCell(cells.back(), 0x00);
    SetModifiedCells(cells);
    m_session.ScreenChanged(cursor, true);
}

void Tn5250Family::DeleteIdeographic(FieldEntry5250& field, int cursor)
{
    const std::uint8_t here = Cell(cursor);
    // Removing a lone shift byte would leave the double-byte section without its start or end, so
    // the key is refused there. A pure field holds no shift bytes and is not tested.
    if (field.ideographic != kIdeographicPure && (here == kShiftOut || here == kShiftIn)) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return;
    }
    int from = cursor;
    int count = 1;
    if (field.ideographic == kIdeographicPure) {
        // Pairs in a pure field are counted from its first cell: with first 100 and the cursor on
        // 103 the remainder is 1, so the deletion starts at 102 and takes both halves.
        from = cursor - (cursor - field.first) % 2;
        count = 2;
    } else if (InDoubleByteSection(field, cursor)) {
        from = SecondHalf(cursor) ? cursor - 1 : cursor;
        count = 2;
        // The only character between its shift-out and shift-in takes them along.
        if (from - 1 >= field.first && from + 2 <= field.last && Cell(from - 1) == kShiftOut
            && Cell(from + 2) == kShiftIn) {
            --from;
            count = 4;
        }
    }
    // A pair that begins on the field's last cell has only one cell to give. The clipping keeps
    // the deletion inside this field.
    count = std::min(count, field.last - from + 1);
    for (int address = from; address <= field.last; ++address)
        SetCell(address, address + count <= field.last ? Cell(address + count) : 0x00);
    SetModified(field);
    // The deletion may have begun left of the cursor, on the first half or on the shift-out, so
    // the cursor follows to where the remaining text now starts.
    if (from != cursor)
        m_session.MoveCursor(from);
    m_session.ScreenChanged(cursor, true);
}

bool Tn5250Family::InDoubleByteSection(const FieldEntry5250& field, int address) const
{
    if (!Ideographic(field))
        return false;
    if (field.ideographic == kIdeographicPure)
        return true;
    // The nearest shift byte to the left decides. The cell itself is not looked at, so a shift-in
    // still counts as inside its section, and TypeInField has to treat that position separately.
    for (int at = address - 1; at >= field.first; --at) {
        if (Cell(at) == kShiftIn)
            return false;
        if (Cell(at) == kShiftOut)
            return true;
    }
    return false;
}

bool Tn5250Family::SecondHalf(int address) const
{
    const int index = FieldAt(address);
    if (index < 0)
        return false;
    const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    if (!Ideographic(field))
        return false;
    if (field.ideographic == kIdeographicPure)
        return (address - field.first) % 2 == 1;
    const std::uint8_t here = Cell(address);
    if (here == kShiftOut || here == kShiftIn)
        return false;
    for (int at = address - 1; at >= field.first; --at) {
        if (Cell(at) == kShiftIn)
            return false;
        // Counted from the shift-out: with it at 20, cell 21 is a first half (distance 1) and cell
        // 22 a second half (distance 2).
        if (Cell(at) == kShiftOut)
            return (address - at) % 2 == 0;
    }
    return false;
}

void Tn5250Family::WordDelete()
{
    const int cursor = m_session.CursorAddress();
    const int index = FieldAt(cursor);
    if (index < 0) {
        OperatorError(0x0005);
        return;
    }
    // 0x40 is the EBCDIC blank, and nulls and shift bytes lie below it. On such a cell there is no
    // word to remove, so the key acts as a plain Delete.
    if (Cell(cursor) <= 0x40) {
        DeleteAtCursor();
        return;
    }
    const FieldEntry5250& field = m_state.table.fields[std::size_t(index)];
    // The cell before the field's first cell is its attribute, which counts as a blank.
    const bool wordStart = Cell(cursor - 1) <= 0x40;
    // Caps the number of deletions. In a continued field each deletion pulls text in from the next
    // segment, so the cell under the cursor alone could keep the loops going past this segment's
    // worth of cells.
    const int limit = field.last - cursor + 1;
    int deleted = 0;
    for (; deleted < limit && Cell(cursor) > 0x40; ++deleted)
        DeleteAtCursor();
    // Blanks after the word go only if the whole word went. From the N of "ONE TWO" the result is
    // "O TWO" with its separator kept, while from the first O it is "TWO". Nulls end the loop
    // because no text follows to be drawn up.
    if (wordStart)
        for (; deleted < limit && Cell(cursor) <= 0x40 && Cell(cursor) != 0x00; ++deleted)
            DeleteAtCursor();
    m_session.ScreenChanged(cursor, true);
}

void Tn5250Family::RightAdjust(const FieldEntry5250& field)
{
    if (!RightAdjustField(field) && !field.SignedNumeric())
        return;
    // The last cell of a signed-numeric field holds the sign and must not move with the digits.
    const int last = field.SignedNumeric() ? field.last - 1 : field.last;
    const std::uint8_t fill = FillMode(field) == 5 ? 0xF0 : 0x40;
    bool empty = true;
    for (int address = field.first; address <= last; ++address)
        if (Cell(address) != 0x00 && Cell(address) != 0x40)
            empty = false;
    // Without this exit a field of blanks filled with blanks would never get a character into its
    // last cell, and the loop below would not end.
    if (empty)
        return;
    // Each pass moves the text one cell to the right, from the end backward so that nothing is
    // overwritten unread, and puts a fill character in front. "12" in a five-cell field with zero
    // fill takes three passes to become "00012".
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
    // The check digit is the last cell that is not null, leaving out the sign position. Trailing
    // blanks are not stripped and so count as cells.
    int end = field.SignedNumeric() ? field.last - 1 : field.last;
    while (end >= field.first && Cell(end) == 0x00)
        --end;
    const int limit = field.SignedNumeric() ? 32 : 33;
    // At most 33 cells take part, or 32 in a signed-numeric field, so in a longer field the check
    // digit is looked for at that limit.
    end = std::min(end, field.first + limit - 1);
    if (end - field.first + 1 < 2)
        return true;
    auto digit = [this](int address) {
        // The low half of the EBCDIC byte is the digit: 0xF7 gives 7. Values from 10 to 15 count
        // as 0, and a blank, 0x40, gives 0 as well.
        const int value = Cell(address) & 0x0F;
        return value > 9 ? 0 : value;
    };
    int sum = 0;
    int expected = 0;
    if (field.selfCheck == 0xB1A0) {
        // Modulus 10: weights 2 and 1 alternate leftward from the cell before the check digit, and
        // the digits of each product are added. For "125" that is 2*2 + 1*1 = 5, so 5 is expected
        // and passes; 7*2 = 14 would add 1 + 4.
        int weight = 2;
        for (int address = end - 1; address >= field.first; --address) {
            const int product = digit(address) * weight;
            sum += product / 10 + product % 10;
            weight = weight == 2 ? 1 : 2;
        }
        // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
        expected = (10 - sum % 10) % 10;
    } else {
        // Modulus 11: weights run from 2 to 7 leftward and start again, and whole products are
        // added. For "124" the sum is 2*2 + 1*3 = 7, so 11 - 7 = 4 is expected.
        int weight = 2;
        for (int address = end - 1; address >= field.first; --address) {
            sum += digit(address) * weight;
            weight = weight == 7 ? 2 : weight + 1;
        }
        expected = 11 - sum % 11;
        if (expected == 10)
            return true;
        // A sum divisible by 11 gives 11, which stands for check digit 0.
        if (expected == 11)
            expected = 0;
    }
    if (digit(end) == expected)
        return true;
    // The cursor moves first because SaveErrorRow, reached through OperatorError, records the
    // cursor position: the saved position is then the failing digit.
    m_session.MoveCursor(end);
    OperatorError(0x0015);
    return false;
}

// ---- Typing ----

int Tn5250Family::TypeChar(char16_t character)
{
    // While earlier input still waits, new characters must queue behind it even if the keyboard
    // has been unlocked, or they would overtake it. A queued character counts as taken and returns
    // 1; a full refusal sounds the alert and returns 0.
    if (KeyboardLocked() || m_session.TypeAheadWaiting()) {
        if (m_session.PushTypeAhead(TypeAheadEntry::kCharacter, int(character)))
            return 1;
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    if (!KeyAllowed(KeyCharacter))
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
    // DUP and Field Mark arrive as host bytes already, so they bypass capitalisation and
    // conversion.
    const bool control = character == kDupByte || character == kFieldMarkByte;
    if (!control && Monocase(field))
        character = MonocaseCapital(character, m_session.KeyboardLanguage());
    const bool ideographic = Ideographic(field);
    const std::uint8_t here = Cell(cursor);
    const bool onShiftIn = ideographic && field.ideographic != kIdeographicPure && here == kShiftIn;
    // InDoubleByteSection also says true on the closing shift-in. That position is kept apart
    // because a character typed there extends the section or goes after it, where inside the
    // section it replaces a pair.
    const bool inSection = InDoubleByteSection(field, cursor) && !onShiftIn;
    std::uint16_t host = control ? character : m_session.CharacterToHost(character);
    // Host bytes below 0x40 are controls and attribute bytes; only DUP and Field Mark may enter
    // a field that way.
    if (!control && host < 0x40) {
        m_session.Alert(platform::MB_ICONEXCLAMATION);
        return 0;
    }
    std::uint16_t error = 0;
    if (ideographic) {
        // A single-byte blank would be refused with 0x0060 in a section, so the space bar gives
        // its two-byte form there.
        if (character == u' ' && inSection)
            host = 0x4040; // the double-byte blank
        const bool doubleByte = host > 0xFF;
        if (field.ideographic != kIdeographicPure && here == kShiftOut)
            error = 0x0065;
        else if (!doubleByte
                 && (field.ideographic == kIdeographicOnly || field.ideographic == kIdeographicPure
                     || inSection))
            error = 0x0060;
        else if (doubleByte) {
            // On a shift-in the pair and the shift-in moved behind it take 3 cells. A pure field
            // needs only the pair, and a new section takes 4: shift-out, two halves, shift-in.
            const int needed = onShiftIn ? 3 : field.ideographic == kIdeographicPure ? 2 : 4;
            if (field.last - cursor + 1 < needed)
                error = 0x0012;
        } else if (onShiftIn && cursor + 1 > field.last) {
            // A single-byte character goes after the shift-in, which is the field's last cell.
            error = 0x0012;
        }
    } else if (host > 0xFF) {
        error = 0x0061;
    }
    const QChar ch(character);
    const bool digit = character >= u'0' && character <= u'9';
    // The field type binds double-byte characters too: a numeric or digits-only field takes no
    // ideograph, whatever its ideographic FCW allows.
    if (!error) {
        switch (FieldType(field)) {
        case 1:
            if (!ch.isLetter() && character != u' ' && character != u',' && character != u'-'
                && character != u'.')
                error = 0x0008;
            break;
        case 3:
            if (!digit && character != u' ' && character != u'+' && character != u','
                && character != u'-' && character != u'.'
                && !(character == kDupByte && DupEnabled(field)))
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
    }
    // The flag was set when the last cell was filled and the cursor stayed on it. Another
    // character would overwrite that cell, so it is refused until the operator leaves the field.
    if (!error && FieldExitRequired(field) && cursor == field.wholeLast && m_fieldExitFlag)
        error = 0x0018;
    // All checks on the character come before the first write, so a refusal here leaves the field
    // contents untouched.
    if (error) {
        OperatorError(error);
        return 0;
    }
    const bool doubleByte = host > 0xFF;
    if (m_state.keyboardMode == Tn5250State::kInsert) {
        if (!ideographic) {
            // Across the segments of a continued field, from the last one back to the cursor's;
            // a signed-numeric field's sign position takes no part.
            std::vector<int> cells = CellsToFieldEnd(index, cursor, false);
            if (field.SignedNumeric() && cells.size() > 1)
                cells.pop_back();
            // Only a null counts as room; a blank at the end is data and makes the insert fail.
            // Nothing has moved yet at this point.
            if (Cell(cells.back()) != 0x00) {
                OperatorError(0x0012);
                return 0;
            }
            // From the end backward, so each cell is copied before it is overwritten: A B null
            // becomes A A B, and the new character then replaces the first A.
            for (std::size_t k = cells.size() - 1; k > 0; --k)
                SetCell(cells[k], Cell(cells[k - 1]));
            SetModifiedCells(cells);
        } else if (!doubleByte && onShiftIn) {
            m_session.Alert(platform::MB_ICONEXCLAMATION);
            return 0;
        } else if (doubleByte && field.ideographic != 0x8240) {
            // Inserting outside a section opens a new one and needs four cells. Within a section
            // or on its shift-in, two more cells are enough because the shift bytes exist already.
            const bool wide = (field.ideographic == 0x8280 || field.ideographic == 0x82C0)
                              && !inSection && !onShiftIn;
            const int n = wide ? 4 : 2;
            // The cells pushed off the end must all be null and none may lie before the cursor,
            // otherwise data would be lost or the shift would reach behind the cursor.
            for (int address = field.last - n + 1; address <= field.last; ++address)
                if (address < cursor || Cell(address) != 0x00) {
                    OperatorError(0x0012);
                    return 0;
                }
            for (int address = field.last; address - n >= cursor; --address)
                SetCell(address, Cell(address - n));
        }
    } else if (m_session.ScreenHistoryEmpty() || character == u' ') {
        m_session.SaveScreenHistory();
    }
    // Where the character goes and the next position.
    int next = cursor + 1;
    if (!doubleByte) {
        // On a shift-in the character goes behind it, which leaves the section closed.
        const int at = onShiftIn ? cursor + 1 : cursor;
        SetCell(at, std::uint8_t(host));
        next = at + 1;
    } else if (field.ideographic == kIdeographicPure || inSection) {
        SetCell(cursor, std::uint8_t(host >> 8));
        SetCell(cursor + 1, std::uint8_t(host));
        next = cursor + 2;
    } else if (onShiftIn) {
        SetCell(cursor, std::uint8_t(host >> 8));
        SetCell(cursor + 1, std::uint8_t(host));
        SetCell(cursor + 2, kShiftIn);
        // The cursor lands on the new shift-in, so the next double-byte character extends this
        // section and does not open another. The four-cell case below ends the same way.
        next = cursor + 2;
    } else {
        SetCell(cursor, kShiftOut);
        SetCell(cursor + 1, std::uint8_t(host >> 8));
        SetCell(cursor + 2, std::uint8_t(host));
        SetCell(cursor + 3, kShiftIn);
        next = cursor + 3;
    }
    SetModified(field);
    m_typedInField = true;
    m_session.ScreenChanged(cursor, true);

    if (next <= field.last) {
        m_session.MoveCursor(next);
        return 1;
    }
    if (HasNextSegment(field)) {
        // The next segment is the next entry of the same chain, not necessarily the next entry.
        const auto& fields = m_state.table.fields;
        for (std::size_t i = std::size_t(index) + 1; i < fields.size(); ++i)
            if (fields[i].firstSegment == field.firstSegment) {
                m_session.MoveCursor(fields[i].first);
                return 1;
            }
    }
    // Reached when the field is full. The flags are reset before Enter or Tab runs, and a field
    // that requires Field Exit comes first: its cursor stays on the last cell with the flag set,
    // even if the field also has auto-enter.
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
