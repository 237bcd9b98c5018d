#include "orvaneftp/ui/FilePaneFocus.h"

#include "orvaneftp/ui/CMainFrame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace FilePaneFocus {

bool HandleTab(QWidget* control, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    auto* frame = dynamic_cast<CMainFrame*>(control->window());
    if (frame == nullptr)
        return false;
    frame->CycleFocus(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
    return true;
}

void Entered(QWidget* control, int ringPosition)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(control->window())) {
        frame->SetFocusIndex(ringPosition);
        frame->RefreshPaneCaptions();
    }
}

void RefreshCaptions(QWidget* control)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(control->window()))
        frame->RefreshPaneCaptions();
}

} // namespace FilePaneFocus
