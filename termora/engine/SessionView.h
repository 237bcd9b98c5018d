#pragma once
// What a session needs of the view that shows it: layout, scroll bar, caret and repainting.
//
// The application shell implements it; tests give a fake. GUI thread only.

#include <QRect>

class SessionView
{
public:
    virtual ~SessionView() = default;

    // Lays the view out again after the session's screen size, font or family changed.
    virtual void UpdateLayout() = 0;
    // Scroll range and position from the session's rows in use and scroll-back position.
    virtual void UpdateScrollBar() = 0;
    // Hides and destroys the caret; whether one existed.
    virtual bool DestroyCursor() = 0;
    // Creates the caret for the session's cursor and shows it at the buffer address.
    virtual void PlaceCursor(int address) = 0;
    // Whether part of the view waits to be repainted.
    virtual bool HasPendingUpdate() const = 0;
    // Marks a rectangle (pixels) or the whole view for repainting; paints what is marked now.
    virtual void InvalidateRect(const QRect& rect) = 0;
    virtual void InvalidateAll() = 0;
    virtual void UpdateNow() = 0;
};
