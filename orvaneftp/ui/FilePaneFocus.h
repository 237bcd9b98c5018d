#pragma once
// What the file panes' controls share: Tab and Shift+Tab move the focus along the main frame's
// focus ring, and a control that gets the focus becomes the ring's position.

class QEvent;
class QWidget;

namespace FilePaneFocus {

// For a key press of Tab or Shift+Tab: the focus moved on; true when the event was used.
bool HandleTab(QWidget* control, QEvent* event);
void Entered(QWidget* control, int ringPosition);
// Repaints the captions of every pane (the active one is drawn highlighted).
void RefreshCaptions(QWidget* control);

} // namespace FilePaneFocus
