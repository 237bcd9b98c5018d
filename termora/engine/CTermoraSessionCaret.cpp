// Screen presentation: the caret (our own; the view draws it where and as the session says), the
// cursor address and the geometry of view points and the screen.

#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/PresentationState.h"

#include "termora/engine/personality/CharacterPersonality.h"

#include "termora/engine/SessionFrame.h"
#include "termora/engine/SessionView.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

// Works out the caret's place and shape, keeps the cursor address within the screen, and converts
// between view points, cells and global coordinates. SetCursorAddress stores an address and
// UpdateCursor then places the caret with the results of GetCursorRect and GetCaretShape. Code
// that changes the caret's place or look destroys the old caret first, because UpdateCursor may
// return without touching it. Cell sizes, insert mode and the scroll-back position come from
// m_look.
QRect CTermoraSession::GetCursorRect(int address) const
{
    auto* self = const_cast<CTermoraSession*>(this);
    const int widthFactor =
        m_personality.IsDoubleWidth && m_personality.IsDoubleWidth(*self, address) ? 2 : 1;
    const int heightFactor =
        m_personality.IsDoubleHeight && m_personality.IsDoubleHeight(*self, address) ? 2 : 1;
    // At least 1, so that the division below holds with no columns set. With 80 columns, address
    // 165 is column 5 of row 2.
    const int columns = std::max(m_columns, 1);
    const int column = address % columns;
    const int row = address / columns;
    // The factor scales the position as well as the size: with cells 10 wide, column 5 of a
    // double-width line starts at 100 and is 20 wide.
    const int cellWidth = m_look->cellWidth * widthFactor;
    const int cellHeight = m_look->cellHeight * heightFactor;
    QRect rect(column * cellWidth, row * cellHeight, cellWidth, cellHeight);

    // A double-byte character's caret covers both its cells.
    const int kind = m_personality.DbcsCellKind ? m_personality.DbcsCellKind(*self, address) : 0;
    // Kind 1 grows to the right and kind 2 to the left, so both halves give one rectangle: with
    // cells 10 wide, columns 4 and 5 both give 40 to 59.
    if (kind == 1)
        rect.setRight(rect.right() + cellWidth);
    else if (kind == 2)
        rect.setLeft(rect.left() - cellWidth);

    // The mask drops the blink value 16 and the cross-hair value 0x20000 that GetCaretShape adds
    // above the shape.
    switch (GetCaretShape() & 0xF) {
    case dispopt::CursorUnderscore:
        // QRect's bottom is inclusive: a cell from 0 to 19 gets its top at 18, a strip 2 high, or
        // 4 high on a double-height line.
        rect.setTop(rect.bottom() + 1 - 2 * heightFactor);
        break;
    case dispopt::CursorBar:
        rect.setWidth(2 * widthFactor);
        break;
    default:
        break;
    }
    return rect;
}

// Insert mode and normal mode have separate option bits, but one packing: shape 1 with blinking
// and cross hair is 1 + 16 + 0x20000 = 0x20011. Blinking needs both the profile's option and
// m_cursorBlink.
int CTermoraSession::GetCaretShape() const
{
    const std::uint32_t options = DisplayOptions();
    int shape = 0;
    if (m_look->insertMode) {
        shape = int((options & dispopt::InsertCursorShapeMask) >> dispopt::InsertCursorShapeShift);
        if ((options & dispopt::InsertCursorBlinks) && m_cursorBlink)
            shape += 16;
        if (options & dispopt::InsertCursorCrossHair)
            shape += 0x20000;
    } else {
        shape = int((options & dispopt::CursorShapeMask) >> dispopt::CursorShapeShift);
        if ((options & dispopt::CursorBlinks) && m_cursorBlink)
            shape += 16;
        if (options & dispopt::CursorCrossHair)
            shape += 0x20000;
    }
    return shape;
}

void CTermoraSession::UpdateCursor()
{
    // An early return leaves an existing caret where it is, so a caller that wants it gone must
    // destroy it first.
    if (!m_shown || !m_view || !m_view->HasFocus() || m_look->scrollBack != 0
        || m_look->cursorUpdatesSuspended)
        return;
    // A character host hid the cursor (DECTCEM).
    if (m_personality.Paint == CharacterPersonality::kTable.Paint && !m_vt.State().cursorVisible) {
        m_view->DestroyCursor();
        return;
    }
    m_view->PlaceCursor(m_cursorAddress, GetCursorRect(m_cursorAddress), GetCaretShape());
}

void CTermoraSession::SetInsertMode(bool on)
{
    if (on == m_look->insertMode)
        return;
    m_look->insertMode = on;
    // The caret takes the other mode's shape.
    if (m_shown && m_view && m_view->DestroyCursor())
        UpdateCursor();
}

void CTermoraSession::SetCursorBlink(bool on)
{
    if (on == m_cursorBlink)
        return;
    m_cursorBlink = on;
    // The caret is placed again only if DestroyCursor reported success; otherwise the new setting
    // waits for the next UpdateCursor.
    if (m_shown && m_view && m_view->DestroyCursor())
        UpdateCursor();
}

void CTermoraSession::ToggleCrossHairCursor()
{
    // The old caret goes before the option flips, while the setting it was drawn with still holds.
    if (m_shown && m_view)
        m_view->DestroyCursor();
    CTermoraSessionProfile& p = *m_profile;
    // Only the bit of the current mode flips, the same one GetCaretShape reads in that mode; the
    // other mode keeps its cross hair setting.
    p.DisplayOptions ^= m_look->insertMode ? dispopt::InsertCursorCrossHair : dispopt::CursorCrossHair;
    p.Modified = true;
    p.WriteFile(m_store, p.GetFileName());
    UpdateCursor();
}

// Returns 0 only when the screen has no cells; any other address is wrapped into range and
// accepted.
int CTermoraSession::SetCursorAddress(int address, int update)
{
    if (m_cellCount <= 0)
        return 0;
    // The remainder keeps the sign, hence the correction: with 1920 cells, 1925 becomes 5 and -1
    // becomes 1919.
    address %= m_cellCount;
    if (address < 0)
        address += m_cellCount;
    // The cursor does not rest on the second half of a double-byte character but steps back to the
    // first, from address 0 to the last cell.
    if (m_personality.DbcsCellKind && m_personality.DbcsCellKind(*this, address) == 2)
        address = address > 0 ? address - 1 : m_cellCount - 1;
    m_cursorAddress = address;
    // The address is stored in any case; without an update, or while hidden or suspended, neither
    // drawing nor notice follows.
    if (update && m_shown && !m_look->cursorUpdatesSuspended) {
        if (m_view)
            m_view->DestroyCursor();
        UpdateCursor();
        DrawStatusLine();
        NotifyCursorMoved();
    }
    return 1;
}

bool CTermoraSession::PointToCell(int x, int y, int& column, int& row) const
{
    const QPoint origin = m_view ? m_view->ScreenOrigin() : QPoint();
    const int px = x + origin.x();
    const int py = y + origin.y();
    // Negative points are refused before dividing, since -3 / 10 is 0 and would count as column 0.
    // Points past the last cell also return false, but column and row have been written by then.
    if (px < 0 || py < 0 || m_look->cellWidth <= 0 || m_look->cellHeight <= 0)
        return false;
    column = px / m_look->cellWidth;
    row = py / m_look->cellHeight;
    return column < m_columns && row < m_rows;
}

QRect CTermoraSession::GetScreenRect() const
{
    // The status line counts in this height, whereas PointToCell accepts only the m_rows of the
    // screen itself.
    const QSize size(m_columns * m_look->cellWidth, (m_rows + StatusLineRows()) * m_look->cellHeight);
    if (!m_view)
        return QRect(QPoint(), size);
    const QRect client = m_view->ClientRect();
    // As the view places the screen: centred, or at the top left when the client is smaller.
    const QPoint topLeft(client.left() + std::max(0, (client.width() - size.width()) / 2),
                         client.top() + std::max(0, (client.height() - size.height()) / 2));
    // A screen 800 wide in a client 1000 wide starts 100 from its left edge. Without a view the
    // result above stays at 0,0 and is not global.
    return QRect(m_view->MapToGlobal(topLeft), size);
}
