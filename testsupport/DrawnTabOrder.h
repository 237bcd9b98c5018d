#pragma once
// Whether Tab moves through a window's controls in the order the window draws them: top to
// bottom, left to right, the controls of one group (a group box, a page, any widget that holds
// several controls) together, and the buttons that close a dialog (its button box, OK and Cancel)
// last. An exclusive group of buttons (radio buttons) is one stop: Tab stops once in it, at the
// first of its buttons it reaches, and the arrow keys move within it. Every page of the window is walked in turn: each page of a tab widget or of a stacked
// widget is brought forward and Tab pressed from control to control until the focus comes back.
//
// Reading order: the controls of a group are cut into bands where no control reaches across
// from one to the next (top to bottom); a band that cannot be cut that way is cut into columns
// (left to right), and so on, as a reader goes through a page of text.

#include <QList>
#include <QString>

#include <functional>

class QWidget;

class DrawnTabOrder
{
public:
    // Where Tab and the drawn order differ, page by page; empty when they agree everywhere. The
    // window is shown (offscreen in the tests) and its pages changed on the way.
    static QString Faults(QWidget& window);
    // The faults of the modal dialog the call runs, as the program runs it: looked at while it is
    // open, then closed (rejected). "<not shown>" when the call showed none.
    static QString FaultsWhenRun(const std::function<void()>& run);

    // The controls as Tab reaches them on the page now shown, from the one that has the focus
    // (the first control when none has it) until the focus comes back to it.
    static QList<QWidget*> TabWalk(QWidget& window);
    // The controls Tab may reach on the page now shown (visible, enabled, taking the focus by
    // Tab), in the order the window draws them; of an exclusive group its first button only.
    static QList<QWidget*> DrawnOrder(QWidget& window);
    // A control's name for a message: its object name, else its class and text.
    static QString Describe(const QWidget* control);
};
