#include "common/ui/CPersistentFrame.h"

#include "common/ui/FrameOnScreenKeeper.h"
#include "platform/AppBase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QWindow>

namespace {

const QString kIcon = QStringLiteral("icon");
const QString kMax = QStringLiteral("max");

QRect screenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Two or more monitors: the whole desktop.
    return QGuiApplication::screens().size() > 1 ? screen->virtualGeometry() : screen->geometry();
}

} // namespace

CPersistentFrame::CPersistentFrame(platform::AppBase& profile, const QString& section,
                                   const QRect& defaultRect, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_section(section),
      m_default(defaultRect.isEmpty() ? DefaultRect(screenArea().size()) : defaultRect)
{
    setGeometry(m_default);
}

QRect CPersistentFrame::DefaultRect(const QSize& screen)
{
    if (screen.width() < 800 || screen.height() < 600)
        return QRect(0, 0, 640, 450);
    return QRect(0, 0, 800, 570);
}

bool CPersistentFrame::ReadWindowPlacement(platform::AppBase& profile, const QString& section,
                                           Placement& placement, const QString& entry)
{
    const QStringList parts =
        profile.GetProfileStringEx(section, entry).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() < 4 || parts.size() > 6)
        return false;
    int values[6] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    const QRect rect(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
    // A rectangle that cannot be a window (edited or damaged) leaves the default.
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    placement.rect = rect;
    placement.iconic =
        (parts.size() > 4 ? values[4] : profile.GetProfileIntEx(section, kIcon, 0)) != 0;
    placement.maximised =
        (parts.size() > 5 ? values[5] : profile.GetProfileIntEx(section, kMax, 0)) != 0;
    return true;
}

QString CPersistentFrame::FormatPlacement(const Placement& placement)
{
    const QRect& r = placement.rect;
    return QString::asprintf("%04d %04d %04d %04d %d %d", r.left(), r.top(), r.right() + 1,
                             r.bottom() + 1, placement.iconic ? 1 : 0, placement.maximised ? 1 : 0);
}

QRect CPersistentFrame::KeepOnScreen(const QRect& wanted, const QRect& available)
{
    if (available.isEmpty())
        return wanted;
    QRect kept(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    if (kept.right() > available.right())
        kept.moveRight(available.right());
    if (kept.bottom() > available.bottom())
        kept.moveBottom(available.bottom());
    if (kept.left() < available.left())
        kept.moveLeft(available.left());
    if (kept.top() < available.top())
        kept.moveTop(available.top());
    return kept;
}

void CPersistentFrame::setVisible(bool visible)
{
    if (visible && !m_restored) {
        m_restored = true;
        RestorePlacement();
    }
    QMainWindow::setVisible(visible);
}

void CPersistentFrame::RestorePlacement()
{
    Placement placement;
    placement.rect = m_default;
    ReadWindowPlacement(m_profile, m_section, placement);
    ApplyPlacement(*this, placement);
}

void CPersistentFrame::ApplyPlacement(QMainWindow& frame, const Placement& placement)
{
    // The screen it was on; the primary one when that screen is gone.
    QScreen* screen = QGuiApplication::screenAt(placement.rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // A window the window manager has framed has its frame (title bar, borders) counted as well;
    // one not shown yet, or shown but not framed so far, has none to count.
    QWindow* native = frame.windowHandle();
    const bool framed = frame.isVisible() && native != nullptr && native->isExposed()
                        && frame.frameGeometry() != frame.geometry();
    const QSize border = framed ? frame.frameGeometry().size() - frame.size() : QSize(0, 0);
    QRect kept(placement.rect.topLeft(), placement.rect.size() + border);
    if (screen)
        kept = KeepOnScreen(kept, screen->availableGeometry());
    kept.setSize(kept.size() - border);
    // move places the frame, title bar included; resize sizes the window inside it.
    frame.resize(kept.size());
    frame.move(kept.topLeft());
    if (!framed) {
        // A window with no frame to count yet: move then places the window itself there, and
        // the window manager puts the title bar above it, off a screen's top edge. Its native
        // window takes the position as the frame's, for the window manager to place the frame;
        // and once the frame shows, the whole of it is brought onto the area.
        if (native != nullptr)
            native->setFramePosition(kept.topLeft());
        if (screen)
            FrameOnScreenKeeper::Watch(frame, screen->availableGeometry());
    }
    Qt::WindowStates state = frame.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.iconic)
        state |= Qt::WindowMinimized;
    if (placement.maximised)
        state |= Qt::WindowMaximized;
    frame.setWindowState(state);
}

void CPersistentFrame::StorePlacement()
{
    SaveWindowPlacement(m_profile, m_section, *this);
}

CPersistentFrame::Placement CPersistentFrame::PlacementOf(const QMainWindow& frame)
{
    Placement placement;
    const Qt::WindowStates state = frame.windowState();
    // The frame's top left (title bar included) and the window's size; for a maximised or
    // minimised window its normal rectangle, moved out by the frame's margin.
    const QPoint margin = frame.geometry().topLeft() - frame.pos();
    const QRect normal = frame.normalGeometry();
    placement.rect = (state & (Qt::WindowMaximized | Qt::WindowMinimized)) && !normal.isEmpty()
                         ? QRect(normal.topLeft() - margin, normal.size())
                         : QRect(frame.pos(), frame.size());
    placement.iconic = (state & Qt::WindowMinimized) != 0;
    placement.maximised = (state & Qt::WindowMaximized) != 0;
    return placement;
}

void CPersistentFrame::SavePlacement(platform::AppBase& profile, const QString& section,
                                     const Placement& placement, const QString& entry)
{
    profile.WriteProfileStringEx(section, entry, FormatPlacement(placement));
}

void CPersistentFrame::SaveWindowPlacement(platform::AppBase& profile, const QString& section,
                                           const QMainWindow& frame, const QString& entry)
{
    SavePlacement(profile, section, PlacementOf(frame), entry);
}

void CPersistentFrame::closeEvent(QCloseEvent* event)
{
    StorePlacement();
    QMainWindow::closeEvent(event);
}
