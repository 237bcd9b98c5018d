#pragma once

#include "orvaneftp/ui/CMainFrame.h"
#include "platform/MessagePump.h"
#include "tests/gui/XdoTool.h"

#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>

// A person's hands on the Orvaneftp window: xdotool's words run, a click at a screen point, a
// window given the keyboard by its title, and a walk through the menus (the menu of the title
// opened with a real click, then its item with the command id clicked, which must be enabled).
inline void XdoAct(const QStringList& arguments)
{
    QString failure;
    ASSERT_TRUE(XdoTool::run(arguments, &failure)) << failure.toStdString();
}

inline void ClickAtScreen(const QPoint& at)
{
    XdoAct({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Drags with the left button from one screen point to another in small steps, in one run of
// xdotool (the drag's own event loop runs until the button is let go); with escape the drag is
// given up with Escape before the button is let go.
inline void DragAtScreen(const QPoint& from, const QPoint& to, bool escape = false)
{
    QStringList arguments = {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
    for (int step = 1; step <= 12; ++step) {
        const QPoint at = from + (to - from) * step / 12;
        arguments << "sleep" << "0.05" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    if (escape)
        arguments << "sleep" << "0.2" << "key" << "Escape";
    arguments << "sleep" << "0.2" << "mouseup" << "1";
    XdoAct(arguments);
}

// Waits for a shown window whose title matches the pattern and gives it the keyboard (with a
// window manager, the window it activates); false with the failure when none came in time. A
// window that goes while xdotool looks through the windows (a menu or a box that closed just
// before) makes the search fail: it looks again.
inline bool FocusWindowTitled(const QString& pattern, std::uint32_t waitMs, bool windowManager,
                              QString& failure)
{
    return platform::pumpUntil(
        [&] {
            return XdoTool::run({"search", "--sync", "--onlyvisible", "--name", pattern,
                                 windowManager ? "windowactivate" : "windowfocus", "--sync"},
                                &failure, waitMs);
        },
        waitMs);
}

inline void ChooseMenuItem(CMainFrame& frame, const QString& title, std::uint32_t id, int waitMs)
{
    QMenu* menu = nullptr;
    for (QAction* entry : frame.menuBar()->actions()) {
        if (entry->text().remove(u'&') == title)
            menu = entry->menu();
    }
    ASSERT_NE(menu, nullptr) << title.toStdString();
    const QRect at = frame.menuBar()->actionGeometry(menu->menuAction());
    ASSERT_NO_FATAL_FAILURE(ClickAtScreen(frame.menuBar()->mapToGlobal(at.center())));
    ASSERT_TRUE(platform::pumpUntil([&] { return menu->isVisible(); }, waitMs));
    QAction* item = frame.Action(id);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << item->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickAtScreen(menu->mapToGlobal(menu->actionGeometry(item).center())));
    // Qt hides the menu at once, the X server a little later: a click sent before then on
    // what lay under the menu lands on the menu and is lost.
    ASSERT_TRUE(platform::pumpUntil(
        [&] { return !menu->isVisible() && (!menu->windowHandle() || !menu->windowHandle()->isExposed()); },
        waitMs))
        << title.toStdString() << " stayed on the screen";
}
