#pragma once
// ViewPanArea: the terminal view's place in the main frame.
//
// The view fills the area whenever its whole screen fits there. When the window is smaller than
// that (the desktop's work area cannot hold the screen in the session's font, or the user made the
// window smaller than a fixed font's screen), the view keeps the size that holds its screen and
// the area's scroll bars pan over it: no row or column is out of reach. The smallest size the
// view takes is its minimum size, which the frame sets (CMainFrame::UpdateSizeLimits); the area
// itself only scrolls. It never takes the keyboard focus, and keys the view leaves unused go on
// to the frame instead of moving these scroll bars. GUI thread only.

#include <QScrollArea>

class ViewPanArea : public QScrollArea
{
public:
    explicit ViewPanArea(QWidget* parent = nullptr);

    // The size the view gets when it fits: the whole area, without scroll bars.
    QSize Space() const { return maximumViewportSize(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};
