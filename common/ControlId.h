#pragma once
// Dialogs and their controls keep their dialog ids as object names, so the help, the automation
// and the tests find them by number. Each dialog names its ids once, in its header:
//
//     struct Control
//     {
//         enum : std::uint16_t { Dialog = 330, List = 1766 };
//     };
//
// and sets them, and the tests look them up, through these two.

#include <QString>
#include <QWidget>

// The object name of the control with the id.
inline QString ControlName(int id)
{
    return QString::number(id);
}

// Gives the widget the id as its object name; returns the widget.
template <class Widget> Widget* SetControlId(Widget* widget, int id)
{
    widget->setObjectName(ControlName(id));
    return widget;
}
