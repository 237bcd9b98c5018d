/*
 * Turns Tab presses and focus changes in a pane's control into calls on its host; with a null host
 * nothing happens and HandleTab returns false.
 */
#include "orvaneftp/ui/FilePaneFocus.h"

#include <QEvent>
#include <QKeyEvent>

namespace FilePaneFocus {

bool HandleTab(FilePaneHost* host, QEvent* event)
{
    if (host == nullptr || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    // Shift+Tab usually arrives as Key_Backtab, but a Key_Tab with Shift held also goes backwards.
    host->CycleFocus(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
    return true;
}

void Entered(FilePaneHost* host, FilePaneHost::FilePane pane)
{
    if (host != nullptr) {
        host->PaneFocused(pane);
        host->RefreshPaneCaptions();
    }
}

void RefreshCaptions(FilePaneHost* host)
{
    if (host != nullptr)
        host->RefreshPaneCaptions();
}

} // namespace FilePaneFocus
