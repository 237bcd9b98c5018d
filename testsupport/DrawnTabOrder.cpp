#include "testsupport/DrawnTabOrder.h"

#include "platform/ModalDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

constexpr int kMostCells = 1000;

// A part of a compound control (the edit of a combo box or spin box, the viewport of a list)
// stands for the control.
QWidget* controlOf(QWidget* widget, const QWidget& window)
{
    QWidget* control = widget;
    for (QWidget* up = widget->parentWidget(); up != nullptr && up != &window;
         up = up->parentWidget()) {
        const bool compound = qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up)
                              || (qobject_cast<QAbstractScrollArea*>(up)
                                  && !qobject_cast<QScrollArea*>(up));
        if (compound)
            control = up;
    }
    return control;
}

// The exclusive group a button belongs to (its button group, else the widget that holds it when
// it is auto-exclusive): Tab stops once in such a group, at the first of its buttons it reaches,
// and the arrow keys move within it. Null for any other control.
const QObject* exclusiveGroupOf(const QWidget& widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    if (button == nullptr || !button->isCheckable())
        return nullptr;
    if (button->group() != nullptr)
        return button->group()->exclusive() ? button->group() : nullptr;
    return button->autoExclusive() ? button->parentWidget() : nullptr;
}

// The controls with the buttons of each exclusive group after its first one left out.
QList<QWidget*> oneStopPerGroup(const QList<QWidget*>& controls)
{
    QList<QWidget*> stops;
    QSet<const QObject*> groups;
    for (QWidget* control : controls) {
        const QObject* group = exclusiveGroupOf(*control);
        if (group == nullptr || !groups.contains(group))
            stops.append(control);
        if (group != nullptr)
            groups.insert(group);
    }
    return stops;
}

// The walked controls with each button of an exclusive group replaced by its group's stop.
QList<QWidget*> asStops(const QList<QWidget*>& walked, const QList<QWidget*>& stops)
{
    QList<QWidget*> mapped;
    for (QWidget* control : walked) {
        const QObject* group = exclusiveGroupOf(*control);
        const auto stop = std::find_if(stops.begin(), stops.end(), [group](QWidget* other) {
            return group != nullptr && exclusiveGroupOf(*other) == group;
        });
        mapped.append(stop == stops.end() ? control : *stop);
    }
    return mapped;
}

// Whether Tab should stop at the control. Once a button of a button group (or an auto-exclusive
// one) has had the focus, Qt takes Tab's focus from the other checkable buttons it counts with it
// (those of the group, or the auto-exclusive ones anywhere in the same parent): those still ought
// to be reached, each one unless their group is exclusive.
bool takesTab(const QWidget& widget, const QWidget& window)
{
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    const bool grouped =
        button != nullptr && button->isCheckable() && (button->group() || button->autoExclusive());
    const Qt::FocusPolicy wanted = grouped ? Qt::ClickFocus : Qt::TabFocus;
    return (widget.focusPolicy() & wanted) == wanted && widget.isVisibleTo(&window)
           && widget.isEnabled() && widget.focusProxy() == nullptr;
}

QRect rectIn(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

struct Item
{
    QRect rect;
    QList<QWidget*> controls;
};

// Cuts where no item reaches across from one run to the next, along one axis.
QList<QList<Item>> cut(QList<Item> items, bool acrossRows)
{
    const auto start = [acrossRows](const Item& item) {
        return acrossRows ? item.rect.top() : item.rect.left();
    };
    const auto end = [acrossRows](const Item& item) {
        return acrossRows ? item.rect.bottom() : item.rect.right();
    };
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item& a, const Item& b) { return start(a) < start(b); });
    QList<QList<Item>> runs;
    int reach = 0;
    for (const Item& item : items) {
        if (runs.isEmpty() || start(item) > reach) {
            runs.append(QList<Item>());
            reach = end(item);
        }
        runs.last().append(item);
        reach = std::max(reach, end(item));
    }
    return runs;
}

// Reading order: bands top to bottom, then columns left to right, again and again.
QList<QWidget*> readingOrder(const QList<Item>& items, bool acrossRows = true, bool tried = false)
{
    if (items.size() == 1)
        return items.first().controls;
    const QList<QList<Item>> runs = cut(items, acrossRows);
    QList<QWidget*> ordered;
    if (runs.size() > 1) {
        for (const QList<Item>& run : runs)
            ordered += readingOrder(run, !acrossRows, false);
        return ordered;
    }
    if (!tried)
        return readingOrder(items, !acrossRows, true);
    // Items that overlap both ways: by their centres, top to bottom, then left to right.
    QList<Item> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) {
        const QPoint ca = a.rect.center();
        const QPoint cb = b.rect.center();
        return ca.y() != cb.y() ? ca.y() < cb.y() : ca.x() < cb.x();
    });
    for (const Item& item : sorted)
        ordered += item.controls;
    return ordered;
}

// The controls of the window within one widget, in reading order: the widgets directly inside
// it, each with the controls it holds, are read as items of their own.
QList<QWidget*> orderWithin(QWidget* container, const QList<QWidget*>& controls,
                            const QWidget& window)
{
    std::map<QWidget*, QList<QWidget*>> held;
    QList<QWidget*> children;
    // A control that holds others (a scroll area) comes before them.
    QList<QWidget*> ordered;
    for (QWidget* control : controls) {
        if (control == container) {
            ordered.append(control);
            continue;
        }
        QWidget* child = control;
        while (child->parentWidget() != container)
            child = child->parentWidget();
        if (held.find(child) == held.end())
            children.append(child);
        held[child].append(control);
    }
    QList<Item> items;
    for (QWidget* child : children) {
        const QList<QWidget*>& inside = held[child];
        const bool leaf = inside.size() == 1 && inside.first() == child;
        items.append({rectIn(*child, window), leaf ? inside : orderWithin(child, inside, window)});
    }
    return items.isEmpty() ? ordered : ordered + readingOrder(items);
}

// The buttons that end a dialog: those of its button box, and OK and Cancel with the buttons laid
// out beside them in a row (or column) of buttons alone. Buttons on a page are the page's.
QSet<QWidget*> closingButtons(QWidget& window)
{
    QSet<QWidget*> closing;
    const auto onPage = [&window](const QWidget* widget) {
        for (const QWidget* up = widget->parentWidget(); up != nullptr && up != &window;
             up = up->parentWidget())
            if (qobject_cast<const QStackedWidget*>(up))
                return true;
        return false;
    };
    for (QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>())
        if (!onPage(box))
            for (QAbstractButton* button : box->buttons())
                closing.insert(button);
    for (const char* name : {"1", "2"}) {
        auto* button = window.findChild<QPushButton*>(QLatin1String(name));
        if (button == nullptr || onPage(button))
            continue;
        closing.insert(button);
        for (QLayout* layout : window.findChildren<QLayout*>()) {
            if (layout->indexOf(button) < 0)
                continue;
            // The run of buttons around it (spacing between them aside).
            QList<QWidget*> run;
            bool within = false;
            for (int i = 0; i < layout->count(); ++i) {
                QWidget* widget = layout->itemAt(i)->widget();
                if (widget == nullptr && layout->itemAt(i)->layout() == nullptr)
                    continue;
                if (!qobject_cast<QPushButton*>(widget)) {
                    if (within)
                        break;
                    run.clear();
                    continue;
                }
                run.append(widget);
                within = within || widget == button;
            }
            for (QWidget* widget : run)
                closing.insert(widget);
        }
    }
    return closing;
}

void press(QWidget* target, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, modifiers);
    QApplication::sendEvent(target, &up);
    QApplication::processEvents();
}

QString listed(const QList<QWidget*>& controls)
{
    QStringList names;
    for (const QWidget* control : controls)
        names.append(DrawnTabOrder::Describe(control));
    return names.join(QStringLiteral(", "));
}

// Brings the page forward, with every page around it.
void showPage(QStackedWidget& stack, int index)
{
    stack.setCurrentIndex(index);
    for (QWidget* up = stack.parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* outer = qobject_cast<QStackedWidget*>(up->parentWidget());
        if (outer != nullptr)
            outer->setCurrentWidget(up);
    }
    QApplication::processEvents();
}

QString pageName(const QStackedWidget& stack, int index)
{
    const QWidget* page = stack.widget(index);
    const QString name = page->objectName().isEmpty() ? QString::number(index) : page->objectName();
    return DrawnTabOrder::Describe(&stack) + QStringLiteral(" page ") + name;
}

} // namespace

QString DrawnTabOrder::Describe(const QWidget* control)
{
    if (!control->objectName().isEmpty() && !control->objectName().startsWith(u"qt_"))
        return control->objectName();
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        text = button->text();
    for (const QLabel* label : control->window()->findChildren<QLabel*>())
        if (text.isEmpty() && label->buddy() == control)
            text = label->text();
    return QString::fromLatin1(control->metaObject()->className())
           + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

QList<QWidget*> DrawnTabOrder::DrawnOrder(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!takesTab(*widget, window))
            continue;
        QWidget* control = controlOf(widget, window);
        if (!controls.contains(control))
            controls.append(control);
    }
    const QSet<QWidget*> closing = closingButtons(window);
    QList<QWidget*> body;
    QList<QWidget*> last;
    for (QWidget* control : controls)
        (closing.contains(control) ? last : body).append(control);
    return oneStopPerGroup(orderWithin(&window, body, window) + orderWithin(&window, last, window));
}

QList<QWidget*> DrawnTabOrder::TabWalk(QWidget& window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !window.isAncestorOf(focus) || !takesTab(*focus, window)) {
        const QList<QWidget*> drawn = DrawnOrder(window);
        if (drawn.isEmpty())
            return {};
        drawn.first()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    QList<QWidget*> walked;
    QWidget* start = QApplication::focusWidget();
    for (QWidget* now = start; now != nullptr && window.isAncestorOf(now);) {
        QWidget* control = controlOf(now, window);
        if (walked.contains(control))
            break;
        walked.append(control);
        press(now, Qt::NoModifier);
        // A table moves from cell to cell with Tab and leaves after its last one.
        for (int cell = 0; QApplication::focusWidget() == now && cell < kMostCells
                           && qobject_cast<QAbstractItemView*>(control) != nullptr;
             ++cell)
            press(now, Qt::NoModifier);
        // A text box that takes Tab as text gives the focus up with Ctrl+Tab.
        if (QApplication::focusWidget() == now)
            press(now, Qt::ControlModifier);
        if (QApplication::focusWidget() == now)
            break;
        now = QApplication::focusWidget();
    }
    return walked;
}

QString DrawnTabOrder::Faults(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    QStringList faults;
    QSet<QString> seen;
    const auto check = [&](const QString& where) {
        const QList<QWidget*> drawn = DrawnOrder(window);
        QList<QWidget*> walked = asStops(TabWalk(window), drawn);
        const qsizetype first = drawn.isEmpty() ? -1 : walked.indexOf(drawn.first());
        if (first > 0)
            walked = walked.mid(first) + walked.mid(0, first);
        if (walked == drawn)
            return;
        const QString fault =
            QStringLiteral("\n  Tab:   %1\n  drawn: %2").arg(listed(walked), listed(drawn));
        if (!seen.contains(fault))
            faults.append(where + u':' + fault);
        seen.insert(fault);
    };
    check(QStringLiteral("as opened"));
    for (QStackedWidget* stack : window.findChildren<QStackedWidget*>()) {
        if (controlOf(stack, window) != stack)
            continue;
        for (int index = 0; index < stack->count(); ++index) {
            showPage(*stack, index);
            check(pageName(*stack, index));
        }
    }
    return faults.join(u'\n');
}

QString DrawnTabOrder::FaultsWhenRun(const std::function<void()>& run)
{
    QString faults = QStringLiteral("<not shown>");
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&faults](QDialog& dialog) {
            faults = Faults(dialog);
            return int(QDialog::Rejected);
        });
    run();
    platform::setModalDialogHandler(previous);
    return faults;
}
