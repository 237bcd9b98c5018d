/*
 * Waits, as an event filter on a window and on its native window, until the window is visible with
 * a frame, then corrects size and position once and deletes itself. Watch may be called
 * repeatedly: a window's existing keeper is found by object name and given the new area.
 */
#include "common/ui/FrameOnScreenKeeper.h"

#include "common/ui/CPersistentFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

const QString kName = QStringLiteral("frameOnScreenKeeper");

} // namespace

void FrameOnScreenKeeper::Watch(QWidget& window, const QRect& available)
{
    // Only a keeper has its name.
    auto* keeper = static_cast<FrameOnScreenKeeper*>(
        window.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (keeper == nullptr)
        keeper = new FrameOnScreenKeeper(window, available);
    keeper->m_available = available;
    keeper->WatchNativeWindow();
}

FrameOnScreenKeeper::FrameOnScreenKeeper(QWidget& window, const QRect& available)
    : QObject(&window), m_window(window), m_available(available)
{
    setObjectName(kName);
    window.installEventFilter(this);
}

void FrameOnScreenKeeper::WatchNativeWindow()
{
    // The native window appears only once the widget is created and may be replaced later, so this
    // runs again on Show and WinIdChange and moves the filter over.
    QWindow* native = m_window.windowHandle();
    if (native == nullptr || native == m_native)
        return;
    if (m_native)
        m_native->removeEventFilter(this);
    m_native = native;
    native->installEventFilter(this);
}

bool FrameOnScreenKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
            WatchNativeWindow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            KeepFrameOnArea();
            break;
        default:
            break;
        }
    } else if (watched == m_native && event->type() == QEvent::Expose) {
        KeepFrameOnArea();
    }
    // Events are only observed; the window still handles them.
    return false;
}

bool FrameOnScreenKeeper::KeepFrameOnArea()
{
    const QRect frame = m_window.frameGeometry();
    const QRect inside = m_window.geometry();
    if (!m_window.isVisible() || frame == inside)
        return false;
    // The filters go first, because the resize and move below send events that would lead back
    // here.
    m_window.removeEventFilter(this);
    if (m_native)
        m_native->removeEventFilter(this);
    deleteLater();
    // In these states the window's size is not its own to set, so the keeper finishes without
    // moving it.
    if (m_window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return true;
    const QRect kept = CPersistentFrame::KeepOnScreen(frame, m_available);
    // The window gives up what the frame must lose: a frame of 816 by 638 cut to 816 by 600 takes
    // a window of 800 by 600 to 800 by 562.
    if (kept.size() != frame.size())
        m_window.resize(inside.size() - (frame.size() - kept.size()));
    if (kept.topLeft() != frame.topLeft())
        m_window.move(kept.topLeft());
    return true;
}
