/*
 * Creates the fixed set of tabs with their default texts; later calls change only texts and the
 * current tab. Clicks, drags and Select with notify are reported through currentChanged, while a
 * silent Select lets the owner move the tab without hearing its own change back.
 */
#include "orvaneftp/ui/COutputTabs.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "orvaneftp/engine/text/FtpStringIds.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QSignalBlocker>

COutputTabs::COutputTabs(QWidget* parent) : QTabBar(parent)
{
    setShape(QTabBar::TriangularSouth);
    setUsesScrollButtons(true);
    setExpanding(false);
    setDrawBase(false);
    setAcceptDrops(true);
    for (int index = 0; index < kTabs; ++index)
        addTab(DefaultText(index));
}

QString COutputTabs::DefaultText(int index)
{
    // Tabs count from 0 but their texts from 1, so index 9 reads as session 10.
    return FormatString(LoadResourceString(ftptext::SessionNumber), index + 1);
}

void COutputTabs::SetTabText(int index, const QString& text)
{
    if (index < 0 || index >= count() || tabText(index) == text)
        return;
    setTabText(index, text);
}

void COutputTabs::Select(int index, bool notify)
{
    if (index == currentIndex())
        return;
    if (notify) {
        setCurrentIndex(index);
        return;
    }
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void COutputTabs::dragEnterEvent(QDragEnterEvent* event)
{
    // Whatever is dragged: only the tab under it matters here.
    event->acceptProposedAction();
}

void COutputTabs::dragMoveEvent(QDragMoveEvent* event)
{
    const int index = tabAt(event->position().toPoint());
    if (index >= 0 && index != currentIndex())
        Select(index, true);
    // Nothing is dropped on the tabs themselves.
    event->ignore();
}

void COutputTabs::dropEvent(QDropEvent* event)
{
    event->ignore();
}
