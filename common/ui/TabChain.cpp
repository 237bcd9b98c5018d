/*
 * Relinks the focus chain of a window's controls. FollowLayout takes its list from the layouts
 * through Collect, MoveAfter takes one from the present focus chain, and both hand it to Order,
 * which links neighbours and skips null entries.
 */
#include "common/ui/TabChain.h"

#include <QGridLayout>
#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <tuple>

void TabChain::Order(const QList<QWidget*>& controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous != nullptr && control != nullptr)
            QWidget::setTabOrder(previous, control);
        if (control != nullptr)
            previous = control;
    }
}

void TabChain::MoveAfter(QWidget& control, const QWidget& group)
{
    QList<QWidget*> moved = {&control};
    const QWidget* window = control.window();
    // The focus chain is a ring, so the walk ends on returning to the window. The list is complete
    // before Order relinks, which would otherwise change the path being walked.
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain())
        if (group.isAncestorOf(widget) && widget->focusPolicy() != Qt::NoFocus)
            moved.append(widget);
    Order(moved);
}

void TabChain::Collect(const QLayout& layout, QList<QWidget*>& controls)
{
    QList<QLayoutItem*> items;
    for (int index = 0; index < layout.count(); ++index)
        items.append(layout.itemAt(index));
    // A grid yields items in the order they were added, so they are sorted by cell: (0, 1) comes
    // before (1, 0).
    if (const auto* grid = qobject_cast<const QGridLayout*>(&layout)) {
        const auto cell = [grid](QLayoutItem* item) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(grid->indexOf(item), &row, &column, &rows, &columns);
            return std::tuple(row, column);
        };
        std::stable_sort(items.begin(), items.end(),
                         [&](QLayoutItem* a, QLayoutItem* b) { return cell(a) < cell(b); });
    }
    for (QLayoutItem* item : items) {
        if (const QLayout* inner = item->layout())
            Collect(*inner, controls);
        QWidget* widget = item->widget();
        if (widget == nullptr)
            continue;
        // A control that takes Tab is listed itself and its inner layout is not entered; other
        // containers are searched.
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            controls.append(widget);
        else if (widget->layout() != nullptr)
            Collect(*widget->layout(), controls);
    }
}

void TabChain::FollowLayout(QWidget& window)
{
    QList<QWidget*> controls;
    if (window.layout() != nullptr)
        Collect(*window.layout(), controls);
    Order(controls);
}
