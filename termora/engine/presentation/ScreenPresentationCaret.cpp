// Screen presentation: the caret (our own; the view draws it where and as the presentation says),
// the cursor address and the geometry of view points and the screen.

#include "termora/engine/presentation/ScreenPresentation.h"

#include "termora/engine/ports/SessionView.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <algorithm>

// Splits the address into row and column, scales them by the cell size and then trims the result
// to the caret's shape. The origin is the screen's top-left cell; with 80 columns, address 165 is
// row 2, column 5.
QRect ScreenPresentation::GetCursorRect(int address) const
{
    const int widthFactor = m_port.DoubleWidthCell(address) ? 2 : 1;
    const int heightFactor = m_port.DoubleHeightCell(address) ? 2 : 1;
    const int columns = std::max(m_port.ScreenColumns(), 1);
    const int column = address % columns;
    const int row = address / columns;
    const int cellWidth = m_cellWidth * widthFactor;
    const int cellHeight = m_cellHeight * heightFactor;
    QRect rect(column * cellWidth, row * cellHeight, cellWidth, cellHeight);

    // A double-byte character's caret covers both its cells.
    const int kind = m_port.DoubleByteCellKind(address);
    // Kind 1 has its other half on the right and kind 2 on the left, so one edge moves out by a
    // cell while the opposite edge stays.
    if (kind == 1)
        rect.setRight(rect.right() + cellWidth);
    else if (kind == 2)
        rect.setLeft(rect.left() - cellWidth);

    switch (GetCaretShape() & 0xF) {
    case dispopt::CursorUnderscore:
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a cell from 0 to 15
        // gives top 14, a strip two pixels high, or four in a double-height cell.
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

// Packs shape, blink (16) and cross hair (0x20000) into one number, using the profile options of
// the current insert mode; shape 1 with blink gives 17. m_cursorBlink must be on as well as the
// option, so it can stop the blinking without touching the profile.
int ScreenPresentation::GetCaretShape() const
{
    const std::uint32_t options = DisplayOptions();
    int shape = 0;
    if (m_insertMode) {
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

// Places the caret only on a shown, focused view at the live position. Otherwise it returns
// without removing a caret that is there, so a caller that needs it gone calls DestroyCursor
// first.
void ScreenPresentation::UpdateCursor()
{
    SessionView* view = m_port.View();
    if (!m_port.Shown() || !view || !view->HasFocus() || m_scrollBack != 0
        || m_cursorUpdatesSuspended)
        return;
    if (m_port.HostHidCursor()) {
        view->DestroyCursor();
        return;
    }
    const int cursor = m_port.Cursor();
    view->PlaceCursor(cursor, GetCursorRect(cursor), GetCaretShape());
}

void ScreenPresentation::SetInsertMode(bool on)
{
    if (on == m_insertMode)
        return;
    m_insertMode = on;
    // The caret takes the other mode's shape.
    if (SessionView* view = m_port.View(); m_port.Shown() && view && view->DestroyCursor())
        UpdateCursor();
}

// The caret is rebuilt, not altered: UpdateCursor runs only when DestroyCursor returns true and
// reads the new flag through GetCaretShape, so the flag has to be stored first.
void ScreenPresentation::SetCursorBlink(bool on)
{
    if (on == m_cursorBlink)
        return;
    m_cursorBlink = on;
    if (SessionView* view = m_port.View(); m_port.Shown() && view && view->DestroyCursor())
        UpdateCursor();
}

// Flips the cross hair of the current mode only; the other mode keeps its own setting.
void ScreenPresentation::ToggleCrossHairCursor()
{
    if (SessionView* view = m_port.View(); m_port.Shown() && view)
        view->DestroyCursor();
    CTermoraSessionProfile& p = m_port.SessionProfile();
    p.DisplayOptions ^= m_insertMode ? dispopt::InsertCursorCrossHair : dispopt::CursorCrossHair;
    p.Modified = true;
    m_port.SaveProfile();
    UpdateCursor();
}

int ScreenPresentation::SetCursorAddress(int address, int update)
{
    const int cellCount = m_port.ScreenCellCount();
    if (cellCount <= 0)
        return 0;
    address %= cellCount;
    // The remainder keeps the sign of the dividend, so negative addresses need this step: with
    // 1920 cells, 1925 is already 5, but -1 stays -1 until 1920 is added, giving 1919.
    if (address < 0)
        address += cellCount;
    if (m_port.DoubleByteCellKind(address) == 2)
        address = address > 0 ? address - 1 : cellCount - 1;
    m_port.StoreCursor(address);
    if (update && m_port.Shown() && !m_cursorUpdatesSuspended) {
        if (SessionView* view = m_port.View())
            view->DestroyCursor();
        UpdateCursor();
        DrawStatusLine();
        m_port.NotifyCursorMoved();
    }
    return 1;
}

bool ScreenPresentation::PointToCell(int x, int y, int& column, int& row) const
{
    const SessionView* view = m_port.View();
    const QPoint origin = view ? view->ScreenOrigin() : QPoint();
    const int px = x + origin.x();
    const int py = y + origin.y();
    // Negative points are refused before dividing, since integer division rounds toward zero and
    // -3 / 10 would pass for column 0.
    if (px < 0 || py < 0 || m_cellWidth <= 0 || m_cellHeight <= 0)
        return false;
    column = px / m_cellWidth;
    row = py / m_cellHeight;
    return column < m_port.ScreenColumns() && row < m_port.ScreenRows();
}

QRect ScreenPresentation::GetScreenRect() const
{
    const QSize size(m_port.ScreenColumns() * m_cellWidth,
                     (m_port.ScreenRows() + (m_statusRowShown ? 1 : 0)) * m_cellHeight);
    const SessionView* view = m_port.View();
    if (!view)
        return QRect(QPoint(), size);
    const QRect client = view->ClientRect();
    // As the view places the screen: centred, or at the top left when the client is smaller.
    const QPoint topLeft(client.left() + std::max(0, (client.width() - size.width()) / 2),
                         client.top() + std::max(0, (client.height() - size.height()) / 2));
    return QRect(view->MapToGlobal(topLeft), size);
}
