#pragma once
// Keeps a main window's frame on the screen once the window manager has framed it. A window placed
// before the window manager has framed it is placed by its frame's top left and its own size, the
// size of the frame (title bar, borders) being unknown then: at the right or bottom edge of a
// screen the frame can reach past it. When the window is first seen with a frame (on a move, a
// resize or an exposure of its native window, whichever comes first after the window manager
// framed it), it is moved (and shrunk where needed) for the whole frame to lie on the area; then
// the keeper goes. Without a window manager the window is its own frame and stays where it was
// placed. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;
class QWindow;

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

    // Watches the window's native window too, once it has one: its exposure follows the window
    // manager's framing even where the window itself is neither moved nor resized by it.
    void WatchNativeWindow();
    // Brings the frame onto the area once it is known; true when done.
    bool KeepFrameOnArea();

    QWidget& m_window;
    QPointer<QWindow> m_native;
    QRect m_available;
};
