// 5250 cursor movement: leaving a field (its checks and highlighted-entry attribute), Tab and
// Backtab with cursor progression, Home, and the word keys (a word is a run of cells above 0x40).
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"

#include <algorithm>

using namespace fieldformat5250;

// ---- Cursor movement ----

bool Tn5250Family::LeaveChecks(const FieldEntry5250& field)
{
    // In fill mode 7 a modified field must be completely filled or completely null. Two nulls in a
    // five-cell field raise the error; five nulls or none pass. An unmodified field is not tested.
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

// Moves the cursor, runs the checks for the field being left and switches highlighting. Returns 0
// when there are no cells or a check refuses the move, in which case the cursor and the field's
// highlight stay as they were.
int Tn5250Family::SetCursor(int address, bool updateDisplay)
{
    const int size = CellCount();
    if (size <= 0)
        return 0;
    // Wraps in both directions. The second addition is needed because the remainder of a negative
    // number is negative: on 1920 cells, -1 becomes 1919.
    address = ((address % size) + size) % size;
    if (SecondHalf(address))
        --address;
    const int previous = m_session.CursorAddress();
    const int current = FieldAt(previous);
    const int next = FieldAt(address);
    // The field-exit flag belongs to the cursor resting after the field's last character; any
    // move takes it away, inside the field too.
    if (address != previous)
        m_fieldExitFlag = false;
    if (current >= 0) {
        FieldEntry5250& field = m_state.table.fields[std::size_t(current)];
        // The whole range spans all segments of a continued field, so moving from one segment to
        // another does not count as leaving.
        if (address < field.wholeFirst || address > field.wholeLast) {
            if (!LeaveChecks(field))
                return 0;
            m_fieldExitFlag = false;
            m_typedInField = false;
            // Puts back the attribute saved on entry. Zeroing the saved copy marks the field as
            // not highlighted, which the entry code below relies on.
            if (field.highlightedEntry && field.savedAttribute) {
                SetCell(field.first - 1, field.savedAttribute);
                field.savedAttribute = 0;
            }
        }
    }
    if (next >= 0 && next != current) {
        FieldEntry5250& field = m_state.table.fields[std::size_t(next)];
        // A saved attribute means that the highlight is already on, and saving again would record
        // the highlight as the original. A field at address 0 has no attribute cell in front of
        // it.
        if (field.highlightedEntry && !field.savedAttribute && field.first > 0) {
            field.savedAttribute = Cell(field.first - 1);
            // Five bits of the control word are mapped into the attribute range 0x20 to 0x3F, so a
            // low byte of 0x02 or 0x22 gives 0x22.
            SetCell(field.first - 1, std::uint8_t((field.highlightedEntry & 0x1F) | 0x20));
        }
    }
    m_session.MoveCursor(address);
    if (updateDisplay)
        m_session.ScreenChanged(previous, false);
    return 1;
}

// Tries the field's own cursor progression first, then the first enterable field that starts after
// the cursor, then the first on the screen, and finally address 0. Later segments of a continued
// field are not stops in the two searches.
void Tn5250Family::Tab()
{
    const int cursor = m_session.CursorAddress();
    const auto& fields = m_state.table.fields;
    const int current = FieldAt(cursor);
    if (current >= 0) {
        const FieldEntry5250& field = fields[std::size_t(current)];
        const int nn = field.cursorProgression & 0xFF;
        // A word 0x88nn names the next field by number, so 0x8803 leads to field 3. It is ignored
        // when nn is zero or too large, or when the field is resequenced.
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

// From inside a field it goes to that field's first cell. From the first cell it goes back along
// cursor progression, or else to the previous enterable field, wrapping to the last one. With no
// enterable field the cursor stays, whereas Tab goes to address 0.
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
            // If the table holds one field, two segments of a second and then the current field,
            // the current one counts as number 3 although it is the fourth entry.
            for (int i = 0; i <= current; ++i)
                if (!LaterSegment(fields[std::size_t(i)]))
                    ++number;
            // Progression words point only forwards, so going back means searching for the field
            // whose word names this one. The first match in table order wins.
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

// Home is the insert cursor, else the first enterable field, else address 0. With recordBackspace
// set, pressing the key when the cursor is already there asks the host for the previous record.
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
    // Typed data in a right-adjusted field must first be completed with a field exit, so the
    // request is refused.
    if (m_typedInField && current >= 0
        && RightAdjustField(m_state.table.fields[std::size_t(current)])) {
        OperatorError(0x0020);
        return;
    }
    if (KeyAllowed(KeyRecordBackspace)) {
        m_session.ClearScreenHistory();
        // AidCarriesData lists 0xF8 among the keys without data, so typed fields are not sent with
        // it.
        SendAidKey(0xF8);
    }
}


// ---- Word keys ----

void Tn5250Family::WordLeft(bool any)
{
    const int size = CellCount();
    const int cursor = m_session.CursorAddress();
    // Backwards from the cell before the cursor, the first word start is the one of the word
    // the cursor is in, or of the previous word when the cursor is on its first cell.
    for (int n = 1; n <= size; ++n) {
        // The addition keeps the address from going negative, so the search wraps from the first
        // cell to the last. It ends after one full round, and without a match the cursor stays.
        const int address = ((cursor - n) % size + size) % size;
        const int before = (address - 1 + size) % size;
        if (Cell(address) > 0x40 && Cell(before) <= 0x40 && (any || FieldAt(address) >= 0)) {
            SetCursor(address, true);
            return;
        }
    }
}

void Tn5250Family::WordRight(bool any)
{
    const int size = CellCount();
    const int columns = std::max(m_session.Columns(), 1);
    int address = m_session.CursorAddress();
    // The cell after the cursor's word, when it lies in a field, is where a search that runs
    // into the next row or out of that field ends.
    int fallback = -1;
    int fallbackEnd = -1;
    int steps = 0;
    if (Cell(address) > 0x40) {
        // The step count limits this loop and the search below together to one round of the
        // screen, even if all cells hold characters.
        while (steps < size && Cell(address) > 0x40) {
            address = (address + 1) % size;
            ++steps;
        }
        const int index = FieldAt(address);
        if (index >= 0) {
            fallback = address;
            fallbackEnd = m_state.table.fields[std::size_t(index)].last;
        }
    }
    for (; steps < size; ++steps) {
        const int previous = address;
        address = (address + 1) % size;
        // Tested before the word start, so that a word in the next row or beyond the field is not
        // taken. With a field at 10 to 30 whose only word is at 10 to 14, the search reaches 31
        // and the cursor goes to 15.
        if (fallback >= 0 && (address % columns == 0 || address > fallbackEnd || address < previous)) {
            SetCursor(fallback, true);
            return;
        }
        if (Cell(address) > 0x40 && Cell(previous) <= 0x40 && (any || FieldAt(address) >= 0)) {
            SetCursor(address, true);
            return;
        }
    }
}
