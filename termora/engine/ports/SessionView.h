#pragma once
// What a session needs of the view that shows it: layout, scroll bar, caret, repainting and the
// geometry a point or a caret is placed by.
//
// Repainting never erases first: the session's paint draws every pixel of the cells it covers.
// The application shell implements it; tests give a fake. GUI thread only.

#include <QPoint>
#include <QRect>
#include <QString>

class SessionView
{
public:
    virtual ~SessionView() = default;

    // Lays the view out again after the session's screen size, font or family changed.
    virtual void UpdateLayout() = 0;
    // Scroll range and position from the session's rows in use and scroll-back position.
    virtual void UpdateScrollBar() = 0;
    // The vertical scroll bar's position in rows (0 = top of the scroll-back lines).
    virtual int ScrollPosition() const = 0;
    virtual void SetScrollPosition(int row) = 0;
    // Hides and destroys the caret; whether one existed.
    virtual bool DestroyCursor() = 0;
    // Creates the caret for the session's cursor at the buffer address: `rect` in screen pixels
    // (the view subtracts its origin), `shape` 0 block, 1 underline, 2 bar, +16 blinking, +0x20000
    // with cross-hair lines.
    virtual void PlaceCursor(int address, const QRect& rect, int shape) = 0;
    // Whether the view has the keyboard focus (the caret is shown only then).
    virtual bool HasFocus() const = 0;
    // The pixel of the screen at the view's top-left corner (the view's scroll origin).
    virtual QPoint ScreenOrigin() const = 0;
    // The client area (view pixels) and a view point in global screen coordinates.
    virtual QRect ClientRect() const = 0;
    virtual QPoint MapToGlobal(const QPoint& point) const = 0;
    // Whether part of the view waits to be repainted.
    virtual bool HasPendingUpdate() const = 0;
    // Marks a rectangle (view pixels) or the whole view for repainting; paints what is marked now.
    virtual void InvalidateRect(const QRect& rect) = 0;
    virtual void InvalidateAll() = 0;
    virtual void UpdateNow() = 0;
    // Moves the pixels of `area` (view pixels) down by `dy` (up when negative) and marks the part
    // uncovered for repainting.
    virtual void ScrollWindow(int dy, const QRect& area) = 0;
    // Tooltip areas (view pixels) whose text the session is asked for; Clear drops them all.
    virtual void AddRectTool(const QRect& rect) = 0;
    virtual void ClearRectTools() = 0;
};
