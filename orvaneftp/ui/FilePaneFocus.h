#pragma once
// What the file panes' controls share: Tab and Shift+Tab move the focus along the host's focus
// ring, and a control that gets the focus makes its pane the ring's position.

#include "orvaneftp/ui/FilePaneHost.h"

class QEvent;

namespace FilePaneFocus {

// For a key press of Tab or Shift+Tab: the focus moved on; true when the event was used.
bool HandleTab(FilePaneHost* host, QEvent* event);
void Entered(FilePaneHost* host, FilePaneHost::FilePane pane);
// Repaints the captions of every pane (the active one is drawn highlighted).
void RefreshCaptions(FilePaneHost* host);

} // namespace FilePaneFocus
