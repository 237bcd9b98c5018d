#pragma once
// Windows as the X server of $DISPLAY keeps them, asked over a connection of its own.

#include <QRect>
#include <QString>

// Where a window's own area (without a window manager's decoration) lies on the screen, in root
// coordinates; empty when the server does not know the window. xdotool's getwindowgeometry
// counts the decoration's offset twice for a window that a window manager has reparented.
QRect serverWindowGeometry(const QString& window);

// Where the window lies with the window manager's frame around it (title bar included), in root
// coordinates: the geometry of its ancestor just below the root window (the window itself when
// no window manager reparented it); empty when the server does not know the window.
QRect serverFrameGeometry(const QString& window);

// The window exists and is shown (mapped, and so are the windows around it).
bool serverWindowShown(const QString& window);

// The window is one the window manager leaves alone (override-redirect): a menu or a tool tip,
// never a box or a main window.
bool serverWindowIsPopup(const QString& window);
