#pragma once
// The order Tab takes through a window's controls, where the order they were made in is not the
// order they are drawn in (controls made later, pages added after the dialog's buttons).

#include <QList>

class QLayout;
class QWidget;

class TabChain
{
public:
    // Tab goes from each control to the next one of the list.
    static void Order(const QList<QWidget*>& controls);
    // Tab goes through the window's controls in the order its layouts place them: the cells of a
    // grid row by row, each row's cells left to right, the controls inside a group with it.
    static void FollowLayout(QWidget& window);
    // The controls within the group come right after the control, in the order they had: for
    // pages made once the controls drawn below them were there. (A button box is a stop of its
    // own where it was made, handing the focus to its first button.)
    static void MoveAfter(QWidget& control, const QWidget& group);

private:
    static void Collect(const QLayout& layout, QList<QWidget*>& controls);
};
