#pragma once

#include <QTabBar>

// The strip of ten session tabs under the output logs ("Session 1" ... "Session 10" until a
// session is connected in the slot). Choosing a tab asks the view to make its session active;
// scroll buttons appear when the tabs do not fit. Files dragged over a tab bring its session
// forward, so that they can be dropped on its panes.
class COutputTabs : public QTabBar
{
public:
    static constexpr int kTabs = 10;

    explicit COutputTabs(QWidget* parent = nullptr);

    // Sets a tab's text; the same text changes nothing.
    void SetTabText(int index, const QString& text);
    // Selects a tab; with notify the user's choice is reported (currentChanged), else silently.
    void Select(int index, bool notify);
    static QString DefaultText(int index);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
