// 5250 Field Exit, Field+ and Field-: the rest of the field cleared, right adjustment, the sign.
#include "termora/engine/tn5250/Tn5250Family.h"

#include "platform/MessageBoxStyle.h"
#include "termora/engine/ports/SessionServices.h"
#include "termora/engine/tn5250/FieldFormat5250.h"

#include <vector>

using namespace fieldformat5250;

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
    // A mandatory field cannot be left by these keys until something has been entered in it.
    if (MandatoryEntry(field) && !field.Modified()) {
        OperatorError(0x0021);
        return;
    }
    const bool minus = functionId == KeyFieldMinus;
    // Kept so that the field is marked modified only if its cells really differ afterwards.
    std::vector<std::uint8_t> before;
    for (int address = field.first; address <= field.last; ++address)
        before.push_back(Cell(address));
    // After the last character has been typed, the cursor still rests on it, and erasing from
    // there would delete it.
    if (!(cursor == field.wholeLast && m_fieldExitFlag)) {
        const std::uint8_t erase = minus && FieldType(field) == 3 ? 0x40 : 0x00;
        for (int address = cursor; address <= field.last; ++address)
            SetCell(address, erase);
    }
    // Adjustment comes before the sign, because it can move the digit that must carry the sign
    // into the last cell.
    RightAdjust(field);
    if (minus && FieldType(field) == 3) {
        const std::uint8_t last = Cell(field.last);
        if (last >= 0xF0 && last <= 0xF9) {
            // A minus changes the digit's zone: 0xF5 becomes 0xD5. A blank becomes 0xD0, a
            // negative zero.
            SetCell(field.last, last & 0xDF);
        } else if (last == 0x40) {
            SetCell(field.last, 0xD0);
        } else {
            // Moves directly, without SetCursor's leave checks, to show the cell that cannot take
            // a sign.
            m_session.MoveCursor(field.last);
            OperatorError(0x0026);
            return;
        }
    }
    // The sign cell of a signed field is rewritten here, so the field counts as modified even if
    // nothing differs.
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

