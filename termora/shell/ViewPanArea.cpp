/*
 * Sets up a frameless scroll area that resizes its widget to fit.
 */
#include "termora/shell/ViewPanArea.h"

#include <QKeyEvent>

ViewPanArea::ViewPanArea(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ViewPanArea"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
}

void ViewPanArea::keyPressEvent(QKeyEvent* event)
{
    // An ignored key event goes on to the parent widget.
    event->ignore();
}

void ViewPanArea::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}
