/*
 * Restores a main window's stored placement on its first show and writes it back on close. The
 * constructor only sets a provisional size; setVisible runs the restore once, before the base
 * class shows the window, and closeEvent stores before the base class handles the event. Both
 * directions use the profile object given at construction, which is held by reference and must
 * outlive the window.
 */
#include "spoolex/ui/CPersistentFrame.h"

#include "platform/AppBase.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace {

const QString kRect = QStringLiteral("Rect");
const QString kMax = QStringLiteral("Max");

} // namespace

CPersistentFrame::CPersistentFrame(platform::AppBase& profile, const QString& section,
                                   const QRect& defaultRect, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_section(section), m_default(defaultRect)
{
    resize(defaultRect.size());
}

QRect CPersistentFrame::KeepOnScreen(const QRect& wanted, const QRect& available)
{
    // With no available area there is nothing to fit into, and shrinking to it would leave an
    // empty window.
    if (available.isEmpty())
        return wanted;
    // Shrinking first makes sure that the moves below can bring both opposite edges inside. With
    // 1920x1040 available at 0,0, a 400x300 window at 1800,100 has right() 2199, beyond 1919, and
    // moves left to 1520.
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
    // The flag limits the restore to the first show: a window hidden and shown again stays where
    // the user left it.
    if (visible && !m_restored) {
        m_restored = true;
        RestorePlacement();
    }
    QMainWindow::setVisible(visible);
}

void CPersistentFrame::RestorePlacement()
{
    QRect placement = m_default;
    const QStringList parts = m_profile.GetProfileStringEx(m_section, kRect)
                                  .split(u' ', Qt::SkipEmptyParts);
    if (parts.size() == 4) {
        int values[4] = {};
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i)
            values[i] = parts[i].toInt(&ok);
        // The stored right and bottom are exclusive while QRect's are inclusive: "100 50 900 650"
        // becomes the corners 100,50 and 899,649, which is 800 by 600. StorePlacement adds the 1
        // back.
        const QRect rect(QPoint(values[0], values[1]), QPoint(values[2] - 1, values[3] - 1));
        // A rectangle that cannot be a window (edited or damaged) leaves the default.
        if (ok && rect.width() > 0 && rect.height() > 0)
            placement = rect;
    }
    // The screen it was on; the primary one when that screen is gone.
    QScreen* screen = QGuiApplication::screenAt(placement.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        placement = KeepOnScreen(placement, screen->availableGeometry());
    // move places the frame, title bar included; resize sizes the window inside it.
    move(placement.topLeft());
    resize(placement.size());
    if (m_profile.GetProfileIntEx(m_section, kMax, 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CPersistentFrame::StorePlacement()
{
    const QRect rect = isMaximized() ? normalGeometry() : QRect(pos(), size());
    m_profile.WriteProfileStringEx(m_section, kRect,
                                   QStringLiteral("%1 %2 %3 %4")
                                       .arg(rect.left())
                                       .arg(rect.top())
                                       .arg(rect.right() + 1)
                                       .arg(rect.bottom() + 1));
    m_profile.WriteProfileIntEx(m_section, kMax, isMaximized() ? 1 : 0);
}

void CPersistentFrame::closeEvent(QCloseEvent* event)
{
    StorePlacement();
    QMainWindow::closeEvent(event);
}
