#pragma once

#include <QPoint>

class QWidget;

// What a file pane needs of the window around it: the files' context menu, the focus ring of the
// four panes (Tab moves along it, a control that gets the focus becomes its position) and the
// captions, drawn active for the pane that holds the focus. The main frame is the host; a pane
// built alone is given another (the tests record what the pane asked).
class FilePaneHost
{
public:
    // The panes of the file area, in the order of the focus ring.
    enum FilePane { kLocalTree = 0, kLocalList = 1, kRemoteTree = 2, kRemoteList = 3 };

    virtual ~FilePaneHost() = default;

    // The context menu of the pane's files at a screen position.
    virtual void ShowFileContextMenu(FilePane pane, const QPoint& globalPosition) = 0;
    // The focus moves to the next (or previous) pane of the ring.
    virtual void CycleFocus(bool backwards) = 0;
    // A control of the pane got the focus: the pane becomes the ring's position.
    virtual void PaneFocused(FilePane pane) = 0;
    // The control that stands for the pane in the ring (a remote pane's changes with its slot).
    virtual void RegisterFocusRing(FilePane pane, QWidget* control) = 0;
    // Draws the caption of the pane that holds the focus as active, the others not.
    virtual void RefreshPaneCaptions() = 0;
};
