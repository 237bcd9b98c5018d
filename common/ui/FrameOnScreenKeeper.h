#pragma once
// Keeps a main window's frame on the screen once the window manager has framed it. A window placed
// before it is first shown is placed by its frame's top left and its own size, the size of the
// frame (title bar, borders) being unknown then: at the right or bottom edge of a screen the
// frame can reach past it. When the window is first shown with a frame, it is moved (and shrunk
// where needed) for the whole frame to lie on the area; then the keeper goes. Without a window
// manager the window is its own frame and stays where it was placed. GUI thread only.

#include <QObject>
#include <QRect>

class QWidget;

class FrameOnScreenKeeper : public QObject
{
public:
    // Watches the window (and goes with it) until it is shown with a frame, for the area given
    // last.
    static void Watch(QWidget& window, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameOnScreenKeeper(QWidget& window, const QRect& available);

    QWidget& m_window;
    QRect m_available;
};
