#include "termora/shell/FrameStatusBar.h"

#include <QLayout>
#include <QResizeEvent>

#include <utility>

namespace {

// A layout and the layouts inside it computed afresh at the next question.
void Invalidate(QLayout& layout)
{
    for (int index = 0; index < layout.count(); ++index) {
        if (QLayout* inner = layout.itemAt(index)->layout())
            Invalidate(*inner);
    }
    layout.invalidate();
}

} // namespace

FrameStatusBar::FrameStatusBar(QWidget* parent) : QStatusBar(parent) {}

void FrameStatusBar::SetHidingOrder(std::vector<QWidget*> panes)
{
    m_hidingOrder = std::move(panes);
    Fit();
}

QSize FrameStatusBar::minimumSizeHint() const
{
    return QSize(0, QStatusBar::minimumSizeHint().height());
}

int FrameStatusBar::NeededWidth()
{
    QLayout* box = layout();
    if (!box)
        return 0;
    Invalidate(*box);
    return box->totalMinimumSize().width();
}

void FrameStatusBar::Fit()
{
    if (m_fitting || m_hidingOrder.empty())
        return;
    m_fitting = true;
    // Every pane back, then the least important leave until the others fit. A pane shown or
    // hidden here changes nothing on the screen before the bar is laid out again below.
    for (QWidget* pane : m_hidingOrder)
        pane->setVisible(true);
    const int available = width();
    for (QWidget* pane : m_hidingOrder) {
        if (NeededWidth() <= available)
            break;
        pane->setVisible(false);
    }
    if (QLayout* box = layout()) {
        Invalidate(*box);
        box->activate();
    }
    m_fitting = false;
}

void FrameStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        Fit();
}

void FrameStatusBar::showEvent(QShowEvent* event)
{
    QStatusBar::showEvent(event);
    Fit();
}
